// The menu background: the content area indented by the menu margin (or not), the alternate fill, and none without a content area.
#include <doctest/doctest.h>

#include "protocol/ISO11783/UtWidget/2020_design/UtWidgetMenuBackground.h"
#include "protocol/ISO11783/UtWidget/src/styleguide/UtObjStyleGuide.h"
#include "protocol/ISO11783/UtWidget/tests/widgetUnit.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjContainer.h"

using namespace UtObjPool;
using namespace widgetunit;

TEST_SUITE("widgets") {
  TEST_CASE("a menu background's content area starts a margin right of its edge") {
    struct Case {
      uint16_t mask;
      bool noIndent;
      int16_t x;
      uint16_t width;
    };
    const Case cases[] = {{480, false, 16, 84}, {480, true, 0, 100}, {240, false, 8, 92}, {200, false, 6, 94}};
    for (const Case& c : cases) {
      CAPTURE(c.mask);
      CAPTURE(c.noIndent);
      TUnitVt vt(4, 2, c.mask);
      UtObjStyleGuide* style = new UtObjStyleGuide(vt.pool);
      style->setup();
      UtWidgetMenuBackground b(vt.pool, "Menu", "Backgr", 100, 40, c.noIndent, false, false);
      REQUIRE(b.getInnerObject() != nullptr);
      CHECK(b.getLocation().x == c.x);
      CHECK(b.getInnerWidth() == c.width);
      const TIsoPos placed = b.getMainObject()->GetChildPosition(b.getInnerObjectId());
      CHECK(placed.x == c.x);
      CHECK(b.getFillColour() == style->getMenuColour());
    }
  }

  TEST_CASE("the alternate menu background takes the alternate fill and one without content area has none") {
    TUnitVt vt;
    UtObjStyleGuide* style = new UtObjStyleGuide(vt.pool);
    style->setup();
    UtWidgetMenuBackground alternate(vt.pool, "Menu", "Alt", 100, 40, false, true, false);
    CHECK(alternate.getFillColour() == style->getMenuAltColour());
    UtWidgetMenuBackground bare(vt.pool, "Menu", "Bare", 100, 40, false, false, true);
    CHECK(bare.getInnerObject() == nullptr);
    CHECK(bare.getLocation().x == 0);
    // Narrower than the margin: an empty content area rather than a wrapped width.
    UtWidgetMenuBackground narrow(vt.pool, "Menu", "Narrow", 10, 40, false, false, false);
    CHECK(narrow.getInnerWidth() == 0);
  }
}
