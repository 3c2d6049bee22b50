// The polyline widget: the polygons it builds by colour, their points, colour changes and resizes as commands, new points after the upload queued for a sub-pool, and what it does without pool state 1 or free ids.
#include <doctest/doctest.h>

#include <memory>

#include "protocol/ISO11783/UtWidget/src/polyline/UtWidgetCustomPolyLine.h"
#include "protocol/ISO11783/UtWidget/tests/iconSupport.h"
#include "protocol/ISO11783/UtWidget/tests/widgetUnit.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjContainer.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjFillAttrib.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjLineAttrib.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjPolygon.h"

using namespace UtObjPool;
using namespace widgetunit;

namespace {

using Points = std::vector<TIsoPos>;
constexpr ISO_COLOUR kNone = UtWidgetCustomPolyLine::kNoColour;

Bytes polygonScale(uint16_t id, uint16_t w, uint16_t h) { return command(183, {le16(id), le16(w), le16(h)}); }

}  // namespace

TEST_SUITE("widgets") {
  TEST_CASE("a polyline is open, filled or empty by its colours") {
    const struct {
      ISO_COLOUR line, fill;
      Points points;
      size_t polygons;
      uint8_t type;
      ISO_COLOUR outline;
      Points stored;
    } cases[] = {
        {7, kNone, {{1, 2}, {30, 4}}, 1, 3, 7, {{1, 2}, {30, 4}, {30, 4}}},
        {kNone, 12, {{0, 0}, {10, 0}, {5, 9}}, 1, 2, 12, {{0, 0}, {10, 0}, {5, 9}}},
        {3, 12, {{4, 4}}, 1, 2, 3, {{4, 4}, {4, 4}, {4, 4}}},
        {kNone, kNone, {{1, 1}}, 0, 0, 0, {}},
    };
    for (const auto& c : cases) {
      CAPTURE(c.line);
      CAPTURE(c.fill);
      TUnitVt vt;
      UtWidgetCustomPolyLine w(vt.pool, "Menu", "line", 40, 10, c.line, c.fill, 0x102, c.points);
      REQUIRE(w.getPolygonCount() == c.polygons);
      REQUIRE(w.getMainObject() != nullptr);
      if (c.polygons == 0) {
        CHECK(w.getMainObject()->GetChildCount() == 0);
        continue;
      }
      const auto* e = w.getEntry(0);
      REQUIRE(e->polygon != nullptr);
      CHECK(e->polygon->GetPolygonType() == c.type);
      CHECK(e->polygon->GetWidth() == 40);
      CHECK(e->polygon->GetHeight() == 10);
      CHECK(e->polygon->GetPoints() == c.stored);
      CHECK(e->polygon->GetLineAttributes() == e->lineAttributes->getObjectId());
      CHECK(e->lineAttributes->getLineColour() == c.outline);
      CHECK(e->lineAttributes->getLineWidth() == 2);  // the low 8 bits
      CHECK(e->lineAttributes->getLineArt() == 0xFFFF);
      // Ids in the order polygon, line attributes, fill attributes.
      CHECK(e->lineAttributes->getObjectId() > e->polygon->getObjectId());
      if (c.fill != kNone) {
        REQUIRE(e->fillAttributes != nullptr);
        CHECK(e->polygon->GetFillAttributes() == e->fillAttributes->getObjectId());
        CHECK(e->fillAttributes->getFillColour() == c.fill);
        CHECK(e->fillAttributes->getFillType() == 2);
        CHECK(e->fillAttributes->getFillPattern() == 0xFFFF);
        CHECK(e->fillAttributes->getObjectId() > e->lineAttributes->getObjectId());
      } else {
        CHECK(e->fillAttributes == nullptr);
        CHECK(e->polygon->GetFillAttributes() == kNoId);
      }
      CHECK(w.getMainObject()->GetChildPosition(e->polygon->getObjectId()) == TIsoPos(0, 0));
    }
  }

  TEST_CASE("new points are padded to three, cut at 255 and go up again with the next sub-pool once on the VT") {
    TUnitVt vt;
    UtWidgetCustomPolyLine w(vt.pool, "Menu", "line", 40, 10, 7, kNone, 1, {{0, 0}, {1, 1}, {2, 2}});
    const isoobjPolygon* p = w.getEntry(0)->polygon;
    w.setPoints({}, 0);
    CHECK(p->GetPoints() == Points{{0, 0}, {0, 0}, {0, 0}});
    Points many;
    for (int16_t i = 0; i < 300; ++i) many.emplace_back(i, static_cast<int16_t>(i % 10));
    const std::string log = icontest::logOf([&] { w.setPoints(many, 0); });
    CHECK(p->GetPoints().size() == 255);
    CHECK(p->GetPoints().back() == TIsoPos(254, 4));
    CHECK(log.find("line: 300 points for one polygon, the last 45 left out") != std::string::npos);
    w.setPoints({{5, 5}}, 1);  // no such polygon
    CHECK(vt.pool.GetPendingUploadIds().empty());
    w.refresh(true);
    vt.upload();
    const size_t from = vt.mark();
    w.setPoints({{3, 3}, {9, 9}}, 0);
    CHECK(p->GetPoints() == Points{{3, 3}, {9, 9}, {9, 9}});
    CHECK(vt.pool.GetPendingUploadIds() == std::vector<uint16_t>{p->getObjectId()});
    CHECK(w.refresh(true));
    CHECK(vt.since(from).empty());  // points are no command
  }

  TEST_CASE("colour changes and resizes reach the VT as one command each, and only once") {
    TUnitVt vt;
    UtWidgetCustomPolyLine w(vt.pool, "Menu", "shape", 40, 20, kNone, 12, 1, {{0, 0}, {40, 0}, {20, 20}});
    REQUIRE(w.addPolygon(7, kNone, 1, {{0, 20}, {40, 20}}) == 1);
    const auto* filled = w.getEntry(0);
    const auto* open = w.getEntry(1);
    w.refresh(true);
    vt.upload();
    size_t from = vt.mark();
    CHECK(w.refresh(true));
    CHECK(vt.since(from).empty());

    w.setLineColour(5, 1);
    w.setFillColour(9, 0);
    w.setFillColour(9, 1);   // an open polyline has no fill
    w.setLineColour(9, 2);   // no such polygon
    CHECK(w.refresh(true));
    CHECK(vt.since(from) == std::vector<Bytes>{attribute(filled->fillAttributes->getObjectId(), 2, 9),
                                               attribute(open->lineAttributes->getObjectId(), 1, 5)});
    CHECK(open->lineAttributes->getLineColour() == 5);
    CHECK(filled->fillAttributes->getFillColour() == 9);
    from = vt.mark();
    CHECK(w.refresh(true));
    CHECK(vt.since(from).empty());

    w.resize(TIsoSize(80, 40));
    CHECK(w.refresh(true));
    CHECK(vt.since(from) == std::vector<Bytes>{changeSize(w.getObjectId(), 80, 40),
                                               polygonScale(filled->polygon->getObjectId(), 80, 40),
                                               polygonScale(open->polygon->getObjectId(), 80, 40)});
    // The local polygons follow as the VT's do, so the packed pool shows what the VT shows.
    CHECK(filled->polygon->GetWidth() == 80);
    CHECK(filled->polygon->GetPoints() == Points{{0, 0}, {80, 0}, {40, 40}});
    CHECK(open->polygon->GetPoints() == Points{{0, 40}, {80, 40}, {80, 40}});
    // In whole numbers, truncated, as the VT computes them: 40 x 27 / 80 is 13.
    w.resize(TIsoSize(27, 13));
    CHECK(filled->polygon->GetPoints() == Points{{0, 0}, {27, 0}, {13, 13}});
    CHECK(vt.pool.GetPendingUploadIds().empty());
  }

  TEST_CASE("a polyline outside pool creation or without free ids has no polygon") {
    {
      TUnitVt vt;
      vt.upload();
      UtWidgetCustomPolyLine w(vt.pool, "Menu", "late", 40, 10, 7, 12, 1, {{0, 0}});
      CHECK(w.getPolygonCount() == 0);
      CHECK(w.addPolygon(7, kNone, 1, {}) == -1);
      w.setPoints({{1, 1}}, 0);
      w.setLineColour(3, 0);
      CHECK(vt.pool.GetPendingUploadIds().empty());
    }
    {
      TUnitVt vt;
      while (vt.pool.GetFreeObjectId() != kNoId) {
      }
      const size_t before = vt.pool.GetNewObjectTotal();
      std::unique_ptr<UtWidgetCustomPolyLine> w;
      const std::string log = icontest::logOf([&] {
        w = std::make_unique<UtWidgetCustomPolyLine>(vt.pool, "Menu", "full", 40, 10, 7, 12, 1, Points{{0, 0}});
      });
      CHECK(w->getPolygonCount() == 0);
      CHECK(vt.pool.GetNewObjectTotal() == before);
      CHECK(log.find("No free object id left in the pool") != std::string::npos);
    }
  }
}
