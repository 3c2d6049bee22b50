// The bar graph: the bar's length for values and ranges, inverted and vertical bars, one Change Size per new value.
#include <doctest/doctest.h>

#include <climits>

#include "protocol/ISO11783/UtWidget/src/bargraph/UtWidgetCustomBargraph.h"
#include "protocol/ISO11783/UtWidget/tests/widgetUnit.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjContainer.h"

using namespace UtObjPool;
using namespace widgetunit;

TEST_SUITE("widgets") {
  TEST_CASE("the bar's length follows the value over the range, inverted from the far end") {
    struct Case {
      int32_t minimum, maximum, value;
      uint8_t inverted;
      uint16_t length;
    };
    const Case cases[] = {
        {0, 1000, 500, 0, 100},  {0, 1000, 1, 0, 0},     {0, 1000, 999, 0, 199}, {0, 1000, 1000, 0, 200},
        {0, 1000, 5000, 0, 200}, {0, 1000, 0, 0, 0},     {0, 1000, -7, 0, 0},    {0, 1000, 500, 1, 100},
        {0, 1000, 999, 1, 1},    {0, 1000, 0, 1, 200},   {-100, 100, 0, 0, 100},
        // Beyond 32 bits: the span and the product are taken in 64 bits.
        {INT_MIN, INT_MAX, 0, 0, 100},  {0, 2000000000, 1500000000, 0, 150},
    };
    for (const Case& c : cases) {
      CAPTURE(c.minimum);
      CAPTURE(c.value);
      CAPTURE(int(c.inverted));
      TUnitVt vt;
      UtWidgetCustomBargraph bar(vt.pool, "M", "bar", 200, 20, 1, 2, 0, c.inverted, {}, TStateStyle());
      bar.setRange(c.minimum, c.maximum);
      bar.setValue(c.value == 1000 ? 999 : 1000);  // a change, whatever the case's value
      bar.setValue(c.value);
      CHECK(bar.barLength() == c.length);
      CHECK(bar.getInnerWidth() == c.length);
      CHECK(bar.getInnerHeight() == 20);
    }
  }

  TEST_CASE("the bar lies over the frame inside the inner object, in the other colour") {
    TUnitVt vt;
    TStateStyle frame(0);
    frame.add(TStateStyle::kAll, 2, 5);
    UtWidgetCustomBargraph bar(vt.pool, "M", "bar", 200, 20, 1, 2, 0, 0, {}, frame);
    CHECK(bar.getNormalColour() == 1);
    CHECK(bar.getBar().getNormalColour() == 2);
    CHECK(bar.getBar().getName() == "bar_Bar");
    TIsoPos at;
    CHECK(bar.getInnerObject()->GetChildAt(0, &at) == bar.getBar().getObjectId());
    CHECK(at == TIsoPos(-2, -2));
    CHECK(bar.getFullLength() == 200);
    UtWidgetCustomBargraph inverted(vt.pool, "M", "inv", 200, 20, 1, 2, 0, 1, {}, frame);
    CHECK(inverted.getNormalColour() == 2);
    CHECK(inverted.getBar().getNormalColour() == 1);
  }

  TEST_CASE("a new value sends one Change Size of the inner object, an old one or an empty range nothing") {
    TUnitVt vt;
    UtWidgetCustomBargraph across(vt.pool, "M", "across", 200, 20, 1, 2, 0, 0, {}, TStateStyle());
    UtWidgetCustomBargraph upright(vt.pool, "M", "upright", 20, 120, 1, 2, 1, 0, {}, TStateStyle());
    across.refresh(true);
    upright.refresh(true);
    vt.upload();
    size_t from = vt.mark();
    across.setValue(500);
    upright.setValue(250);
    CHECK(across.refresh(true));
    CHECK(upright.refresh(true));
    CHECK(vt.since(from) == std::vector<Bytes>{changeSize(across.getInnerObjectId(), 100, 20),
                                               changeSize(upright.getInnerObjectId(), 20, 30)});
    from = vt.mark();
    across.setValue(500);
    across.setRange(0, 0);  // stored, the bar stays
    CHECK(across.getMaximum() == 0);
    CHECK(across.refresh(true));
    CHECK(vt.since(from).empty());
    CHECK(across.getInnerWidth() == 100);
    // The range back: the bar follows again.
    across.setRange(0, 500);
    CHECK(across.refresh(true));
    CHECK(vt.since(from) == std::vector<Bytes>{changeSize(across.getInnerObjectId(), 200, 20)});
  }
}
