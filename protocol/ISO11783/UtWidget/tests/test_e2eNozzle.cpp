// The nozzle row with value profile against sim-vt, on a VT with polygons (version 4) and one without (version 3): the hidden chart's commands all reach the VT before the one Change Numeric Value that swaps, a late VT holds the swap back, and the shadow equals the local objects after every step.
#include <doctest/doctest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "protocol/ISO11783/UtWidget/src/nozzle/UtWidgetNozzleStatus.h"
#include "protocol/ISO11783/UtWidget/src/styleguide/UtObjStyleGuide.h"
#include "protocol/ISO11783/UtWidget/tests/widgetRig.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjEllipse.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjPolygon.h"

using namespace UtObjPool;
using widgetrig::TWidgetRig;

namespace {

// A command the VT received: its function code and the first object it names.
struct TReceived {
  unsigned code;
  long object;
  long value;
};

long field(const std::string& line, const char* name) {
  const size_t at = line.find(std::string(" ") + name + "=");
  return at == std::string::npos ? -1 : std::strtol(line.c_str() + at + std::strlen(name) + 2, nullptr, 10);
}

// The commands in a part of sim-vt's log, maintenance messages and the rig's marker aside.
std::vector<TReceived> received(const std::string& log) {
  std::vector<TReceived> out;
  std::istringstream in(log);
  std::string line;
  while (std::getline(in, line)) {
    const size_t at = line.find(" rx 80 fc=");
    if (at == std::string::npos) continue;
    const unsigned code = static_cast<unsigned>(std::strtoul(line.c_str() + at + 10, nullptr, 10));
    const long object = field(line, "object");
    if (code == 255 || object == widgetrig::kMarker) continue;
    out.push_back(TReceived{code, object, field(line, "value")});
  }
  return out;
}

// Every object id a chart's segments own.
std::set<long> idsOf(UtWidgetCustomValueProfile& chart) {
  std::set<long> ids = {chart.getObjectId()};
  for (size_t i = 0; i < chart.getSegmentCount(); ++i) {
    UtWidgetCustomSlope& s = chart.getSegment(i);
    ids.insert(s.getObjectId());
    ids.insert(s.getInnerObjectId());
    if (s.getPolygon() != nullptr) ids.insert(s.getPolygon()->getObjectId());
    if (s.getEllipse() != nullptr) ids.insert(s.getEllipse()->getObjectId());
  }
  return ids;
}

// A profile over 254 nozzles: a rise, a plateau, a fall, with small steps that simplification merges.
TValueProfile boomProfile(double level) {
  TValueProfile p;
  p.addSection(TValueProfile::TSection(0, 49, level * 0.5, level));
  for (int i = 0; i < 20; ++i) p.addSection(TValueProfile::TSection(0, 4, level + i * 0.1, level + i * 0.1));
  p.addSection(TValueProfile::TSection(0, 53, level, level * 0.8));
  p.addSection(TValueProfile::TSection(0, 49, level * 0.3, level * 0.3));
  return p;
}

// The swap of one profile change: what the hidden chart sent, then the pointer, all answered.
void checkSwap(TWidgetRig& rig, UtWidgetNozzleStatusValueProfile& row, const TValueProfile& profile) {
  UtWidgetCustomValueProfileSwap& swap = row.getProfile();
  UtWidgetCustomValueProfile& drawn = swap.hiddenProfile();
  const std::set<long> ids = idsOf(drawn);
  const size_t before = rig.vt->output().size();
  row.setProfile(profile);
  CHECK(rig.settle(row));
  CHECK(&swap.shownProfile() == &drawn);
  CHECK(rig.syncedDiff() == "");
  const std::vector<TReceived> log = received(rig.vt->output().substr(before));
  size_t swaps = 0, drawing = 0, lastDrawing = 0, swapAt = 0;
  for (size_t i = 0; i < log.size(); ++i) {
    if (log[i].code == 168 && log[i].object == swap.getPointerId()) {
      ++swaps;
      swapAt = i;
      CHECK(log[i].value == drawn.getObjectId());
    } else if (ids.count(log[i].object) != 0) {
      ++drawing;
      lastDrawing = i;
    }
  }
  CHECK(swaps == 1);
  CHECK(drawing > 0);
  CHECK(lastDrawing < swapAt);
  CHECK(drawing + swaps == log.size());  // nothing else changed
}

}  // namespace

TEST_SUITE("e2e") {
  TEST_CASE("nozzle status with value profile on sim-vt: a VT with polygons and one without") {
    for (const char* version : {"4", "3"}) {
      CAPTURE(version);
      UtWidgetNozzleStatusValueProfile* row = nullptr;
      TWidgetRig* self = nullptr;
      TWidgetRig rig(
          [&](ObjectPool& pool) {
            (new UtObjStyleGuide(pool))->setup();
            row = &self->make<UtWidgetNozzleStatusValueProfile>(pool, "Home", "NozzleStatus", 480, 60, 15, 254, 2);
            row->addToParentById(widgetrig::kDataMask, 0, 100, kNoId);
            row->setSectionSizes(std::vector<unsigned short>(12, 21));  // 252 nozzles
            row->setValueRange(0, 1000);
            row->setValueLine(500);
            row->setNozzleBits(BitArray(true), BitArray(true));
            row->setProfile(boomProfile(500));
            row->refresh(true);
          },
          {"--version", version});
      self = &rig;
      rig.waitOnVt();
      REQUIRE(row != nullptr);
      CHECK(row->getProfile().shownProfile().getSegment(0).isPolygon() == (version[0] == '4'));
      CHECK(row->getProfile().shownProfile().getDrawnCount() == 4);
      CHECK(rig.syncedDiff() == "");

      checkSwap(rig, *row, boomProfile(700));
      checkSwap(rig, *row, boomProfile(300));
      // Nozzles and the line change too: the layers first, the swap still last of the chart's.
      const size_t before = rig.vt->output().size();
      BitArray half(false);
      half.setRange(0, 126, true);
      row->setNozzleBits(half, {});
      row->setValueLine(900);
      CHECK(rig.settle(*row));
      CHECK(rig.syncedDiff() == "");
      CHECK(received(rig.vt->output().substr(before)).size() > 1);
      CHECK(rig.picture(std::string("nozzles-vt") + version) != "");

      // The same profile again: nothing at all.
      const size_t quiet = rig.vt->output().size();
      row->setProfile(boomProfile(300));
      CHECK(rig.settle(*row));
      REQUIRE(rig.sync());
      CHECK(received(rig.vt->output().substr(quiet)).empty());
    }
  }

  TEST_CASE("a late VT: the next profile waits until the queue has drained, then swaps in one piece") {
    UtWidgetNozzleStatusValueProfile* row = nullptr;
    TWidgetRig* self = nullptr;
    TWidgetRig rig([&](ObjectPool& pool) {
      (new UtObjStyleGuide(pool))->setup();
      row = &self->make<UtWidgetNozzleStatusValueProfile>(pool, "Home", "NozzleStatus", 480, 60, 15, 254, 2);
      row->addToParentById(widgetrig::kDataMask, 0, 100, kNoId);
      row->setBitCount(254);
      row->setValueRange(0, 1000);
      row->setProfile(boomProfile(500));
      row->refresh(true);
    });
    self = &rig;
    rig.waitOnVt();
    REQUIRE(row != nullptr);
    CHECK(rig.syncedDiff() == "");
    UtWidgetCustomValueProfileSwap& swap = row->getProfile();

    REQUIRE(rig.vt->command("delay 60"));
    row->setProfile(boomProfile(800));
    CHECK(row->refresh(true));  // handed on; the VT answers each command late
    UtWidgetCustomValueProfile& first = swap.shownProfile();
    CHECK(first.getProfile() == boomProfile(800));
    // The next profile: the commands of the one before still wait, so nothing is drawn or swapped.
    row->setProfile(boomProfile(200));
    CHECK_FALSE(row->refresh(true));
    CHECK(&swap.shownProfile() == &first);
    CHECK(swap.getPendingProfile() == boomProfile(200));
    CHECK(swap.hiddenProfile().getProfile() != boomProfile(200));
    // Once the VT has caught up the swap follows.
    CHECK(rig.runUntil([&] { return row->refresh(true); }, 30000));
    CHECK(&swap.shownProfile() != &first);
    CHECK(swap.shownProfile().getProfile() == boomProfile(200));
    REQUIRE(rig.vt->command("delay 0"));
    CHECK(rig.syncedDiff() == "");
  }
}
