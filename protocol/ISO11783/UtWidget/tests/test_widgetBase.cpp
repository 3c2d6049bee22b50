// The widget base: its objects and placement, sending by pool state, the pacing on the low-priority queue, the enabled state and the input lock, its Button, and pools without free ids.
#include <doctest/doctest.h>

#include <algorithm>

#include "base/tests/logCapture.h"
#include "protocol/ISO11783/UtWidget/src/rectangle/UtWidgetCustomRectangle.h"
#include "protocol/ISO11783/UtWidget/src/styleguide/UtObjStyleGuide.h"
#include "protocol/ISO11783/UtWidget/tests/widgetUnit.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjButton.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjContainer.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjFontAttrib.h"

using namespace UtObjPool;
using namespace widgetunit;

namespace {

// A widget of the base alone: a main object with an inner object 2 dots inside.
class TPlain : public UtWidgetBase {
public:
  TPlain(ObjectPool& pool, uint16_t w, uint16_t h, const std::string& name = "plain")
      : UtWidgetBase(pool, " Mask ", name) {
    createMainObject(w, h, true);
    createInnerObject(static_cast<uint16_t>(w - 4), static_cast<uint16_t>(h - 4), 2, 2, true);
  }
  using UtWidgetBase::m_inset;
};

// The same with the lowered background that a Button of a version 3 VT needs for its frame.
class TFramed : public TPlain {
public:
  TFramed(ObjectPool& pool, uint16_t w, uint16_t h) : TPlain(pool, w, h, "framed") {}
  UtWidgetBase* getBackgroundWidget() override {
    if (!m_background) m_background.reset(new UtWidgetBackgroundLowered(m_pool, "Mask", "framed_bg", 10, 10));
    return m_background.get();
  }

private:
  std::unique_ptr<UtWidgetBase> m_background;
};

}  // namespace

TEST_SUITE("widgets") {
  TEST_CASE("a refresh commits while the pool is built and sends once it is on the VT") {
    TUnitVt vt;
    TPlain w(vt.pool, 100, 40);
    CHECK(w.getMaskName() == "Mask");  // names are trimmed
    w.hide();
    w.resize(TIsoSize(120, 50));
    size_t from = vt.mark();
    CHECK(w.refresh(true));
    CHECK(vt.since(from).empty());
    CHECK_FALSE(w.isChanged());

    // Finalised: neither sent nor committed; on the VT the record goes out.
    vt.pool.MergeNewObjects();
    vt.pool.SetState(ObjectPool::kStateFinalised);
    w.show();
    CHECK(w.refresh(true));
    CHECK(vt.since(from).empty());
    vt.pool.SetState(ObjectPool::kStateOnVt);
    CHECK(w.refresh(true));
    CHECK(vt.since(from) == std::vector<Bytes>{hideShow(w.getObjectId(), true)});

    // An unchanged widget sends nothing; one command per changed record.
    from = vt.mark();
    CHECK(w.refresh(true));
    CHECK(vt.since(from).empty());
    w.resize(TIsoSize(60, 30));
    w.moveChildTo(w.getInnerObjectId(), TIsoPos(4, 5));
    CHECK(w.isVisible());
    CHECK(w.refresh(true));
    CHECK(vt.since(from) == std::vector<Bytes>{changeSize(w.getObjectId(), 60, 30),
                                               childPosition(w.getObjectId(), w.getInnerObjectId(), 4, 5)});
    CHECK(w.getMainObject()->GetWidth() == 60);
    CHECK(w.getMainObject()->GetChildPosition(w.getInnerObjectId()) == TIsoPos(4, 5));
  }

  TEST_CASE("a refused command keeps the widget changed until a later refresh sends it") {
    TUnitVt vt;
    TPlain w(vt.pool, 100, 40);
    w.refresh(true);  // built: what it made travels with the pool
    vt.upload();
    w.hide();
    vt.link->refuseSends = true;
    CHECK_FALSE(w.refresh(true));
    CHECK(w.isChanged());
    vt.link->refuseSends = false;
    const size_t from = vt.mark();
    CHECK(w.refresh(true));
    CHECK_FALSE(w.isChanged());
    CHECK(vt.since(from) == std::vector<Bytes>{hideShow(w.getObjectId(), false)});
  }

  TEST_CASE("sending stops above 99 waiting commands and starts again at 49") {
    TUnitVt vt;
    TestFolder folder;
    StdoutCapture capture(folder.file("log.txt"));
    const struct {
      int32_t waiting;
      bool ready;
    } steps[] = {{0, true}, {99, true}, {100, false}, {50, false}, {49, true}, {99, true}, {100, false}};
    std::vector<bool> seen;
    for (const auto& s : steps) {
      vt.link->lowCount = s.waiting;
      seen.push_back(UtWidgetBase::updateReady());
    }
    const std::string log = capture.finish();
    for (size_t i = 0; i < seen.size(); ++i) {
      CAPTURE(steps[i].waiting);
      CHECK(seen[i] == steps[i].ready);
    }
    auto count = [&](const std::string& text) {
      size_t n = 0;
      for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
      return n;
    };
    CHECK(count("isReady no  100") == 2);
    CHECK(count("isReady yes 49") == 1);
    CHECK(count("isReady") == 3);  // only the changes are logged
  }

  TEST_CASE("a widget waits for the queue to drain before its next checked send") {
    TUnitVt vt;
    TPlain a(vt.pool, 10, 10, "a"), b(vt.pool, 10, 10, "b");
    a.refresh(true);
    b.refresh(true);
    vt.upload();
    vt.link->lowCount = 0;
    a.hide();
    CHECK(a.refresh(true));
    // Commands of the widget still wait: the next change waits for the drain.
    vt.link->lowCount = 5;
    a.show();
    size_t from = vt.mark();
    CHECK_FALSE(a.refresh(true));
    CHECK(vt.since(from).empty());
    // A widget that never sent waits the same way while the queue holds commands.
    b.hide();
    CHECK_FALSE(b.refresh(true));
    ++vt.link->lowDrains;
    CHECK(b.refresh(true));
    CHECK(a.refresh(true));
    CHECK(vt.since(from).size() == 2);
    // An unchecked refresh (a widget inside another's send) never waits.
    a.hide();
    CHECK(a.refresh(false));
    // The hysteresis holds every widget back.
    vt.link->lowCount = 100;
    a.show();
    from = vt.mark();
    ++vt.link->lowDrains;
    CHECK_FALSE(a.refresh(true));
    CHECK(vt.since(from).empty());
  }

  TEST_CASE("children are placed in the main object and the inner object and on the grid") {
    TUnitVt vt;
    TPlain w(vt.pool, 100, 40), child(vt.pool, 20, 10, "child");
    CHECK(w.addChildWidgetAt(child, 5, 6, false));
    // Not at the end: just before the inner object, so drawn below the content.
    isoobjContainer* main = w.getMainObject();
    REQUIRE(main->GetChildCount() == 2);
    CHECK(main->GetChildAt(0) == child.getObjectId());
    CHECK(main->GetChildAt(1) == w.getInnerObjectId());
    CHECK(w.getChildPosition(child) == TIsoPos(5, 6));
    w.alignChildWidget(child, 8);
    CHECK(main->GetChildPosition(child.getObjectId()) == TIsoPos(80, 30));
    CHECK(w.addInnerChildWidgetAligned(child, 4));
    CHECK(w.getInnerObject()->GetChildPosition(child.getObjectId()) == TIsoPos(38, 13));
    CHECK(child.addToParentById(w.getInnerObjectId(), 1, 1, kNoId));

    const struct {
      uint32_t anchor;
      TIsoPos at;
    } grid[] = {{0, {0, 0}}, {1, {41, 0}}, {2, {81, 0}}, {3, {0, 15}}, {4, {41, 15}},
                {5, {81, 15}}, {6, {0, 29}}, {7, {41, 29}}, {8, {81, 29}}, {9, {0, 0}}};
    for (const auto& g : grid) {
      CAPTURE(g.anchor);
      CHECK(UtWidgetBase::alignPosition(TIsoSize(100, 40), TIsoSize(19, 11), g.anchor) == g.at);
    }
    // Larger than the area: negative offsets.
    CHECK(UtWidgetBase::alignPosition(TIsoSize(10, 10), TIsoSize(20, 20), 8) == TIsoPos(-10, -10));
    CHECK(UtWidgetBase::makeObjectName(" Mask", "rate ", "") == "Mask_rate");
    CHECK(UtWidgetBase::makeObjectName("Mask", "rate", " up") == "Mask_rate_up");
    CHECK(UtWidgetBase::trim("..a.b..", '.') == "a.b");
    CHECK(UtWidgetBase::trim("...", '.') == "");
    CHECK_FALSE(w.setObjectId(1));  // it has its id
    CHECK_FALSE(w.createMainObject(5, 5, true));
  }

  TEST_CASE("a Button covers the widget: inset inside the background on version 3 and plain on version 4") {
    for (uint8_t version : {3, 4}) {
      CAPTURE(static_cast<int>(version));
      TUnitVt vt(version);
      (new UtObjStyleGuide(vt.pool))->setup();
      TFramed w(vt.pool, 100, 35);
      w.addButton();
      const uint16_t id = w.getButtonId();
      isoobjButton* button = vt.pool.getObject<isoobjButton>(id);
      REQUIRE(button != nullptr);
      CHECK(button->GetWidth() == 100);
      CHECK(button->GetHeight() == 35);
      const uint16_t inset = version == 3 ? 3 : 0;  // a tenth of the smaller side
      CHECK(w.m_inset == inset);
      CHECK(button->GetOptions() == (version == 3 ? 0 : (isoobjButton::kTransparent | isoobjButton::kNoBorder)));
      CHECK(GuiObjectIdList::instance().getEntry("Mask", "framed") == std::to_string(id));
      // The container that clips the Button sits at the inset, the first child of all.
      const uint16_t container = w.getMainObject()->GetChildAt(0);
      isoobjContainer* clip = vt.pool.getObject<isoobjContainer>(container);
      REQUIRE(clip != nullptr);
      CHECK(clip->GetWidth() == 100 - 2 * inset);
      CHECK(w.getMainObject()->GetChildPosition(container) == TIsoPos(inset, inset));
      CHECK(clip->GetChildPosition(id) == TIsoPos(-inset, -inset));
      CHECK(w.isEnabled());
    }
  }

  TEST_CASE("a released Button tells the value and the id and the press and a locked input disables it") {
    TUnitVt vt;
    (new UtObjStyleGuide(vt.pool))->setup();
    TPlain w(vt.pool, 60, 30), free(vt.pool, 60, 30, "free");
    w.addButton();
    free.addButton();
    free.ignoreInputLock();
    w.setUserValue(42);
    std::vector<std::string> order;
    libbase::Slot<int> value([&](int v) { order.push_back("value " + std::to_string(v)); });
    libbase::Slot<unsigned short> id([&](unsigned short i) { order.push_back("id " + std::to_string(i)); });
    libbase::Slot<> pressed([&] { order.push_back("pressed"); });
    w.m_pressedValueSignal.connect(&value);
    w.m_pressedIdSignal.connect(&id);
    w.m_pressedSignal.connect(&pressed);
    TIsoCommand press;
    press.functionCode = IsoVtCode::kButtonActivation;
    press.keyActivation.objectId = w.getButtonId();
    press.keyActivation.activationCode = 1;
    CHECK(IsoVtCmd::CommandForwarder::instance().forward(press, 4));
    CHECK(order.empty());  // pressed is not yet a press
    press.keyActivation.activationCode = 0;
    CHECK(IsoVtCmd::CommandForwarder::instance().forward(press, 4));
    CHECK(order == std::vector<std::string>{"value 42", "id " + std::to_string(w.getObjectId()), "pressed"});

    w.refresh(true);
    free.refresh(true);
    vt.upload();
    std::vector<bool> states;
    libbase::Slot<bool> enabled([&](bool e) { states.push_back(e); });
    w.m_enabledSignal.connect(&enabled);
    UtWidgetBase::setInputLock(true);
    CHECK_FALSE(w.isEnabled());
    CHECK(free.isEnabled());
    CHECK(states == std::vector<bool>{false});
    const size_t from = vt.mark();
    CHECK(w.refresh(true));
    // A disabled widget hides the container that holds its Button.
    const uint16_t container = w.getMainObject()->GetChildAt(0);
    CHECK(vt.since(from) == std::vector<Bytes>{hideShow(container, false)});
    UtWidgetBase::setInputLock(false);
    CHECK(w.isEnabled());
    w.disable();
    UtWidgetBase::setInputLock(true);
    UtWidgetBase::setInputLock(false);
    CHECK_FALSE(w.isEnabled());  // the widget's own wish holds
    CHECK(states == std::vector<bool>{false, true, false});
  }

  TEST_CASE("fonts: a fitting size and a copy with the same size") {
    TUnitVt vt;
    TPlain w(vt.pool, 100, 40);
    isoobjFontAttrib* fit = w.createFittingFont(100, 40, 10, 2, 3, 0, 0);
    REQUIRE(fit != nullptr);
    CHECK(fit->GetCharWidth() <= 10);
    CHECK(fit->GetCharHeight() <= 20);
    CHECK(fit->getFontColour() == 3);
    isoobjFontAttrib* copy = w.cloneFont(fit);
    REQUIRE(copy != nullptr);
    CHECK(copy->getObjectId() != fit->getObjectId());
    CHECK(copy->getFontSize() == fit->getFontSize());
    CHECK(copy->GetCharHeight() == fit->GetCharHeight());
    CHECK(w.cloneFont(nullptr) == nullptr);
    CHECK_FALSE(UtWidgetBase::makeFontDimension(20, 0).isSet());
    CHECK(UtWidgetBase::makeFontDimension(20, 3).get() == 6);
  }

  TEST_CASE("a pool without free ids gets no objects and says which part is missing") {
    TUnitVt vt;
    while (vt.pool.GetFreeObjectId() != kNoId) {
    }
    TestFolder folder;
    StdoutCapture capture(folder.file("log.txt"));
    TPlain w(vt.pool, 100, 40);
    w.hide();
    w.resize(TIsoSize(1, 1));
    const std::string log = capture.finish();
    CHECK(w.getObjectId() == kNoId);
    CHECK(w.getMainObject() == nullptr);
    CHECK(w.getHideInnerMacroId() == kNoId);
    CHECK(log.find("No free object id left in the pool: main container not created") != std::string::npos);
  }

  TEST_CASE("a Button without an id of its own leaves no container behind") {
    TUnitVt vt;
    TPlain w(vt.pool, 100, 40);
    // One free id left: enough for the container, not for the Button.
    uint32_t free = 0;
    for (uint32_t id = 256; id < kNoId; ++id) free += vt.pool.IsIdUsed(static_cast<uint16_t>(id)) ? 0 : 1;
    REQUIRE(free > 1);
    for (uint32_t i = 0; i + 1 < free; ++i) vt.pool.GetFreeObjectId();
    const size_t objects = vt.pool.GetNewObjectTotal();
    const uint32_t children = w.getMainObject()->GetChildCount();
    TestFolder folder;
    StdoutCapture capture(folder.file("log.txt"));
    w.addButton();
    const std::string log = capture.finish();
    CHECK(w.getButtonId() == kNoId);
    CHECK(vt.pool.GetNewObjectTotal() == objects);
    CHECK(w.getMainObject()->GetChildCount() == children);
    CHECK(log.find("No free object id left in the pool: button not created") != std::string::npos);
  }
}
