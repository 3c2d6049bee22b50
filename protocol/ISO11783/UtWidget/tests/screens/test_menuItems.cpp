// The menu rows at the pool: layout by data-mask size, activation-icon shapes, caption icon, the commands after the upload, the boolean rows' icons and toggling, the text row's input and persistent text.
#include <doctest/doctest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/tests/logCapture.h"
#include "platform/linux/base/src/files/storageDirs.h"
#include "protocol/ISO11783/UtWidget/2020_design/UtWidgetMenuItemBase.h"
#include "protocol/ISO11783/UtWidget/2020_design/UtWidgetMenuItemBool.h"
#include "protocol/ISO11783/UtWidget/2020_design/UtWidgetMenuItemString.h"
#include "protocol/ISO11783/UtWidget/tests/catalogue.h"
#include "protocol/ISO11783/UtWidget/tests/iconSupport.h"
#include "protocol/ISO11783/UtWidget/tests/screens/screenUnit.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjContainer.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjOutputString.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjPolygon.h"

using namespace UtObjPool;
using namespace widgetunit;
using screenunit::TScreenVt;

namespace {

// The base is built only as part of an item: a row with nothing in its value area.
class TPlainItem : public UtWidgetMenuItemBase {
public:
  TPlainItem(ObjectPool& pool, const std::string& name, bool singleLine,
             libbase::TParam<unsigned short> width = libbase::TParam<unsigned short>(),
             libbase::TParam<unsigned short> height = libbase::TParam<unsigned short>())
      : UtWidgetMenuItemBase(pool, "Menu", name, width, height, singleLine) {}
};

std::vector<TIsoPos> pts(std::initializer_list<std::pair<int, int>> list) {
  std::vector<TIsoPos> out;
  for (const auto& p : list) out.emplace_back(static_cast<int16_t>(p.first), static_cast<int16_t>(p.second));
  return out;
}

std::vector<TIsoPos> pointsOf(const UtWidgetCustomPolyLine& line) {
  const UtWidgetCustomPolyLine::TPolyLineEntry* entry = line.getEntry(0);
  REQUIRE(entry != nullptr);
  REQUIRE(entry->polygon != nullptr);
  return entry->polygon->GetPoints();
}

// Counts the log lines of one call that hold the text.
size_t logged(const std::function<void()>& body, const std::string& text) {
  return icontest::count(icontest::logOf(body), text);
}

}  // namespace

TEST_SUITE("widgets") {
  TEST_CASE("a row's size - margins and line centres follow the data mask") {
    struct TCase {
      uint16_t mask;
      bool single;
      uint16_t w, h, iconW, margin;
      int16_t capCY, unitCY;
      uint16_t captionIcon;
    };
    const TCase cases[] = {
        {480, false, 432, 64, 40, 15, 16, 48, 30},  // min(30.4, 32.0016)
        {480, true, 432, 64, 40, 15, 32, 32, 32},
        {240, false, 216, 32, 20, 7, 8, 24, 15},
        {240, true, 216, 32, 20, 7, 16, 16, 16},
    };
    icontest::designFactory();
    for (const TCase& c : cases) {
      CAPTURE(c.mask);
      CAPTURE(c.single);
      TScreenVt vt(6, c.mask, false);
      TPlainItem item(vt.pool, "Row", c.single);
      CHECK(item.getWidth() == c.w);
      CHECK(item.getHeight() == c.h);
      CHECK(item.getIconWidth() == c.iconW);
      CHECK(item.getRightMargin() == c.margin);
      CHECK(item.getCaptionCentreY() == c.capCY);
      CHECK(item.getUnitCentreY() == c.unitCY);
      CHECK(item.getInnerWidth() == c.w - c.margin);
      CHECK(item.getActivationIcon().getWidth() == c.iconW);
      CHECK(item.getContents().getChildPosition(item.getActivationIcon()) ==
            TIsoPos(static_cast<int16_t>(c.w - c.iconW), 0));
      CHECK(item.getContents().getChildPosition(item.getSeparator()) == TIsoPos(0, static_cast<int16_t>(c.h - 1)));
      CHECK_FALSE(item.getActivationIcon().isVisible());
      REQUIRE(item.checkCaptionIcon());
      CHECK(item.getCaptionIcon()->getWidth() == c.captionIcon);
      CHECK(item.getCaptionIcon()->getHeight() == c.captionIcon);
      CHECK(item.getContents().getChildPosition(*item.getCaptionIcon()).y == c.capCY - c.captionIcon / 2);
    }
    TScreenVt vt;
    TPlainItem given(vt.pool, "Given", false, 300, 50);
    CHECK(given.getWidth() == 300);
    CHECK(given.getHeight() == 50);
    CHECK(given.getIconWidth() == 40);  // from the data mask, not from the row
  }

  TEST_CASE("the activation icon's chevron and check mark") {
    // A row of 480: icon 40 x 64, two lines 16/48, one line 32/32.
    CHECK(UtWidgetMenuItemBase::chevronPoints(40, 64, 16, 48) ==
          pts({{15, 34}, {25, 44}, {15, 54}, {14, 54}, {14, 53}, {23, 44}, {14, 35}, {14, 34}}));
    CHECK(UtWidgetMenuItemBase::chevronPoints(40, 64, 32, 32) ==
          pts({{14, 20}, {26, 32}, {14, 44}, {13, 44}, {13, 43}, {24, 32}, {13, 21}, {13, 20}}));
    CHECK(UtWidgetMenuItemBase::checkMarkPoints(40, 16, 48) ==
          pts({{10, 48}, {16, 54}, {17, 54}, {29, 42}, {28, 41}, {17, 52}, {16, 52}, {11, 47}}));
    // One line: d = 32, a = 10, b = 2, x0 = 2, y0 = 33.
    CHECK(UtWidgetMenuItemBase::checkMarkPoints(40, 32, 32) ==
          pts({{2, 33}, {12, 43}, {13, 43}, {33, 23}, {31, 21}, {13, 39}, {12, 39}, {4, 31}}));

    TScreenVt vt;
    TPlainItem item(vt.pool, "Row", false);
    CHECK(pointsOf(item.getActivationIcon()) == UtWidgetMenuItemBase::chevronPoints(40, 64, 16, 48));
    item.setActivateIcon(1);
    CHECK(pointsOf(item.getActivationIcon()) == UtWidgetMenuItemBase::checkMarkPoints(40, 16, 48));
    item.setActivateIcon(2);  // no shape: an empty list, padded by the polygon
    CHECK(pointsOf(item.getActivationIcon()) == pts({{0, 0}, {0, 0}, {0, 0}}));
    vt.upload();
    CHECK(logged([&] { item.setActivateIcon(0); }, "icon can only be set during pool creation") == 1);
    CHECK(pointsOf(item.getActivationIcon()) == pts({{0, 0}, {0, 0}, {0, 0}}));
  }

  TEST_CASE("layout puts the unit at two thirds and the value area before the margin or the activation icon") {
    TScreenVt vt;
    TPlainItem item(vt.pool, "Row", false);
    item.setUnit("km/h");
    const int16_t unitY = static_cast<int16_t>(48 - vt.style->getFontHeight(vt.style->getMenuFontId(2)) / 2);
    CHECK(item.getContents().getChildPosition(item.getUnitString()) == TIsoPos(-144, unitY));
    CHECK(item.getLocation().x == 0);
    item.enableActivationIcon(false);
    CHECK(item.getLocation().x == -25);
    CHECK_FALSE(item.getActivationIcon().isVisible());
    // Hidden until the enabled state next changes; then it follows that state.
    item.disable();
    CHECK_FALSE(item.getActivationIcon().isVisible());
    item.enable();
    CHECK(item.getActivationIcon().isVisible());
    item.disable();
    CHECK_FALSE(item.getActivationIcon().isVisible());
  }

  TEST_CASE("the caption icon shifts caption and separator - and icon 0 takes them back") {
    icontest::designFactory();
    TScreenVt vt;
    TPlainItem item(vt.pool, "Row", false);
    UtWidgetCustomContainer& c = item.getContents();
    const int16_t captionY = c.getChildPosition(item.getCaptionString()).y;
    item.setCaptionIcon(kIconSwitchOn, libbase::TParam<TIsoSize>());
    REQUIRE(item.getCaptionIcon() != nullptr);
    CHECK(item.getCaptionIcon()->getIconId() == kIconSwitchOn);
    CHECK(item.getCaptionIcon()->isVisible());
    CHECK(c.getChildPosition(item.getCaptionString()) == TIsoPos(45, captionY));  // 30 x 1.5
    CHECK(c.getChildPosition(item.getSeparator()) == TIsoPos(45, 63));
    item.moveCaption(TIsoPos(50, captionY));
    item.setCaptionIcon(kIconSwitchOn, libbase::TParam<TIsoSize>());  // the same id: nothing
    CHECK(c.getChildPosition(item.getCaptionString()).x == 50);
    item.setCaptionIcon(kIconNone, libbase::TParam<TIsoSize>());
    CHECK_FALSE(item.getCaptionIcon()->isVisible());
    CHECK(c.getChildPosition(item.getCaptionString()) == TIsoPos(0, captionY));
    CHECK(c.getChildPosition(item.getSeparator()) == TIsoPos(0, 63));

    // Made only while the pool is built; a row without one then ignores every caption-icon call.
    TPlainItem late(vt.pool, "Late", false);
    late.refresh(true);  // commits while the pool is built
    vt.upload();
    CHECK(logged([&] { late.showCaptionIcon(); }, "Caption icon shall be added during object pool creation") == 1);
    CHECK(late.getCaptionIcon() == nullptr);
    const size_t m = vt.mark();
    late.setCaptionIcon(kIconSwitchOn, libbase::TParam<TIsoSize>());
    late.moveCaptionIcon(TIsoPos(3, 3));
    CHECK(late.refresh(false));
    CHECK(vt.since(m).empty());
  }

  TEST_CASE("a row's parts after the upload: colours - separator and the failure of one part") {
    TScreenVt vt;
    TPlainItem item(vt.pool, "Row", false);
    item.setCaption("Rate");
    auto* caption = vt.pool.getObject<isoobjOutputString>(item.getCaptionObjectId());
    REQUIRE(caption != nullptr);
    CHECK(caption->GetOptions() == 1);
    item.refresh(true);  // commits while the pool is built
    vt.upload();

    const uint16_t font = item.getCaptionString().getFontAttributesId();
    size_t m = vt.mark();
    item.setCaptionFontColour(12);
    CHECK(item.refresh(false));
    CHECK(vt.since(m) == std::vector<Bytes>{attribute(font, 1, 12)});
    m = vt.mark();
    item.setCaptionFontColour(0xFFFF);  // the default caption colour of the style guide
    CHECK(item.refresh(false));
    CHECK(vt.since(m) == std::vector<Bytes>{attribute(font, 1, vt.style->getCaptionColour())});

    // Showing a shown separator and hiding a hidden one send nothing.
    m = vt.mark();
    item.showSeparator();
    CHECK(item.refresh(false));
    CHECK(vt.since(m).empty());
    item.hideSeparator();
    CHECK(item.refresh(false));
    item.hideSeparator();
    CHECK(item.refresh(false));
    CHECK(vt.since(m) == std::vector<Bytes>{hideShow(item.getSeparator().getObjectId(), false)});

    // A part that fails stops the parts after it: the contents fail, the caption waits.
    item.getContents().setWidth(400);
    item.setCaptionFontColour(5);
    vt.link->refuseSends = true;
    m = vt.mark();
    CHECK_FALSE(item.refresh(false));
    vt.link->refuseSends = false;
    CHECK(item.refresh(false));
    const std::vector<Bytes> sent = vt.since(m);
    REQUIRE(sent.size() >= 2);
    CHECK(std::find(sent.begin(), sent.end(), changeSize(item.getContents().getObjectId(), 400, 64)) != sent.end());
    CHECK(sent.back() == attribute(font, 1, 5));
  }

  TEST_CASE("a boolean row: icon sizes and places - state changes and presses") {
    struct TCase {
      bool single;
      uint16_t iconH;
      int16_t y;
    };
    icontest::designFactory();
    for (const TCase c : {TCase{false, 32, 27}, TCase{true, 57, 2}}) {
      CAPTURE(c.single);
      TScreenVt vt;
      UtWidgetMenuItemBoolOnOff item(vt.pool, "Menu", "Switch", {}, {}, c.single);
      CHECK(item.getInnerWidth() == 417);
      CHECK(item.getInnerHeight() == 64);
      CHECK(item.getLocation().x == 432 - 417 - 40);  // activation mode from the start
      for (UtWidgetIcon* icon : {&item.getIconOn(), &item.getIconOff()}) {
        CHECK(icon->getWidth() == 88);
        CHECK(icon->getHeight() == c.iconH);
        CHECK(item.getInnerObject()->GetChildPosition(icon->getObjectId()) == TIsoPos(329, c.y));
      }
      CHECK(item.getIconOn().getIconId() == kIconSwitchOn);
      CHECK(item.getIconOff().getIconId() == kIconSwitchOff);
      CHECK(item.getIconOff().isVisible());
      CHECK_FALSE(item.getIconOn().isVisible());
      CHECK(item.getActivationIcon().isVisible());
      CHECK(item.getButtonId() != kNoId);
    }

    TScreenVt vt;
    UtWidgetMenuItemBoolOnOff item(vt.pool, "Menu", "Switch", {}, {}, false);
    item.setUserValue(9);
    std::vector<std::string> seen;
    libbase::Slot<bool> state([&](bool s) { seen.push_back(s ? "state 1" : "state 0"); });
    libbase::Slot<int, bool> valueState(
        [&](int v, bool s) { seen.push_back("value " + std::to_string(v) + (s ? " 1" : " 0")); });
    item.m_sigState.connect(&state);
    item.m_sigValueState.connect(&valueState);
    item.setState(false);
    CHECK(seen.empty());
    item.setState(true);
    CHECK(seen == std::vector<std::string>{"state 1", "value 9 1"});
    CHECK(item.getIconOn().isVisible());
    CHECK_FALSE(item.getIconOff().isVisible());
    item.m_slotState.emit(false);
    CHECK_FALSE(item.getState());

    item.refresh(true);  // commits while the pool is built
    vt.upload();
    seen.clear();
    size_t m = vt.mark();
    item.m_pressedSignal.emit();
    item.m_pressedSignal.emit();
    CHECK(seen == std::vector<std::string>{"state 1", "value 9 1", "state 0", "value 9 0"});
    CHECK_FALSE(item.getState());
    // Each press goes to the VT at once: on shown, off hidden; then the other way round.
    const uint16_t on = item.getIconOn().getObjectId(), off = item.getIconOff().getObjectId();
    CHECK(vt.since(m) == std::vector<Bytes>{hideShow(on, true), hideShow(off, false), hideShow(on, false),
                                            hideShow(off, true)});

    // Refused icon changes stay changed and go out at the next refresh.
    item.setState(true);
    vt.link->refuseSends = true;
    CHECK_FALSE(item.refresh(false));
    vt.link->refuseSends = false;
    m = vt.mark();
    CHECK(item.refresh(false));
    CHECK(vt.since(m) == std::vector<Bytes>{hideShow(on, true), hideShow(off, false)});
  }

  TEST_CASE("a text row: the shown text - the input over the row and the user value") {
    TScreenVt vt;
    UtWidgetMenuItemString item(vt.pool, "Menu", "Name", {}, {}, 0xFFFF, false);
    UtWidgetCustomStringValue& value = item.getValueWidget();
    CHECK(value.getWidth() == item.getInnerWidth());
    CHECK(value.getFontAttributesId() == vt.style->getMenuFontId(2));
    CHECK(item.getInnerObject()->GetChildPosition(value.getObjectId()) == TIsoPos(0, 0));

    // The text reaches the log as data: format directives stay as they are.
    Cdebug::getInstance().setRuleLevel("cUtwMenuItemString", LEV_DEBUG, true);
    CHECK(logged([&] { item.setValue("Failed %s%n"); }, "'Failed %s%n'") == 1);
    // ... and a line break in it cannot start a log line of its own.
    CHECK(logged([&] { item.setValue("a\n[2026-01-01 W] forged\\"); }, "'a\\n[2026-01-01 W] forged\\\\'") == 1);
    CHECK(logged([&] { item.setValue("a\n[2026-01-01 W] forged"); }, "\n[2026-01-01 W] forged") == 0);
    Cdebug::getInstance().setRuleLevel("cUtwMenuItemString", LEV_DEBUG, false);
    CHECK(item.getValue() == "a\n[2026-01-01 W] forged");  // shown as given

    item.addInput();
    UtWidgetCustomContainer* input = item.getInputContainer();
    REQUIRE(input != nullptr);
    item.addInput();
    CHECK(item.getInputContainer() == input);
    CHECK(input->getSize() == item.getSize());
    CHECK(item.getMainObject()->GetChildAt(0) == input->getObjectId());  // beneath the contents
    CHECK(value.getInputStringId() != kNoId);
    CHECK(item.isActivationMode());

    std::vector<std::string> texts;
    libbase::Slot<std::string> text([&](std::string t) { texts.push_back(t); });
    libbase::Slot<int, std::string> indexed([&](int v, std::string t) { texts.push_back(std::to_string(v) + t); });
    item.m_sigText.connect(&text);
    item.m_sigIndexedText.connect(&indexed);
    item.setUserValue(7);
    CHECK(item.getUserValue() == 7);
    CHECK(value.getUserValue() == 7);
    value.m_sigValue.emit("typed");
    value.m_sigUserValue.emit(7, "typed");
    CHECK(texts == std::vector<std::string>{"typed", "7typed"});

    item.disable();
    CHECK_FALSE(input->isVisible());
    item.enable();
    CHECK(input->isVisible());

    // Refused changes of the value and the input container go out at the next refresh.
    item.refresh(true);  // commits while the pool is built
    vt.upload();
    item.setValue("Other");
    input->setWidth(300);
    vt.link->refuseSends = true;
    CHECK_FALSE(item.refresh(false));
    vt.link->refuseSends = false;
    const size_t m = vt.mark();
    CHECK(item.refresh(false));
    const std::vector<Bytes> sent = vt.since(m);  // the text, then the container's and the input's size
    REQUIRE(sent.size() == 3);
    CHECK(sent[0][0] == 179);
    CHECK(sent[1] == changeSize(input->getObjectId(), 300, 64));
  }

  TEST_CASE("a persistent text row shows its stored text after a restart - its default when nothing is stored") {
    const std::string file = clStorageCfgDir() + "/PersistentMenu_Stored";
    std::filesystem::remove(file);
    {
      TScreenVt vt;
      UtWidgetMenuItemString item(vt.pool, "Menu", "Stored", {}, {}, 0xFFFF, false);
      item.setValue("default");
      item.makePersistent();
      PersistentValue<std::string>* store = item.getPersistentText();
      item.makePersistent();
      CHECK(item.getPersistentText() == store);
      item.addInput();
      vt.upload();  // nothing stored: the default
      CHECK(item.getValue() == "default");
      item.getValueWidget().m_sigValue.emit("entered");  // entered on the VT: stored
      CHECK(store->get() == "entered");
    }
    {
      widgettest::TCatalogue catalogue("de");
      TScreenVt vt;
      UtWidgetMenuItemString item(vt.pool, "Menu", "Stored", {}, {}, 0xFFFF, false);
      item.setValue("other");
      item.makePersistent();
      CHECK(item.getValue() == "other");
      vt.upload();
      CHECK(item.getValue() == "entered");
      // A translated text shows the translation and stores its key.
      item.setValueTranslate("Pressure");
      CHECK(item.getPersistentText()->get() == "Pressure");
      CHECK(item.getValueWidget().getSentText().rfind("Druck", 0) == 0);
    }
    std::filesystem::remove(file);
  }
  TEST_CASE("a pool without a free id: the rows make nothing under 0xFFFF and can still be used") {
    icontest::designFactory();
    TScreenVt vt;
    while (vt.pool.GetFreeObjectId() != 0xFFFF) {
    }
    const size_t before = vt.pool.GetNewObjectTotal();
    UtWidgetMenuItemBoolOnOff toggle(vt.pool, "Menu", "Full", {}, {}, false);
    UtWidgetMenuItemString text(vt.pool, "Menu", "FullText", {}, {}, 0xFFFF, false);
    text.addInput();
    CHECK(vt.pool.GetNewObjectTotal() == before);
    CHECK(vt.pool.getObject<isobaseObj>(0xFFFF) == nullptr);
    toggle.setState(true);
    CHECK(toggle.getState());
    text.setValue("kept");
    CHECK(text.getValue() == "kept");
    vt.upload();
    CHECK(vt.pool.getObject<isobaseObj>(0xFFFF) == nullptr);
  }
}
