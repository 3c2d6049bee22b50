// Data store: limits, result codes and events, saving, loading and the conversions of the item table.
#include "base/src/datastore/datastore.h"

#include "base/src/serial/comport.h"
#include "base/src/serial/comselect.h"
#include "sw_drv/RTkernel/linux/src/rtkernel.h"
#include "eventRecorder.h"

#include <doctest/doctest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <vector>

namespace {

// A memory of a given length whose reads beyond its end fail, and whose writes can be made to fail.
struct FakeMemory {
  std::vector<uint8_t> bytes;
  size_t length = 528;
  uint32_t failItem = 0xFFFFFFFF;
  std::vector<uint32_t> written;
};
FakeMemory g_memory;

uint32_t fakeRead(uint32_t, uint32_t, uint16_t offset, uint16_t size, void* buffer) {
  if (size_t(offset) + size > g_memory.length || size_t(offset) + size > g_memory.bytes.size()) return 0;
  std::memcpy(buffer, g_memory.bytes.data() + offset, size);
  return 1;
}

uint32_t fakeWrite(uint32_t, uint32_t item, uint16_t offset, uint16_t size, void* buffer) {
  if (item == g_memory.failItem) return 0;
  if (g_memory.bytes.size() < size_t(offset) + size) g_memory.bytes.resize(size_t(offset) + size);
  std::memcpy(g_memory.bytes.data() + offset, buffer, size);
  g_memory.written.push_back(item);
  return 1;
}

void put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) { std::memcpy(bytes.data() + at, &value, 4); }
void put16(std::vector<uint8_t>& bytes, size_t at, uint16_t value) { std::memcpy(bytes.data() + at, &value, 2); }

// A store on a fake memory holding the given bytes (a valid store by default).
void startStore(std::vector<uint8_t> bytes = {}) {
  g_memory = FakeMemory{};
  if (bytes.empty()) {
    bytes.assign(528, 0);
    put32(bytes, 0, DATASTORE_INIT_VALUE);
  }
  g_memory.bytes = bytes;
  REQUIRE(datastoreInitEx(2) == DS_OK);
  REQUIRE(datastoreRegisterMemory(1, fakeRead, fakeWrite, 0));
}

std::vector<uint32_t> dirtyItems() {
  std::vector<uint32_t> items;
  for (uint32_t i = 0; i < DATASTORE_ITEM_COUNT; ++i)
    if (datastoreIsDirty(i)) items.push_back(i);
  return items;
}

}  // namespace

TEST_SUITE("base") {

TEST_CASE("data store: layout of the stored items") {
  startStore();
  struct { uint32_t item; uint16_t offset; uint32_t size; } layout[] = {
      {0, 0, 4}, {1, 4, 25}, {2, 29, 2}, {3, 31, 2}, {4, 33, 16}, {11, 97, 80}, {12, 177, 48},
      {14, 273, 12}, {21, 357, 2}, {23, 361, 4}, {26, 371, 1}, {27, 372, 4}, {45, 422, 2}, {88, 524, 4}};
  for (const auto& l : layout) {
    CAPTURE(l.item);
    CHECK(datastoreGetOffset(l.item) == l.offset);
    CHECK(datastoreGetSize(l.item) == l.size);
  }
  CHECK(datastoreMemoryUsed(1) == 528);
  CHECK(datastoreMemoryUsed(0) == 0);
  CHECK(datastoreMemoryUsedTotal() == 528);
  CHECK(datastoreItemSize(164) == 0);
}

TEST_CASE("data store: limit results and change events") {
  startStore();
  REQUIRE(datastoreNvmemInit() == DS_OK);
  EventRecorder recorder;
  recorder.drain();
  REQUIRE(datastoreSetUint16(30, 5000) == DS_OK);
  datastoreSave(false);
  recorder.drain();

  struct Case {
    const char* what;
    uint32_t item;
    int64_t value;
    uint32_t result;
    int64_t stored;      // the item's value afterwards
    uint32_t event;      // 0: none expected
    bool dirty;
  } cases[] = {
      {"above the maximum", 30, 30000, DS_ABOVE_MAXIMUM, 5000, 55, false},
      {"below the minimum", 30, 3000, DS_BELOW_MINIMUM, 5000, 55, false},
      {"in range", 30, 6000, DS_OK, 6000, 55, true},
      {"unchanged value", 30, 6000, DS_OK, 6000, 55, false},
      {"signed minimum", 114, -32768, DS_BELOW_MINIMUM, 0, 0, false},
      {"signed in range", 114, -32000, DS_OK, -32000, 0, false},
      {"unsigned 32-bit maximum", 139, 4000000001LL, DS_ABOVE_MAXIMUM, 0, 0, false},
      {"boolean takes any word", 27, 7, DS_OK, 1, 0, true},  // kept as 7, true to every reader
      {"volatile with event", 122, 0, DS_BELOW_MINIMUM, 1, 33, false},  // loaded 0, clamped to 1
      {"volatile in range", 122, 500, DS_OK, 500, 33, false},
  };
  for (const Case& c : cases) {
    CAPTURE(c.what);
    datastoreSave(false);
    uint8_t buffer[4] = {};
    const uint32_t type = datastoreGetType(c.item);
    if (type == DS_UINT16) { const uint16_t v = uint16_t(c.value); std::memcpy(buffer, &v, 2); }
    else if (type == DS_SINT16) { const int16_t v = int16_t(c.value); std::memcpy(buffer, &v, 2); }
    else { const uint32_t v = uint32_t(c.value); std::memcpy(buffer, &v, 4); }
    CHECK(datastoreSetData(c.item, buffer) == c.result);
    CHECK(datastoreGetAsInt(c.item) == int32_t(c.stored));
    CHECK(datastoreIsDirty(c.item) == c.dirty);
    const auto events = recorder.drain();
    CHECK(events.size() == (c.event ? 1u : 0u));
    if (c.event) CHECK(events.front() == EventRecorder::Event{c.event, c.item});
  }

  // A refused value comes back as the broken limit.
  uint16_t tooHigh = 30000;
  CHECK(datastoreSetData(30, &tooHigh) == DS_ABOVE_MAXIMUM);
  CHECK(tooHigh == 25000);

  // Refusals that change nothing and post nothing.
  CHECK(datastoreSetUint8(30, 1) == DS_WRONG_TYPE);
  CHECK(datastoreSetUint16(200, 1) == DS_INVALID_ITEM);
  uint8_t block[48] = {};
  CHECK(datastoreSetData(12, block) == DS_NOT_AVAILABLE);
  CHECK(datastoreGetData(12, block) == DS_NOT_AVAILABLE);
  recorder.drain();  // the one refusal above the maximum
  CHECK(datastoreSetUint8(30, 1) == DS_WRONG_TYPE);
  CHECK(recorder.drain().empty());
  CHECK(datastoreGetType(200) == DS_TYPE_UNKNOWN_ITEM);
  CHECK(datastoreGetUint16(200) == 0);
  CHECK(datastoreGetUint8(30) == 0);
}

// Whether another thread can enter the critical section now (it waits at most 10 s).
bool criticalSectionFree() {
  auto other = std::async(std::launch::async, [] {
    rtkEnterCritical();
    rtkLeaveCritical();
  });
  return other.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
}

std::vector<bool> g_freeInHook;
void recordCriticalSection(uint32_t) { g_freeInHook.push_back(criticalSectionFree()); }

TEST_CASE("data store: a set runs its hooks and events outside the critical section") {
  startStore();
  REQUIRE(datastoreNvmemInit() == DS_OK);
  g_freeInHook.clear();
  datastoreSetChangeHook(recordCriticalSection);  // called once per item right away
  g_freeInHook.clear();
  CHECK(datastoreSetUint16(30, 5000) == DS_OK);
  CHECK(datastoreSetUint16(30, 1) == DS_BELOW_MINIMUM);  // refused sets call the hooks too
  datastoreSetChangeHook(nullptr);
  CHECK(g_freeInHook == std::vector<bool>{true, true});
}

TEST_CASE("data store: typed checks conversions toggles and increments") {
  startStore();
  REQUIRE(datastoreNvmemInit() == DS_OK);
  CHECK(datastoreSetBool(27, 5) == DS_OK);
  CHECK(datastoreCheckBool(27, 0, false) == 1);      // any word but 0 is true: kept
  CHECK(datastoreCheckBool(27, 0, true) == DS_OK);   // forced: the default is written
  CHECK(datastoreGetBool(27) == 0);
  CHECK(datastoreCheckUint16(25, 10, 20, 15, false) == DS_OK);
  CHECK(datastoreGetUint16(25) == 15);
  CHECK(datastoreCheckUint16(25, 10, 20, 12, false) == 15);

  CHECK(datastoreSetFromInt(114, -123) == DS_OK);
  CHECK(datastoreGetSint16(114) == -123);
  CHECK(datastoreGetAsFloat(114) == doctest::Approx(-123.0f));
  CHECK(datastoreSetFromFloat(25, 12.9f) == DS_OK);
  CHECK(datastoreGetUint16(25) == 12);
  CHECK(datastoreSetFromFloat(114, -7.9f) == DS_OK);
  CHECK(datastoreGetSint16(114) == -7);
  CHECK(datastoreSetFromInt(1, 5) == DS_OK);  // a block item is not set
  CHECK(datastoreGetAsInt(1) == 0);

  CHECK(datastoreToggle(38) == DS_OK);
  CHECK(datastoreGetBool(38) == 1);
  CHECK(datastoreToggle(38) == DS_OK);
  CHECK(datastoreGetBool(38) == 0);
  // Item 45 runs from 0 to 4: incrementing cycles 0, 1, 2, 3 and back to 0.
  std::vector<uint16_t> seen;
  for (int i = 0; i < 5; ++i) {
    datastoreIncrement(45);
    seen.push_back(datastoreGetUint16(45));
  }
  CHECK(seen == std::vector<uint16_t>{1, 2, 3, 0, 1});
  CHECK(datastoreClear(45) == DS_OK);
  CHECK(datastoreGetUint16(45) == 0);
  CHECK(datastoreGetDisplayValue(25) == doctest::Approx(12.0f));
  bool differs = false;
  CHECK(datastoreCompareDisplayValue(25, 11.0f, 0.5f, &differs) == doctest::Approx(12.0f));
  CHECK(differs);
}

TEST_CASE("data store: a failed save keeps its items dirty for the next save") {
  startStore();
  REQUIRE(datastoreNvmemInit() == DS_OK);
  REQUIRE(datastoreMarkMemory(1, 1));
  g_memory.failItem = 40;
  g_memory.written.clear();
  CHECK(datastoreSave(true) == 1);
  CHECK(g_memory.written.size() == 40);  // items 0 to 39
  std::vector<uint32_t> expected;
  for (uint32_t i = 40; i <= 88; ++i) expected.push_back(i);
  CHECK(dirtyItems() == expected);
  uint32_t low = 0, high = 0;
  datastoreGetDirtyRange(&low, &high);
  CHECK(low == 40);
  CHECK(high == 88);

  // Without stopping: everything but the failing item is written; that one is tried again.
  g_memory.written.clear();
  CHECK(datastoreSave(false) == 1);
  CHECK(g_memory.written.size() == 48);
  CHECK(dirtyItems() == std::vector<uint32_t>{40});
  g_memory.failItem = 0xFFFFFFFF;
  g_memory.written.clear();
  CHECK(datastoreSave(true) == 0);
  CHECK(g_memory.written == std::vector<uint32_t>{40});
  CHECK(dirtyItems().empty());
  datastoreGetDirtyRange(&low, &high);
  CHECK(low > high);
}

TEST_CASE("data store: a memory without the marker is replaced by fresh values") {
  std::vector<uint8_t> bytes(528, 0x5A);
  startStore(bytes);
  CHECK(datastoreNvmemInit() == DS_FRESH_VALUES);
  CHECK(datastoreIsRunningForTheVeryFirstTime());
  uint32_t marker = 0;
  std::memcpy(&marker, g_memory.bytes.data(), 4);
  CHECK(marker == 0x5A5A5A5A);  // item 0 is written by the first update step only
  CHECK(g_memory.bytes[4] == 0);  // fresh values went out for the other items
  datastoreUpdate();
  std::memcpy(&marker, g_memory.bytes.data(), 4);
  CHECK(marker == DATASTORE_INIT_VALUE);
  CHECK(datastoreGetUint32(0) == DATASTORE_INIT_VALUE);
  datastoreUpdate();

  datastoreSetRunningForTheVeryFirstTimeTrue();
  std::memcpy(&marker, g_memory.bytes.data(), 4);
  CHECK(marker == DATASTORE_FIRST_START_VALUE);
  CHECK(datastoreGetUint32(0) == DATASTORE_INIT_VALUE);  // the buffer keeps the marker

  startStore(bytes);
  g_memory.failItem = 5;
  CHECK(datastoreNvmemInit() == DS_FRESH_WRITE_FAILED);
}

TEST_CASE("data store: every stored boolean reads back as set through a restart - any word but 0 true") {
  const uint32_t booleans[] = {27, 37, 38, 39, 40, 43, 44, 56, 77, 78, 79, 83, 85, 86, 87, 88};
  const uint32_t words[] = {2, 0xFFFFFFFF, 0x100, 0x80000000, 1, 0};
  const auto wordOf = [&](size_t i) { return words[i % (sizeof words / sizeof words[0])]; };
  startStore();
  // A valid store with a few ordinary settings, so that the marker-less load below has them to judge.
  REQUIRE(datastoreNvmemInit() == DS_OK);
  REQUIRE(datastoreSetUint16(30, 6000) == DS_OK);
  REQUIRE(datastoreSetUint16(31, 10) == DS_OK);
  for (size_t i = 0; i < sizeof booleans / sizeof booleans[0]; ++i)
    REQUIRE(datastoreSetBool(booleans[i], wordOf(i)) == DS_OK);
  REQUIRE(datastoreSave(false) == 0);
  std::vector<uint8_t> saved = g_memory.bytes;
  std::vector<uint8_t> withoutMarker = saved;
  put32(withoutMarker, 0, DATASTORE_INIT_VALUE ^ 0x10);  // the marker alone hit

  for (const std::vector<uint8_t>& bytes : {saved, withoutMarker}) {
    CAPTURE(bytes[0]);
    startStore(bytes);
    CHECK(datastoreNvmemInit() == DS_OK);
    for (size_t i = 0; i < sizeof booleans / sizeof booleans[0]; ++i) {
      const uint32_t item = booleans[i];
      CAPTURE(item);
      CHECK_FALSE(datastoreNeedsDefault(item));
      uint32_t word = 0;
      REQUIRE(datastoreGetData(item, &word) == DS_OK);
      CHECK(word == wordOf(i));  // the word itself, saved again as it is
      const uint32_t truth = wordOf(i) != 0 ? 1 : 0;
      CHECK(datastoreGetBool(item) == truth);
      CHECK(datastoreGetAsInt(item) == int32_t(truth));
      // The application's start check keeps it.
      CHECK(datastoreCheckBool(item, 1 - truth, false) == truth);
      REQUIRE(datastoreGetData(item, &word) == DS_OK);
      CHECK(word == wordOf(i));
    }
    CHECK(datastoreGetUint16(30) == 6000);
    // Nothing refused in an intact store (one without its marker is written again whole).
    if (bytes[0] == saved[0]) CHECK(dirtyItems().empty());
  }
}

TEST_CASE("data store: a short memory never lends another item's bytes") {
  std::vector<uint8_t> bytes(528, 0);
  put32(bytes, 0, DATASTORE_INIT_VALUE);
  put16(bytes, 29, 10);    // item 2
  put16(bytes, 369, 77);   // item 25
  put16(bytes, 376, 88);   // item 28, beyond the end below
  startStore(bytes);
  g_memory.length = 372;   // ends after item 26
  CHECK(datastoreNvmemInit() == DS_OK);
  CHECK(datastoreGetUint16(2) == 10);
  CHECK(datastoreGetUint16(25) == 77);
  CHECK(datastoreGetUint16(28) == 0);   // not read: keeps its zero-filled buffer
  CHECK(datastoreGetUint16(30) == 4000);  // zero clamped to the minimum
  CHECK_FALSE(datastoreNeedsDefault(25));
  CHECK(datastoreNeedsDefault(28));
  CHECK_FALSE(datastoreNeedsDefault(89));  // volatile
  // A damaged memory is written again whole.
  const std::vector<uint32_t> dirty = dirtyItems();
  CHECK(dirty.size() == 89);
  CHECK(dirty.back() == 88);
  // Saving completes the memory.
  CHECK(datastoreSave(false) == 0);
  uint16_t item30 = 0;
  std::memcpy(&item30, g_memory.bytes.data() + 380, 2);
  CHECK(item30 == 4000);
}

TEST_CASE("data store: the debug dump prints through the service port") {
  startStore();
  REQUIRE(datastoreNvmemInit() == DS_OK);
  uint8_t oem[25] = {'o', 'e', 'm'};
  REQUIRE(datastoreSetData(1, oem) == DS_OK);
  REQUIRE(datastoreSetUint16(25, 123) == DS_OK);
  static std::string printed;
  printed.clear();
  struct Capture {
    static bool driver(ComDriverRequest* request, uint32_t) {
      if (request->command == COM_WRITE_BLOCK) {
        const auto* block = reinterpret_cast<const ComWriteBlock*>(request->argument);
        printed.append(reinterpret_cast<const char*>(block->data), block->length);
        return true;
      }
      if (request->command == COM_CAPABILITIES) {
        *reinterpret_cast<ComDriverCaps*>(request->argument) = ComDriverCaps{0, nullptr, nullptr};
        return true;
      }
      if (request->command == COM_TX_PENDING) request->argument = 0;
      return true;
    }
  };
  REQUIRE(comportInit());
  ComPortHandler rx, tx;
  REQUIRE(comportOpen(0, Capture::driver, 100, 100, &rx, &tx, 0));
  comselectResetForTest();  // not left in the protocol by an earlier case: that silences the print
  comselectSetPort(0);
  datastoreDebugDump();
  CHECK(printed.rfind("datastoreDebugDump\n\r", 0) == 0);
  std::string item1 = "    1  Other type  0x6F 0x65 0x6D";
  for (int i = 0; i < 22; ++i) item1 += " 0x00";
  CHECK(printed.find(item1 + "\n\r") != std::string::npos);
  CHECK(printed.find("   25  UINT16      123\n\r") != std::string::npos);
  CHECK(printed.find("   27  BOOL        0\n\r") != std::string::npos);
  CHECK(printed.find("  114  SINT16      0\n\r") != std::string::npos);
}

}  // TEST_SUITE
