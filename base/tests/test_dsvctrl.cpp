// Data-store version control and display values per unit system.
#include "base/src/datastore/dsvctrl.h"

#include "base/src/datastore/datastore.h"

#include <doctest/doctest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> g_bytes;

uint32_t memRead(uint32_t, uint32_t, uint16_t offset, uint16_t size, void* buffer) {
  if (size_t(offset) + size > g_bytes.size()) return 0;
  std::memcpy(buffer, g_bytes.data() + offset, size);
  return 1;
}

uint32_t memWrite(uint32_t, uint32_t, uint16_t offset, uint16_t size, void* buffer) {
  if (g_bytes.size() < size_t(offset) + size) g_bytes.resize(size_t(offset) + size);
  std::memcpy(g_bytes.data() + offset, buffer, size);
  return 1;
}

std::vector<uint16_t> g_versions;
bool recordVersion(uint16_t previous) {
  g_versions.push_back(previous);
  return previous == 0;
}

// A loaded store whose memory holds a valid marker, the given version items and OEM text.
void loadStore(uint16_t version, uint16_t second, const char* oem) {
  g_bytes.assign(528, 0);
  const uint32_t marker = DATASTORE_INIT_VALUE;
  std::memcpy(g_bytes.data(), &marker, 4);
  std::memcpy(g_bytes.data() + 4, oem, std::strlen(oem));
  std::memcpy(g_bytes.data() + 29, &version, 2);
  std::memcpy(g_bytes.data() + 31, &second, 2);
  REQUIRE(datastoreInitEx(2) == DS_OK);
  REQUIRE(datastoreRegisterMemory(1, memRead, memWrite, 0));
  REQUIRE(datastoreNvmemInit() == DS_OK);
  g_versions.clear();
  dsvctrlSetApplDefaultsHook(recordVersion);
}

}  // namespace

TEST_SUITE("base") {

TEST_CASE("version control: when the application defaults are written") {
  struct Case {
    const char* what;
    uint16_t version, second;
    const char* oem;
    bool changed;
    int previous;  // -1: the application is not asked
  } cases[] = {
      {"current version and OEM", 10, 1, DSVCTRL_OEM_FOLDER, false, -1},
      {"older version", 7, 1, DSVCTRL_OEM_FOLDER, true, 7},
      {"second number above 10", 7, 11, DSVCTRL_OEM_FOLDER, true, 0},
      {"another OEM folder", 10, 1, "oem/Other/Corrimal", true, 0},
  };
  for (const Case& c : cases) {
    CAPTURE(c.what);
    loadStore(c.version, c.second, c.oem);
    CHECK(dsvctrlCheckVersion() == c.changed);
    if (c.previous < 0) CHECK(g_versions.empty());
    else CHECK(g_versions == std::vector<uint16_t>{uint16_t(c.previous)});
    CHECK(datastoreIsRunningForTheVeryFirstTime() == (c.previous == 0));
    dsvctrlSetOemDefaults();
    CHECK(datastoreGetUint16(2) == (c.changed ? 10 : c.version));
    CHECK_FALSE(dsvctrlIsVersionChanged());
  }
}

TEST_CASE("version control: a first start initialises everything and writes the identity once") {
  g_bytes.clear();  // an empty memory
  REQUIRE(datastoreInitEx(2) == DS_OK);
  REQUIRE(datastoreRegisterMemory(1, memRead, memWrite, 0));
  CHECK(datastoreNvmemInit() == DS_FRESH_VALUES);
  g_versions.clear();
  dsvctrlSetApplDefaultsHook(recordVersion);
  CHECK(dsvctrlCheckVersion());
  CHECK(g_versions == std::vector<uint16_t>{0});
  CHECK(datastoreIsRunningForTheVeryFirstTime());
  CHECK(g_bytes.size() == 528);  // every stored item was saved
  dsvctrlSetOemDefaults();
  uint8_t oem[25] = {};
  REQUIRE(datastoreGetData(1, oem) == DS_OK);
  CHECK(std::string(reinterpret_cast<char*>(oem)) == DSVCTRL_OEM_FOLDER);
  CHECK(datastoreGetUint16(2) == 10);
  CHECK(datastoreGetUint16(3) == 1);
  datastoreSetUint16(2, 3);
  dsvctrlSetOemDefaults();  // only once
  CHECK(datastoreGetUint16(2) == 3);
  dsvctrlSetApplDefaultsHook(nullptr);
}

TEST_CASE("display values: conversion per unit system") {
  loadStore(10, 1, DSVCTRL_OEM_FOLDER);
  REQUIRE(dsvctrlInitTable(20));
  // Speed stored in mm/s, shown in km/h or mph with two decimals.
  CHECK(dsvctrlDefine(0, 89, 39, 1, 37, 100, 41, 100, 41, 100));
  // Pressure stored in bar x 1000, shown in bar x 100, psi, psi x 100.
  CHECK(dsvctrlDefine(15, 123, 127, 1000, 127, 100, 128, 1, 128, 100));
  CHECK_FALSE(dsvctrlDefine(3, 89, 39, 1, 37, 100, 14, 1, 41, 100));  // mixed categories
  CHECK_FALSE(dsvctrlDefine(20, 89, 39, 1, 37, 100, 41, 100, 41, 100));  // outside the table

  REQUIRE(datastoreSetSint32(89, 2778) == DS_OK);  // 2.778 m/s
  REQUIRE(datastoreSetUint16(123, 10000) == DS_OK);  // 10 bar
  struct Case {
    uint32_t system;
    int32_t speed;
    const char* speedUnit;
    int32_t pressure;
    const char* pressureUnit;
    uint16_t decimals;
  } cases[] = {
      {0, 1000, "kmh", 1000, "bar", 2},
      {1, 621, "mph", 145, "psi", 0},
      {2, 621, "mph", 14504, "psi", 2},
  };
  for (const Case& c : cases) {
    CAPTURE(c.system);
    REQUIRE(dsvctrlSetUnitSystem(c.system));
    CHECK(dsvctrlGetValue(0) == c.speed);
    CHECK(std::string(dsvctrlGetUnitString(0)) == c.speedUnit);
    CHECK(dsvctrlGetValue(15) == c.pressure);
    CHECK(std::string(dsvctrlGetUnitString(15)) == c.pressureUnit);
    CHECK(dsvctrlGetDecimals(15) == c.decimals);
  }
  CHECK_FALSE(dsvctrlSetUnitSystem(3));
  CHECK(dsvctrlGetUnitSystem() == 2);

  REQUIRE(dsvctrlSetUnitSystem(0));
  CHECK(dsvctrlFromDisplay(0, 1000) == 2778);
  CHECK(dsvctrlToDisplay(15, 5000) == 500);
  CHECK(dsvctrlStoreFromDisplay(15, 1234) == DS_OK);  // 12.34 bar
  CHECK(datastoreGetUint16(123) == 12340);
  CHECK(dsvctrlStoreFromDisplay(15, 100) == DS_BELOW_MINIMUM);  // 1 bar is below 5000
  CHECK(dsvctrlGetDisplayMin(15) == 500);
  CHECK(dsvctrlGetDisplayMax(15) == 3000);
  // The exact inverse: the stored value whose display form is the one asked for.
  const int32_t exact = dsvctrlFromDisplayExact(0, 1001);
  CHECK(dsvctrlToDisplay(0, exact) == 1001);

  // Unknown and undefined entries answer 0 and the empty text.
  for (uint16_t entry : {uint16_t(3), uint16_t(20), uint16_t(999)}) {
    CAPTURE(entry);
    CHECK(dsvctrlGetValue(entry) == 0);
    CHECK(dsvctrlToDisplay(entry, 5) == 0);
    CHECK(dsvctrlFromDisplayExact(entry, 5) == 0);
    CHECK(std::string(dsvctrlGetUnitString(entry)).empty());
    CHECK(dsvctrlGetDisplayMax(entry) == 0);
  }
  CHECK(dsvctrlStoreFromDisplay(3, 5) == DS_INVALID_ITEM);
}

}  // TEST_SUITE
