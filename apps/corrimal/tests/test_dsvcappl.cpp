// The application's data-store items: the start check, the version steps and the display formats.
#include <doctest/doctest.h>

#include "apps/corrimal/process/dsvcappl.h"
#include "base/src/datastore/datastore.h"
#include "base/src/datastore/dsvctrl.h"

#include <cstring>
#include <vector>

TEST_SUITE("app") {

TEST_CASE("the start check keeps stored values in range and replaces the others and forces every default") {
  REQUIRE(datastoreInitEx(2) == DS_OK);
  // Items whose range the item table leaves open: the check's own range decides.
  datastoreSetUint8(26, 12);
  datastoreSetUint16(22, 5);
  datastoreSetUint16(35, 9);
  datastoreSetUint16(36, 10);
  datastoreSetUint16(30, 25000);
  processInitDataStoreLimits(false);
  CHECK(datastoreGetUint8(26) == 7);
  CHECK(datastoreGetUint16(22) == 0);
  CHECK(datastoreGetUint16(35) == 9);  // in range: kept
  CHECK(datastoreGetUint16(36) == 8);
  CHECK(datastoreGetUint16(30) == 25000);
  CHECK(datastoreGetUint16(97) == 9090);
  CHECK(datastoreGetUint16(120) == 1);  // written at every start

  // The first start: in-range values do not count.
  processInitDataStoreLimits(true);
  CHECK(datastoreGetUint16(30) == 6000);
  CHECK(datastoreGetUint16(35) == 1);
}

namespace {

// A stored data store cut short after item 26, with the operator's loss delay (item 25) in it.
std::vector<uint8_t> g_cutStore;

uint32_t readCutStore(uint32_t, uint32_t, uint16_t offset, uint16_t size, void* buffer) {
  if (size_t(offset) + size > g_cutStore.size()) return 0;
  std::memcpy(buffer, g_cutStore.data() + offset, size);
  return 1;
}

uint32_t writeNowhere(uint32_t, uint32_t, uint16_t, uint16_t, void*) { return 1; }

}  // namespace

TEST_CASE("the start check writes the default of an item the data store could not take from its file") {
  g_cutStore.assign(372, 0);
  const uint32_t marker = DATASTORE_INIT_VALUE;
  const uint16_t lossDelay = 77;
  std::memcpy(g_cutStore.data(), &marker, 4);
  std::memcpy(g_cutStore.data() + 369, &lossDelay, 2);
  REQUIRE(datastoreInitEx(2) == DS_OK);
  REQUIRE(datastoreRegisterMemory(1, readCutStore, writeNowhere, 0));
  REQUIRE(datastoreNvmemInit() == DS_OK);
  processInitDataStoreLimits(false);
  CHECK(datastoreGetUint16(25) == 77);  // taken from the file
  // Beyond the end: zero (clamped to the item's limit) would be in the check's range.
  CHECK(datastoreGetBool(38) == 1);
  CHECK(datastoreGetUint16(30) == 6000);
  CHECK(datastoreGetUint16(80) == 1);
}

TEST_CASE("the version steps run from the stored version upward") {
  REQUIRE(datastoreInitEx(2) == DS_OK);
  struct Case {
    uint16_t previous;
    bool initAll;
    bool item98;
    bool gainsKept;    // item 80 keeps 50
    bool flagsReset;   // items 86..88 false
  };
  const Case cases[] = {
      {0, true, true, false, true},
      {7, false, true, true, true},
      {9, false, false, true, false},  // only item 88 of the three
      {10, false, false, true, false},
  };
  for (const Case& c : cases) {
    CAPTURE(c.previous);
    datastoreSetUint16(80, 50);
    datastoreSetUint16(59, 20);
    datastoreSetBool(98, true);
    for (uint32_t item : {86u, 87u, 88u}) datastoreSetBool(item, true);
    CHECK(dsvcapplSetDefaultValues(c.previous) == c.initAll);
    CHECK(static_cast<bool>(datastoreGetBool(98)) == c.item98);
    CHECK((datastoreGetUint16(80) == 50) == c.gainsKept);
    CHECK((datastoreGetUint16(59) == 20) == (c.previous > 2));
    CHECK(static_cast<bool>(datastoreGetBool(86)) == !c.flagsReset);
    CHECK(static_cast<bool>(datastoreGetBool(88)) == (c.previous > 9));
  }
}

TEST_CASE("the display formats by unit system: metric 0 and imperial 1 and US 2") {
  REQUIRE(datastoreInitEx(2) == DS_OK);
  REQUIRE(processInitValueFormats());
  struct Case {
    uint16_t format;
    uint32_t units;
    int32_t stored;
    int32_t shown;
  };
  const Case cases[] = {
      {kFormatHighPressureAlarm, 0, 6000, 60},  // bar x 10
      {kFormatHighPressureAlarm, 2, 6000, 870},  // psi with one decimal in both psi systems
      {kFormatHighPressureAlarm, 1, 6000, 870},
      {kFormatJumpPoint, 2, 350, 508},  // 0.35 bar: 5.08 psi, not 5
      {kFormatJumpPoint, 1, 350, 508},
      {kFormatBoomPressure, 0, 94, 94},
      {kFormatBoomPressure, 2, 94, 136},
      {kFormatSpeed, 0, 2777, 1000},  // mm/s to km/h x 100
  };
  for (const Case& c : cases) {
    CAPTURE(c.format);
    CAPTURE(c.units);
    REQUIRE(dsvctrlSetUnitSystem(c.units));
    CHECK(dsvctrlToDisplay(c.format, c.stored) == c.shown);
  }
  REQUIRE(dsvctrlSetUnitSystem(0));
}

}  // TEST_SUITE
