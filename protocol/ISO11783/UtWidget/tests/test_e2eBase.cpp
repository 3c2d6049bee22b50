// The widget base against sim-vt: widgets built while the pool is finalised travel with the upload, later changes reach the VT as one command per changed record, and the VT's shadow always equals the local objects.
#include <doctest/doctest.h>

#include <algorithm>

#include "base/tests/logCapture.h"
#include "protocol/ISO11783/UtWidget/src/rectangle/UtWidgetCustomRectangle.h"
#include "protocol/ISO11783/UtWidget/src/styleguide/UtObjStyleGuide.h"
#include "protocol/ISO11783/UtWidget/tests/widgetRig.h"
#include "platform/linux/base/src/files/storageDirs.h"
#include "tests/support/testFolder.h"

using namespace UtObjPool;
using widgetrig::TWidgetRig;

namespace {

size_t occurrences(const std::string& all, const std::string& text) {
  size_t n = 0;
  for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++n;
  return n;
}
// The commands the VT received in a part of its log, maintenance messages aside.
size_t commands(const std::string& log) { return occurrences(log, "rx 80 fc=") - occurrences(log, "rx 80 fc=255 "); }

}  // namespace

TEST_SUITE("e2e") {
  TEST_CASE("widgets built at finalisation go up with the pool and only changes follow") {
    UtWidgetCustomRectangle* plain = nullptr;
    UtWidgetBackgroundLowered* lowered = nullptr;
    TWidgetRig* self = nullptr;
    TWidgetRig rig([&](ObjectPool& pool) {
      (new UtObjStyleGuide(pool))->setup();
      plain = &self->make<UtWidgetCustomRectangle>(pool, "Home", "plain", 100, 40, ISO_COLOUR{12}, TCornerList(),
                                                   TStateStyle(0, TStateStyle::kAll, 1, 0), 0);
      plain->addToParentById(widgetrig::kDataMask, 10, 10, kNoId);
      lowered = &self->make<UtWidgetBackgroundLowered>(pool, "Home", "lowered", 120, 60);
      lowered->addToParentById(widgetrig::kDataMask, 10, 80, kNoId);
      GuiObjectIdList::instance().setMaskId("Home", widgetrig::kDataMask);
      // Changes while the pool is built are part of the upload, never a command.
      plain->setHighlightColour(5);
      lowered->hide();
      plain->refresh(true);
      lowered->refresh(true);
    });
    self = &rig;
    rig.waitOnVt();
    REQUIRE(plain != nullptr);
    CHECK(rig.syncedDiff() == "");
    const std::string upload = rig.vt->output();
    CHECK(occurrences(upload, "rx 80 fc=160 ") == 0);
    // After the upload the VT client sets the fonts' type from the language (attribute 3 of
    // Font Attributes); nothing else follows.
    CHECK(occurrences(upload, "rx 80 fc=175 ") == occurrences(upload, "attribute=3 value=0"));

    // The id list: one section per mask, the mask and each widget's entries.
    const std::string list = readText(clStorageCfgDir() + "/ObjectIdList.ini");
    CHECK(list.find("[Home]") != std::string::npos);
    CHECK(list.find("mask = " + std::to_string(widgetrig::kDataMask)) != std::string::npos);

    // An unchanged widget sends nothing; each changed record one command.
    const size_t before = rig.vt->output().size();
    CHECK(plain->refresh(true));
    CHECK(lowered->refresh(true));
    REQUIRE(rig.sync());
    CHECK(commands(rig.vt->output().substr(before)) == 2);  // the two markers

    plain->clearHighlight();
    lowered->show();
    lowered->resize(TIsoSize(140, 70));
    CHECK(plain->refresh(true));
    CHECK(lowered->refresh(true));
    CHECK(rig.syncedDiff() == "");
    const std::string after = rig.vt->output().substr(before);
    CHECK(occurrences(after, "rx 80 fc=175 ") == 1);  // the fill colour
    CHECK(occurrences(after, "rx 80 fc=160 ") == 1);  // shown again
    CHECK(rig.picture("base") != "");
  }

  TEST_CASE("a burst of changes against a slow VT settles with the shadow equal to every widget") {
    std::vector<UtWidgetCustomRectangle*> boxes;
    TWidgetRig* self = nullptr;
    TWidgetRig rig(
        [&](ObjectPool& pool) {
          (new UtObjStyleGuide(pool))->setup();
          for (int i = 0; i < 50; ++i) {
            auto& box = self->make<UtWidgetCustomRectangle>(pool, "Home", "box" + std::to_string(i), 20, 20,
                                                            ISO_COLOUR{2}, TCornerList(), TStateStyle(), 1);
            box.addToParentById(widgetrig::kDataMask, static_cast<int16_t>(22 * (i % 20)), static_cast<int16_t>(10 + 30 * (i / 20)), kNoId);
            box.refresh(true);
            boxes.push_back(&box);
          }
        },
        {"--delay", "5"});
    self = &rig;
    rig.waitOnVt();
    TestFolder logs;
    StdoutCapture capture(logs.file("log.txt"));
    // The screen refreshes every widget on each tick; the changes come faster than the VT answers.
    rig.onTick = [&] {
      for (UtWidgetCustomRectangle* b : boxes) b->refresh(true);
    };
    for (int round = 0; round < 40; ++round) {
      for (size_t i = 0; i < boxes.size(); ++i) {
        boxes[i]->resize(TIsoSize(static_cast<uint16_t>(10 + (round * 7 + i) % 30), 20));
        boxes[i]->setHighlightColour(static_cast<ISO_COLOUR>(3 + round % 10));
        if (round % 3 == 0) boxes[i]->hide();
        else boxes[i]->show();
      }
      for (UtWidgetCustomRectangle* b : boxes) b->refresh(true);
    }
    // Until every widget has sent everything, then until the VT answered it all.
    CHECK(rig.runUntil([&] {
      return std::none_of(boxes.begin(), boxes.end(), [](UtWidgetCustomRectangle* b) { return b->isChanged(); });
    }, 60000));
    const std::string log = capture.finish();
    CHECK(rig.syncedDiff() == "");
    CHECK(log.find("isReady no  ") != std::string::npos);
    CHECK(log.find("isReady yes ") != std::string::npos);
    MESSAGE(commands(rig.vt->output()) << " commands for 40 rounds of changes of 50 widgets");
  }
}
