// The information pop-up: the explanation as one text line at the bottom of the inner area (or none where the area is too low), the normal explanation, and the pop-up without buttons.
#include <doctest/doctest.h>

#include <string>

#include "protocol/ISO11783/UtWidget/src/popupInfo/UtWidgetPopupInfo.h"
#include "protocol/ISO11783/UtWidget/src/styleguide/UtObjStyleGuide.h"
#include "protocol/ISO11783/UtWidget/tests/iconSupport.h"
#include "protocol/ISO11783/UtWidget/tests/widgetUnit.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjContainer.h"

using namespace UtObjPool;
using namespace widgetunit;

namespace {

struct TGuideVt : TUnitVt {
  UtObjStyleGuide* guide = new UtObjStyleGuide(pool);
  TGuideVt() { guide->setup(); }
};

TIsoPos placeOf(const UtWidgetPopupBase& popup, const UtWidgetBase& child) {
  return popup.getMainObject()->GetChildPosition(child.getObjectId());
}

}  // namespace

TEST_SUITE("widgets") {
  TEST_CASE("the bottom line: one text line under a shortened inner area, or none where the area is too low") {
    TGuideVt vt;
    const int T = static_cast<int>(vt.guide->getTextFontHeight());
    const UtWidgetPopupInfo probe(vt.pool, "Info", "probe", 0, TIsoSize(100, 100));
    const int M = probe.getMargin();
    // What the frame and the margins take from the height of a pop-up without header and buttons.
    const int overhead = 100 - probe.getInnerHeight();
    const UtWidgetPopupInfo edge(vt.pool, "Info", "edge", 0, TIsoSize(200, static_cast<uint16_t>(T + M + overhead)));
    REQUIRE(edge.getInnerHeight() == T + M);
    REQUIRE(T > 0);
    REQUIRE(M > 0);
    using P = UtWidgetPopupBase;
    const struct {
      int flags;
      int16_t w, h;
      bool line;
    } cases[] = {
        {P::kExplanation | P::kInfo, 200, 120, true},
        {P::kHeader | P::kExplanation | P::kInfo | P::kOk | P::kCancel, 300, 240, true},
        {P::kExplanation | P::kInfo | P::kOk, 200, 160, true},
        // An inner area of exactly one line and the margin is too low; one pixel more is enough.
        {P::kExplanation | P::kInfo, 200, static_cast<int16_t>(T + M + overhead), false},
        {P::kExplanation | P::kInfo, 200, static_cast<int16_t>(T + M + overhead + 1), true},
        {P::kInfo, 200, 120, false},  // no explanation asked for
    };
    for (const auto& c : cases) {
      CAPTURE(c.flags);
      CAPTURE(c.h);
      // The same pop-up without an explanation shows the inner area the line is cut from.
      const UtWidgetPopupInfo plain(vt.pool, "Info", "plain", c.flags & ~P::kExplanation, TIsoSize(c.w, c.h));
      const TIsoPos L = plain.getLocation();
      const TIsoSize I = plain.getInnerSize();
      const UtWidgetPopupInfo popup(vt.pool, "Info", "info", c.flags, TIsoSize(c.w, c.h));
      CHECK((popup.getFlags() & P::kExplanation) == 0);
      CHECK(popup.getLocation() == L);
      if (!c.line) {
        CHECK(popup.getExplanation() == nullptr);
        CHECK(popup.getInnerSize() == I);
        continue;
      }
      REQUIRE(popup.getExplanation() != nullptr);
      const UtWidgetCustomStringValue& text = *popup.getExplanation();
      CHECK(text.getName() == "info_Explanation");
      CHECK(text.getSize() == TIsoSize(I.width, static_cast<uint16_t>(T)));
      CHECK(placeOf(popup, text) == TIsoPos(L.x, static_cast<int16_t>(L.y + I.height - T)));
      CHECK(popup.getInnerSize() == TIsoSize(I.width, static_cast<uint16_t>(I.height - T - M)));
    }
  }

  TEST_CASE("without the bottom-line flag the explanation covers the inner area; the second form has no buttons") {
    TGuideVt vt;
    using P = UtWidgetPopupBase;
    const UtWidgetPopupInfo normal(vt.pool, "Info", "normal", P::kHeader | P::kExplanation | P::kOk, TIsoSize(200, 120));
    REQUIRE(normal.getExplanation() != nullptr);
    CHECK(normal.getExplanation()->getSize() == normal.getInnerSize());
    CHECK(placeOf(normal, *normal.getExplanation()) == normal.getLocation());
    CHECK(normal.getOkButton() != nullptr);
    CHECK(normal.getCancelButton() == nullptr);

    for (const bool header : {true, false}) {
      CAPTURE(header);
      const UtWidgetPopupInfo bare(vt.pool, "Info", header ? "titled" : "bare", TIsoSize(200, 120), header);
      CHECK(bare.getOkButton() == nullptr);
      CHECK(bare.getCancelButton() == nullptr);
      CHECK((bare.getHeader() != nullptr) == header);
      REQUIRE(bare.getExplanation() != nullptr);
      CHECK(bare.getExplanation()->getSize() == bare.getInnerSize());
    }
    // A negative size takes the style guide's default.
    const UtWidgetPopupInfo fallback(vt.pool, "Info", "default", TIsoSize(-1, -1), false);
    CHECK(fallback.getSize() == TIsoSize(vt.guide->getOkCancelStyle().width, vt.guide->getOkCancelStyle().height));
  }
}
