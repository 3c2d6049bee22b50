// Buttons pressed, held and released by the operator on sim-vt, and bar graphs whose value changes one inner size, with the VT's shadow equal to the local objects.
#include <doctest/doctest.h>

#include <string>
#include <vector>

#include "protocol/ISO11783/UtWidget/src/bargraph/UtWidgetCustomBargraph.h"
#include "protocol/ISO11783/UtWidget/src/button/UtWidgetCustomButton.h"
#include "protocol/ISO11783/UtWidget/src/styleguide/UtObjStyleGuide.h"
#include "protocol/ISO11783/UtWidget/tests/widgetRig.h"

using namespace UtObjPool;
using widgetrig::TWidgetRig;

namespace {

// A button that writes down its reactions.
class TCountingButton : public UtWidgetButton {
public:
  using UtWidgetButton::UtWidgetButton;
  std::vector<std::string> reactions;
  void release() override { reactions.push_back("release"); }
  void press() override { reactions.push_back("press"); }
  void repeat() override { reactions.push_back("repeat"); }
  void abort() override { reactions.push_back("abort"); }
};

// The operator acts on the button at the VT; the application hands the activation to the button.
int operate(TWidgetRig& rig, UtWidgetCustomButton& button, const std::string& action) {
  const size_t seen = rig.answers(IsoVtCode::kButtonActivation);
  REQUIRE(rig.vt->command("button " + std::to_string(button.getVtButtonId()) + " " + action));
  REQUIRE(rig.runUntil([&] { return rig.answers(IsoVtCode::kButtonActivation) > seen; }));
  const widgetrig::TVtAnswer& a = rig.vtAnswers.back();
  return button.handleActivation(a.objectId, static_cast<uint8_t>(a.value));
}

size_t count(const std::string& log, const std::string& text) {
  size_t n = 0;
  for (size_t p = log.find(text); p != std::string::npos; p = log.find(text, p + 1)) ++n;
  return n;
}

}  // namespace

TEST_SUITE("e2e") {
  TEST_CASE("buttons pressed held and released on the VT give their results and pictures") {
    TCountingButton* start = nullptr;
    TWidgetRig* self = nullptr;
    TWidgetRig rig([&](ObjectPool& pool) {
      UtObjStyleGuide& guide = *new UtObjStyleGuide(pool);
      guide.setup();
      const TIsoSize size = guide.getButtonStyle().size;
      start = &self->make<TCountingButton>(pool, "Buttons", "start", size.width, size.height, 1);
      start->addToParentById(widgetrig::kDataMask, 40, 40, kNoId);
      start->refresh(true);
    });
    self = &rig;
    rig.onTick = [&] { start->refresh(true); };
    rig.waitOnVt();
    CHECK(start->setLabelText("Start"));
    CHECK(rig.syncedDiff() == "");
    CHECK(rig.picture("button-released") != "");

    struct Step {
      const char* action;
      int result;
      uint32_t state;
    };
    const Step steps[] = {{"press", 1, 1}, {"hold", 3, 1}, {"hold", 3, 1}, {"release", 2, 0}, {"press", 1, 1},
                          {"abort", 4, 0}};
    for (const Step& s : steps) {
      CAPTURE(std::string(s.action));
      CHECK(operate(rig, *start, s.action) == s.result);
      CHECK(start->getState() == s.state);
      REQUIRE(rig.settle(*start));
      CHECK(rig.syncedDiff() == "");
      if (std::string(s.action) == "hold") CHECK(rig.picture("button-pressed") != "");
    }
    CHECK(start->reactions == std::vector<std::string>{"press", "repeat", "repeat", "release", "press", "abort"});

    // Disabled: the VT still reports the touch, the button ignores it.
    start->setEnabled(0);
    REQUIRE(rig.settle(*start));
    CHECK(rig.syncedDiff() == "");
    CHECK(operate(rig, *start, "press") == 0);
    CHECK(start->getState() == UtWidgetCustomButton::kDisabled);
    REQUIRE(rig.settle(*start));
    CHECK(rig.syncedDiff() == "");
    CHECK(rig.picture("button-disabled") != "");
    start->setEnabled(1);
    CHECK(start->setLabelText("A much longer label than fits"));
    REQUIRE(rig.settle(*start));
    CHECK(rig.syncedDiff() == "");
    CHECK(rig.picture("button-long-label") != "");
  }

  TEST_CASE("a bar graph from 0 to 1000 over 200 dots at 500 sends one Change Size of 100") {
    UtWidgetCustomBargraph* across = nullptr;
    UtWidgetCustomBargraph* inverted = nullptr;
    UtWidgetCustomBargraph* upright = nullptr;
    TWidgetRig* self = nullptr;
    TWidgetRig rig([&](ObjectPool& pool) {
      const TCornerList round = {TStateStyleEntry(TStateStyle::kAll, TStateStyleEntry::kRound, TIsoSize(6, 6))};
      across = &self->make<UtWidgetCustomBargraph>(pool, "Bars", "across", 200, 24, ISO_COLOUR{15}, ISO_COLOUR{2}, 0,
                                                   uint8_t{0}, TCornerList(), TStateStyle());
      inverted = &self->make<UtWidgetCustomBargraph>(pool, "Bars", "inverted", 200, 24, ISO_COLOUR{15}, ISO_COLOUR{12},
                                                     0, uint8_t{1}, round, TStateStyle());
      upright = &self->make<UtWidgetCustomBargraph>(pool, "Bars", "upright", 30, 150, ISO_COLOUR{15}, ISO_COLOUR{9}, 1,
                                                    uint8_t{0}, TCornerList(), TStateStyle());
      across->addToParentById(widgetrig::kDataMask, 20, 20, kNoId);
      inverted->addToParentById(widgetrig::kDataMask, 20, 60, kNoId);
      upright->addToParentById(widgetrig::kDataMask, 260, 20, kNoId);
      for (UtWidgetBase* w : std::initializer_list<UtWidgetBase*>{across, inverted, upright}) w->refresh(true);
    });
    self = &rig;
    rig.onTick = [&] {
      for (UtWidgetBase* w : std::initializer_list<UtWidgetBase*>{across, inverted, upright}) w->refresh(true);
    };
    rig.waitOnVt();
    CHECK(rig.syncedDiff() == "");
    const size_t before = rig.vt->output().size();
    across->setValue(500);
    inverted->setValue(250);
    upright->setValue(600);
    for (UtWidgetBase* w : std::initializer_list<UtWidgetBase*>{across, inverted, upright}) REQUIRE(rig.settle(*w));
    CHECK(rig.syncedDiff() == "");
    const std::string log = rig.vt->output().substr(before);
    const std::string acrossSize = "fc=166 Change Size object=" + std::to_string(across->getInnerObjectId()) + " ";
    CHECK(count(log, acrossSize) == 1);
    CHECK(count(log, acrossSize + "width=100 height=24") == 1);
    CHECK(count(log, "fc=166 Change Size object=" + std::to_string(inverted->getInnerObjectId()) + " width=150 ") == 1);
    CHECK(count(log, "fc=166 Change Size object=" + std::to_string(upright->getInnerObjectId()) + " width=30 height=90") == 1);
    CHECK(count(log, "fc=166 Change Size") == 3);
    CHECK(rig.picture("bargraphs") != "");
  }

  TEST_CASE("on a VT smaller than the pool was drawn for the widgets keep the VT's dots in objects and commands") {
    UtWidgetCustomBargraph* bar = nullptr;
    TWidgetRig* self = nullptr;
    TWidgetRig rig(
        [&](ObjectPool& pool) {
          bar = &self->make<UtWidgetCustomBargraph>(pool, "Bars", "half", 200, 24, ISO_COLOUR{15}, ISO_COLOUR{2}, 0,
                                                    uint8_t{0}, TCornerList(), TStateStyle());
          bar->addToParentById(widgetrig::kDataMask, 20, 20, kNoId);
          bar->refresh(true);
        },
        {"--mask", "240"});
    self = &rig;
    rig.waitOnVt();
    CHECK(rig.syncedDiff() == "");
    const size_t before = rig.vt->output().size();
    bar->setValue(500);
    REQUIRE(rig.settle(*bar));
    CHECK(rig.syncedDiff() == "");
    const std::string log = rig.vt->output().substr(before);
    CHECK(count(log, "fc=166 Change Size object=" + std::to_string(bar->getInnerObjectId()) + " width=100 height=24") == 1);
  }
}
