// The slope widget at the pool: both renditions of a 100 x 50 slope, the line's moves with their commands, and local objects that follow the records.
#include <doctest/doctest.h>

#include <algorithm>
#include <vector>

#include "protocol/ISO11783/UtWidget/src/slope/UtWidgetCustomSlope.h"
#include "protocol/ISO11783/UtWidget/tests/widgetUnit.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjContainer.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjEllipse.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjPolygon.h"

using namespace UtObjPool;
using namespace widgetunit;

namespace {

Bytes polygonPoint(uint16_t id, uint8_t index, int16_t x, int16_t y) {
  return command(182, {le16(id), {index}, le16(static_cast<uint16_t>(x)), le16(static_cast<uint16_t>(y))});
}

}  // namespace

TEST_SUITE("widgets") {
  TEST_CASE("a 100 x 50 slope with polygons: four points, moved one command per changed point") {
    TUnitVt vt;
    vt.pool.SetPolygonSupport(true);
    for (const bool below : {true, false}) {
      CAPTURE(below);
      UtWidgetCustomSlope s(vt.pool, "Mask", "slope", 100, 50, 7, below, false);
      REQUIRE(s.isPolygon());
      const int16_t base = below ? 50 : 0;
      const std::vector<TIsoPos> start = {TIsoPos(0, base), TIsoPos(100, base), TIsoPos(100, 25), TIsoPos(0, 25)};
      CHECK(s.getPolygon()->GetPoints() == start);
      s.refresh(true);
    }
    UtWidgetCustomSlope s(vt.pool, "Mask", "slope", 100, 50, 7, true, false);
    s.refresh(true);
    vt.upload();
    const uint16_t id = s.getPolygon()->getObjectId();
    size_t from = vt.mark();
    s.setLine(30, 10, {}, {});  // only the two upper points
    CHECK(s.refresh(true));
    CHECK(vt.since(from) == std::vector<Bytes>{polygonPoint(id, 2, 100, 10), polygonPoint(id, 3, 0, 30)});
    from = vt.mark();
    s.setLine(30, 10, libbase::TParam<short>(20), libbase::TParam<short>(60));
    CHECK(s.refresh(true));
    CHECK(vt.since(from) == std::vector<Bytes>{polygonPoint(id, 0, 20, 50), polygonPoint(id, 1, 60, 50),
                                               polygonPoint(id, 2, 60, 10), polygonPoint(id, 3, 20, 30)});
    // The pool object shows what the records sent.
    const std::vector<TIsoPos> now = {TIsoPos(20, 50), TIsoPos(60, 50), TIsoPos(60, 10), TIsoPos(20, 30)};
    CHECK(s.getPolygon()->GetPoints() == now);
    from = vt.mark();
    s.setLinePercent(60, 20, {}, {});  // 30 and 10 again: nothing to send
    CHECK(s.refresh(true));
    CHECK(vt.since(from).empty());
  }

  TEST_CASE("a 100 x 50 slope as a circle sector: radius, angles and the strip") {
    TUnitVt vt;
    UtWidgetCustomSlope s(vt.pool, "Mask", "slope", 100, 50, 7, true, false);
    REQUIRE_FALSE(s.isPolygon());
    REQUIRE(s.getEllipse() != nullptr);
    CHECK(s.getRadius() == 112);
    CHECK(s.getEllipse()->GetWidth() == 224);
    CHECK(s.getEllipse()->GetHeight() == 224);
    CHECK(s.getInnerObject()->GetChildPosition(s.getEllipse()->getObjectId()) == TIsoPos(-112, -87));
    CHECK(s.getEllipse()->GetStartAngle() == 135);
    // A slice from the centre: a segment closed by its chord would lie outside the strip.
    CHECK(s.getEllipse()->GetEllipseType() == 3);
    CHECK(s.getEllipse()->GetEndAngle() == 0);
    s.refresh(true);
    vt.upload();

    struct TCase {
      short y0, y1;
      unsigned endAngle;
    };
    for (const TCase c : {TCase{40, 10, 18}, TCase{10, 40, 162}}) {
      CAPTURE(c.y0);
      const size_t from = vt.mark();
      s.setLine(c.y0, c.y1, libbase::TParam<short>(20), libbase::TParam<short>(59));
      CHECK(s.getLocation() == TIsoPos(20, 0));
      CHECK(s.getInnerWidth() == 40);
      CHECK(s.getCirclePosition() == TIsoPos(-112, static_cast<int16_t>(c.y0 - 112)));
      CHECK(s.getEndAngle() == c.endAngle);
      CHECK(s.getStartAngle() == 135);
      // Local objects as the records: a re-upload shows the same.
      CHECK(s.getEllipse()->GetEndAngle() == c.endAngle);
      CHECK(s.getInnerObject()->GetChildPosition(s.getEllipse()->getObjectId()) == s.getCirclePosition());
      CHECK(s.refresh(true));
      const std::vector<Bytes> sent = vt.since(from);
      CHECK(std::find(sent.begin(), sent.end(),
                      attribute(s.getEllipse()->getObjectId(), 6, c.endAngle)) != sent.end());
      CHECK(std::find(sent.begin(), sent.end(),
                      childPosition(s.getInnerObjectId(), s.getEllipse()->getObjectId(), -112,
                                    static_cast<int16_t>(c.y0 - 112))) != sent.end());
    }
    // A right column left of the left one: an empty strip, the angle stays.
    s.setLine(0, 50, libbase::TParam<short>(70), libbase::TParam<short>(60));
    CHECK(s.getInnerWidth() == 0);
    CHECK(s.getEndAngle() == 162);

    // Filled above, forced to the circle where polygons exist: the start angle moves.
    vt.pool.SetPolygonSupport(true);
    UtWidgetCustomSlope above(vt.pool, "Mask", "above", 100, 50, 0xFFFF, false, true);
    REQUIRE_FALSE(above.isPolygon());
    CHECK(above.getEllipse()->GetStartAngle() == 0);
    CHECK(above.getEllipse()->GetEndAngle() == 45);
    CHECK(above.getEllipse()->GetFillAttributes() == kNoId);
    above.setLine(40, 10, libbase::TParam<short>(20), libbase::TParam<short>(59));
    CHECK(above.getStartAngle() == 18);
    CHECK(above.getEndAngle() == 45);
  }
}
