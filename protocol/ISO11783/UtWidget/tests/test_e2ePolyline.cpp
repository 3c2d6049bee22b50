// Polylines and the nozzle-control style guide against sim-vt: a dark menu block with a chart line and a filled marker on mono, 16- and 256-colour VTs; new points after the upload go up as a sub-pool, colours and sizes as commands, and the VT's shadow equals the local pool after each.
#include <doctest/doctest.h>

#include "protocol/ISO11783/UtWidget/src/polyline/UtWidgetCustomPolyLine.h"
#include "protocol/ISO11783/UtWidget/src/rectangle/UtWidgetCustomRectangle.h"
#include "protocol/ISO11783/UtWidget/src/styleguidePulsara/UtObjStyleGuidePulsara.h"
#include "protocol/ISO11783/UtWidget/tests/iconSupport.h"
#include "protocol/ISO11783/UtWidget/tests/widgetRig.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjPolygon.h"

using namespace UtObjPool;
using widgetrig::TWidgetRig;

namespace {

using Points = std::vector<TIsoPos>;

// A zig-zag over the width, the kind of line a flow chart draws.
Points chart(uint16_t width, uint16_t height, int phase) {
  Points p;
  for (int i = 0; i <= 12; ++i) {
    const int y = ((i + phase) % 4) * (height - 1) / 3;
    p.emplace_back(static_cast<int16_t>(i * (width - 1) / 12), static_cast<int16_t>(y));
  }
  return p;
}

// The shadow check once a sub-pool transfer that has begun has ended: tried again for a while.
std::string settledDiff(TWidgetRig& rig) {
  std::string diff;
  for (int i = 0; i < 20; ++i) {
    diff = rig.syncedDiff();
    if (diff.empty()) break;
    rig.runFor(100);
  }
  return diff;
}

void menuOnVt(const std::string& graphic) {
  UtWidgetCustomPolyLine* line = nullptr;
  UtWidgetCustomRectangle* block = nullptr;
  UtObjStyleGuidePulsara* guide = nullptr;
  TWidgetRig* self = nullptr;
  TWidgetRig rig(
      [&](ObjectPool& pool) {
        guide = new UtObjStyleGuidePulsara(pool);
        guide->setup();
        const uint16_t W = pool.getVtInfo().dataMaskWidth;
        const uint16_t w = static_cast<uint16_t>(W - 40), h = static_cast<uint16_t>(W / 3);
        block = &self->make<UtWidgetCustomRectangle>(pool, "Menu", "block", w, h, guide->getMenuColour(),
                                                     guide->getMenuCorners(), guide->getMenuBorder(), 0);
        block->addToParentById(widgetrig::kDataMask, 20, 20, kNoId);
        block->refresh(true);
        const uint16_t cw = static_cast<uint16_t>(w - 40), ch = static_cast<uint16_t>(h - 40);
        line = &self->make<UtWidgetCustomPolyLine>(pool, "Menu", "flow", cw, ch, guide->getMenuItemColour(),
                                                   UtWidgetCustomPolyLine::kNoColour, 3, chart(cw, ch, 0));
        // A filled marker in the alternative colour, outlined in the headline colour.
        REQUIRE(line->addPolygon(guide->getHeadlineColour(), guide->getMenuAltColour(), 1,
                                 {{0, 0}, {20, 0}, {10, 20}}) == 1);
        line->addToParentById(widgetrig::kDataMask, 40, 40, kNoId);
        line->refresh(true);
      },
      {"--graphic", graphic});
  self = &rig;
  rig.waitOnVt();
  CHECK(rig.syncedDiff() == "");
  CHECK(rig.picture("polyline-" + graphic) != "");

  // New points: the polygon goes up again with the next sub-pool.
  const TIsoSize size = line->getSize();
  line->setPoints(chart(size.width, size.height, 1), 0);
  REQUIRE(rig.runUntil([&] { return rig.pool().GetPendingUploadIds().empty(); }));
  CHECK(settledDiff(rig) == "");

  // Colours and a resize as commands; the VT's rescaled points equal the local ones.
  line->setLineColour(guide->getMenuAltColour(), 0);
  line->setFillColour(guide->getMenuItemColour(), 1);
  line->resize(TIsoSize(static_cast<uint16_t>(size.width / 2), static_cast<uint16_t>(size.height * 2 / 3)));
  CHECK(line->refresh(true));
  CHECK(rig.syncedDiff() == "");
  CHECK(rig.picture("polyline-" + graphic + "-changed") != "");
}

}  // namespace

TEST_SUITE("e2e") {
  TEST_CASE("a menu block with polylines on a 256-colour VT") { menuOnVt("256"); }
  TEST_CASE("a menu block with polylines on a 16-colour VT") { menuOnVt("16"); }
  TEST_CASE("a menu block with polylines on a monochrome VT") { menuOnVt("mono"); }
}
