// The style guide: sizes scaled to the VT's data mask, the colour schemes of the graphic types, corner lists, and a setup that runs once.
#include <doctest/doctest.h>

#include "protocol/ISO11783/UtWidget/src/styleguide/UtObjStyleGuide.h"
#include "protocol/ISO11783/UtWidget/tests/widgetUnit.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjFillAttrib.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjFontAttrib.h"

using namespace UtObjPool;
using widgetunit::TUnitVt;

namespace {

UtObjStyleGuide& makeGuide(ObjectPool& pool) {
  UtObjStyleGuide* guide = new UtObjStyleGuide(pool);  // the pool owns it
  REQUIRE(guide->setup());
  REQUIRE(&UtObjStyleGuide::get(pool) == guide);
  return *guide;
}

}  // namespace

TEST_SUITE("widgets") {
  TEST_CASE("sizes follow the data mask and the fonts scale with it") {
    const struct {
      uint16_t mask;
      TIsoSize button, popup, reference;
      uint16_t fontHeight, lineHeight, header, loweredCorner;
    } cases[] = {
        {480, {96, 48}, {432, 249}, {110, 32}, 16, 20, 43, 7},
        {240, {48, 24}, {216, 124}, {55, 16}, 8, 10, 21, 3},
    };
    for (const auto& c : cases) {
      CAPTURE(c.mask);
      TUnitVt vt(4, 2, c.mask);
      UtObjStyleGuide& g = makeGuide(vt.pool);
      CHECK(g.getScale() == doctest::Approx(c.mask / 480.0));
      CHECK(g.getButtonStyle().size == c.button);
      CHECK(g.getPopupSize() == c.popup);
      CHECK(g.getOkCancelStyle().width == c.popup.width);
      CHECK(g.getReferenceSize() == c.reference);
      CHECK(g.getDefaultFontHeight() == c.fontHeight);
      CHECK(g.getLineHeight() == c.lineHeight);
      CHECK(g.getPageHeaderHeight() == c.header);
      REQUIRE(g.getLoweredCorners().size() == 1);
      CHECK(g.getLoweredCorners()[0].size == TIsoSize(c.loweredCorner, c.loweredCorner));
      CHECK(g.getLoweredCorners()[0].kind == TStateStyleEntry::kRound);
      for (uint16_t id : g.getButtonStyle().fontIds) CHECK(id == g.getDefaultFontId());
    }
  }

  TEST_CASE("each graphic type has its colour scheme and borders") {
    const struct {
      uint8_t graphic;
      ISO_COLOUR mask, lowered, raised, popup, button0, fill, menuFont0;
      uint32_t loweredKind, loweredTop, raisedBottom, popupTop, popupBottom;
      bool loweredPlain;
    } cases[] = {
        {0, 1, 1, 1, 1, 1, 1, 0, 0, 1, 1, 1, 1, true},
        {1, 7, 7, 9, 9, 15, 8, 7, 2, 3, 4, 2, 4, false},
        {2, 189, 7, 147, 146, 147, 8, 7, 2, 3, 4, 6, 8, false},
        // Unknown to the scheme: the construction colours, no borders.
        {3, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, true},
    };
    for (const auto& c : cases) {
      CAPTURE(static_cast<int>(c.graphic));
      TUnitVt vt(4, c.graphic);
      UtObjStyleGuide& g = makeGuide(vt.pool);
      CHECK(g.getMaskColour() == c.mask);
      CHECK(g.getWidgetStyle() == c.mask);
      CHECK(g.getLoweredColour() == c.lowered);
      CHECK(g.getBackgroundColour() == c.lowered);
      CHECK(g.getRaisedColour() == c.raised);
      CHECK(g.getPopupColour() == c.popup);
      CHECK(g.getButtonStyle().colour[0] == c.button0);
      const isoobjFillAttrib* fill = vt.pool.getObject<isoobjFillAttrib>(g.getFillId());
      REQUIRE(fill != nullptr);
      CHECK(fill->getFillColour() == c.fill);
      CHECK(g.getFontColour(g.getMenuFontId(0)) == c.menuFont0);
      CHECK(g.getLoweredBorder().getKind() == c.loweredKind);
      CHECK(g.getLoweredBorder().getTopWidth() == c.loweredTop);
      CHECK(g.getLoweredBorder().isPlain() == c.loweredPlain);
      CHECK(g.getRaisedBorder().getBottomWidth() == c.raisedBottom);
      CHECK(g.getPopupBorder().getTopWidth() == c.popupTop);
      CHECK(g.getPopupBorder().getBottomWidth() == c.popupBottom);
      // The pop-up corners sit just inside the border: one more than its width on each side.
      REQUIRE(g.getPopupCorners().size() == 4);
      CHECK(g.getPopupCorners()[0].mask == TStateStyle::kTopLeft);
      CHECK(g.getPopupCorners()[0].size == TIsoSize(static_cast<uint16_t>(c.popupTop + 1),
                                                   static_cast<uint16_t>(c.popupTop + 1)));
      CHECK(g.getPopupCorners()[3].size == TIsoSize(static_cast<uint16_t>(c.popupBottom + 1),
                                                   static_cast<uint16_t>(c.popupBottom + 1)));
    }
  }

  TEST_CASE("the 256-colour scheme's status colours mark no fill and no outline with 65535") {
    TUnitVt vt(4, 2);
    UtObjStyleGuide& g = makeGuide(vt.pool);
    CHECK(g.getStatusOffColour() == 65535);
    CHECK(g.getStatusOffLineColour() == 145);
    CHECK(g.getStatusActiveLineColour() == 65535);
    CHECK(g.getStatusSatMaxColour() == 183);
  }

  TEST_CASE("setup runs once and creates the shared objects") {
    TUnitVt vt;
    UtObjStyleGuide& g = makeGuide(vt.pool);
    const size_t made = vt.pool.GetNewObjectTotal();
    CHECK(made == 10);  // nine fonts (the three reserved slots make none) and one fill
    CHECK_FALSE(g.setup());
    CHECK(vt.pool.GetNewObjectTotal() == made);
    CHECK(g.getFontId(4) == 0xFFFF);
    CHECK(g.getFontId(7) == 0xFFFF);
    // Read-outs of an id without a font fall back to 8 dots and colour 0.
    CHECK(g.getFontHeight(0x1234) == 8);
    CHECK(g.getFontWidth(0x1234) == 8);
    CHECK(g.getFontColour(0x1234) == 0);
    // Changes through the setters reach the objects; an id of another kind is refused.
    CHECK(g.setFontAttributes(g.getTextFontId(), ISO_COLOUR{4}, {}, {}, {}));
    CHECK(g.getFontColour(g.getTextFontId()) == 4);
    CHECK_FALSE(g.setFontAttributes(g.getFillId(), ISO_COLOUR{4}, {}, {}, {}));
    CHECK_FALSE(g.setFillAttributes(g.getTextFontId(), ISO_COLOUR{4}, {}, {}));
  }

  TEST_CASE("a corner list gives every corner its entry and the later entry wins") {
    const TCornerList list = {TStateStyleEntry(TStateStyle::kAll, TStateStyleEntry::kRound, TIsoSize(3, 3)),
                              TStateStyleEntry(TStateStyle::kTopRight, TStateStyleEntry::kChamfer, TIsoSize(5, 4))};
    const auto map = UtObjStyleGuide::expandCorners(list);
    REQUIRE(map.size() == 4);
    CHECK(map.at(TStateStyle::kTopLeft).kind == TStateStyleEntry::kRound);
    CHECK(map.at(TStateStyle::kTopRight).kind == TStateStyleEntry::kChamfer);
    CHECK(map.at(TStateStyle::kTopRight).size == TIsoSize(5, 4));
    CHECK(map.at(TStateStyle::kBottomRight).mask == TStateStyle::kBottomRight);
    const auto empty = UtObjStyleGuide::expandCorners({});
    REQUIRE(empty.size() == 4);
    for (const auto& e : empty) {
      CHECK(e.second.kind == TStateStyleEntry::kSquare);
      CHECK(e.second.size == TIsoSize(0, 0));
      CHECK(e.second.mask == e.first);
    }
  }

  TEST_CASE("frames keep one list of lines per position and the widths of the sides") {
    TStateStyle frame(2);
    frame.add(TStateStyle::kTop | TStateStyle::kLeft, 2, 8);
    frame.add(TStateStyle::kTop, 1, 0);
    frame.add(TStateStyle::kBottom, 0, 5);  // a line of no width is no line
    CHECK(frame.getTopWidth() == 3);
    CHECK(frame.getLeftWidth() == 2);
    CHECK(frame.getBottomWidth() == 0);
    CHECK(frame.getLines(TStateStyle::kTop).size() == 2);
    CHECK(frame.getLine(TStateStyle::kTop, 1).colour == 0);
    CHECK(frame.getLine(TStateStyle::kTop, 9).width == 0);
    CHECK(frame.getLines(3).empty());  // not one position
    CHECK_FALSE(frame.isUniform());
    frame.reset();
    CHECK(frame.getKind() == 0);
    CHECK(frame.getTopWidth() == 0);
    CHECK(TStateStyle(0, TStateStyle::kAll, 1, 0).isPlain());
  }
}
