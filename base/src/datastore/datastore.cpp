// Data store: item buffers, limit checks, get and set, saving and loading through the memories.
#include "base/src/datastore/datastore.h"

#include "base/src/datastore/datastoreFindings.h"
#include "base/src/debuglog/cdebug.h"
#include "base/src/serial/comselect.h"
#include "base/src/events/eventQueue.h"
#include "sw_drv/RTkernel/linux/src/rtkernel.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <new>

namespace {

struct Memory {
  DatastoreMemoryFunction read = nullptr;
  DatastoreMemoryFunction write = nullptr;
  uint32_t context = 0;
  DatastoreMemorySizeQuery sizeQuery = nullptr;
  DatastoreFailedWrites failedWrites = nullptr;
  DatastoreMemoryFoundLength foundLength = nullptr;
  DatastoreMemoryDamaged damaged = nullptr;
  uint16_t used = 0;
};

struct Store {
  std::unique_ptr<uint8_t[]> buffers[DATASTORE_ITEM_COUNT];
  uint16_t sizes[DATASTORE_ITEM_COUNT] = {};
  bool dirty[DATASTORE_ITEM_COUNT] = {};
  bool needsDefault[DATASTORE_ITEM_COUNT] = {};
  uint32_t refreshTime[DATASTORE_ITEM_COUNT] = {};
  uint16_t offsets[DATASTORE_ITEM_COUNT] = {};
  uint32_t dirtyLow = DATASTORE_ITEM_COUNT;
  uint32_t dirtyHigh = 0;
  std::unique_ptr<uint8_t[]> scratch;
  uint32_t scratchSize = 0;
  Memory memories[2];
  uint8_t eventPriority = 2;
  bool firstStart = false;
  bool firstUpdate = true;
  DatastoreGlobalChangeHook globalChangeHook = nullptr;
};

Store g;

const DatastoreItemDef& def(uint32_t item) { return datastoreItemTable[item]; }

struct Critical {
  Critical() { rtkEnterCritical(); }
  ~Critical() { rtkLeaveCritical(); }
  Critical(const Critical&) = delete;
  Critical& operator=(const Critical&) = delete;
};

uint32_t sizeFromType(uint32_t type) {
  switch (type) {
    case DS_BOOL: case DS_UINT32: case DS_SINT32: case DS_FLOAT32: return 4;
    case DS_UCHAR: case DS_SINT8: case DS_UINT8: return 1;
    case DS_SINT16: case DS_UINT16: return 2;
    default: return 0;
  }
}

uint32_t tableSize(uint32_t item) {
  const DatastoreItemDef& d = def(item);
  if (d.sizeHook) return d.sizeHook(d.hookContext) & 0xFFFFu;
  return sizeFromType(d.type);
}

bool isStored(uint32_t item) {
  const DatastoreItemDef& d = def(item);
  return d.volatileItem == 0 && g.sizes[item] != 0 && d.memory <= 1;
}

void markDirty(uint32_t item) {
  g.dirty[item] = true;
  if (item < g.dirtyLow) g.dirtyLow = item;
  if (item > g.dirtyHigh) g.dirtyHigh = item;
}

bool isNumeric(uint32_t type) { return type >= DS_BOOL && type <= DS_FLOAT32; }

// Integer limit of a type: truncation to unsigned or signed, then cut to the type's width.
int64_t integerLimit(float limit, uint32_t type) {
  const double l = double(limit);
  switch (type) {
    case DS_UCHAR: case DS_UINT8: return int64_t(uint8_t(int64_t(l)));
    case DS_UINT16: return int64_t(uint16_t(int64_t(l)));
    case DS_UINT32: return int64_t(uint32_t(int64_t(l)));
    case DS_SINT8: return int64_t(int8_t(int32_t(int64_t(l))));
    case DS_SINT16: return int64_t(int16_t(int32_t(int64_t(l))));
    case DS_SINT32: return int64_t(int32_t(int64_t(l)));
    default: return 0;
  }
}

int64_t readInteger(const void* buffer, uint32_t type) {
  switch (type) {
    case DS_UCHAR: case DS_UINT8: { uint8_t v; std::memcpy(&v, buffer, 1); return v; }
    case DS_SINT8: { int8_t v; std::memcpy(&v, buffer, 1); return v; }
    case DS_UINT16: { uint16_t v; std::memcpy(&v, buffer, 2); return v; }
    case DS_SINT16: { int16_t v; std::memcpy(&v, buffer, 2); return v; }
    case DS_BOOL: case DS_UINT32: { uint32_t v; std::memcpy(&v, buffer, 4); return v; }
    case DS_SINT32: { int32_t v; std::memcpy(&v, buffer, 4); return v; }
    default: return 0;
  }
}

void writeInteger(void* buffer, uint32_t type, int64_t value) {
  switch (type) {
    case DS_UCHAR: case DS_UINT8: case DS_SINT8: { const uint8_t v = uint8_t(value); std::memcpy(buffer, &v, 1); break; }
    case DS_UINT16: case DS_SINT16: { const uint16_t v = uint16_t(value); std::memcpy(buffer, &v, 2); break; }
    case DS_BOOL: case DS_UINT32: case DS_SINT32: { const uint32_t v = uint32_t(value); std::memcpy(buffer, &v, 4); break; }
    default: break;
  }
}

// The limit check of set, get, load and refresh: clamps the value it is given.
uint32_t limitCheck(uint32_t item, void* value) {
  const DatastoreItemDef& d = def(item);
  if (d.minimum == 0.0f && d.maximum == 0.0f) return DS_OK;
  if (d.type < DS_UCHAR || d.type > DS_FLOAT32) return DS_OK;
  if (d.type == DS_FLOAT32) {
    float v;
    std::memcpy(&v, value, 4);
    if (v < d.minimum) {
      std::memcpy(value, &d.minimum, 4);
      return DS_BELOW_MINIMUM;
    }
    if (v > d.maximum && d.maximum > d.minimum) {
      std::memcpy(value, &d.maximum, 4);
      return DS_ABOVE_MAXIMUM;
    }
    return DS_OK;
  }
  const int64_t lo = integerLimit(d.minimum, d.type);
  const int64_t hi = integerLimit(d.maximum, d.type);
  const int64_t v = readInteger(value, d.type);
  if (v < lo) {
    writeInteger(value, d.type, lo);
    return DS_BELOW_MINIMUM;
  }
  if (v > hi && hi > lo) {
    writeInteger(value, d.type, hi);
    return DS_ABOVE_MAXIMUM;
  }
  return DS_OK;
}

void postEvent(uint32_t item) {
  const uint32_t event = def(item).event;
  if (event != 0) eventPost(g.eventPriority, event, item);
}

bool memoryTransfer(uint32_t item, uint16_t size, void* buffer, bool write) {
  if (item > DATASTORE_LAST_ITEM) return false;
  const DatastoreItemDef& d = def(item);
  if (d.memory > 1 || size != g.sizes[item]) return false;
  const Memory& m = g.memories[d.memory];
  const DatastoreMemoryFunction fn = write ? m.write : m.read;
  if (fn == nullptr) return false;
  return fn(m.context, item, g.offsets[item], size, buffer) != 0;
}

void refreshItem(uint32_t item) {
  const DatastoreItemDef& d = def(item);
  uint8_t* buffer = g.buffers[item].get();
  uint8_t* scratch = g.scratch.get();
  const uint32_t size = g.sizes[item];
  if (buffer == nullptr || scratch == nullptr) return;
  uint32_t force = 0;
  if (d.refreshHook) {
    std::memcpy(scratch, buffer, size);
    force = d.refreshHook(d.hookContext, scratch);
  } else if (d.readHook) {
    force = d.readHook(d.hookContext, scratch);
  } else {
    if (d.changeHookMode == 1 && d.changeHook) d.changeHook(item, buffer, size, d.type & 0xFFFFu);
    return;
  }
  bool apply = false;
  const bool differs = std::memcmp(scratch, buffer, size) != 0;
  if (d.type == DS_RAW) {
    apply = force != 0;
  } else if (d.type == DS_BLOCK) {
    apply = differs;
  } else if (differs) {
    uint8_t probe[4];
    std::memcpy(probe, scratch, size);
    if (limitCheck(item, probe) == DS_OK) {
      if (d.type == DS_BOOL || d.minChange == 0) {
        apply = true;
      } else if (d.type == DS_FLOAT32) {
        float a, b;
        std::memcpy(&a, scratch, 4);
        std::memcpy(&b, buffer, 4);
        apply = std::fabs(double(a) - double(b)) >= double(d.minChange);
      } else {
        const int64_t diff = readInteger(scratch, d.type) - readInteger(buffer, d.type);
        apply = (diff < 0 ? -diff : diff) >= int64_t(d.minChange);
      }
    }
  }
  if (apply) {
    if (isStored(item)) markDirty(item);
    postEvent(item);
    std::memcpy(buffer, scratch, size);
    if (d.changeHook) d.changeHook(item, buffer, size, d.type & 0xFFFFu);
  } else if (!differs && d.changeHookMode == 1 && d.changeHook) {
    d.changeHook(item, buffer, size, d.type & 0xFFFFu);
  }
}

void refreshPeriodic(bool untimed) {
  const uint32_t now = uint32_t(rtkGetTicks());
  for (uint32_t item = 1; item <= DATASTORE_LAST_ITEM; ++item) {
    const uint32_t period = def(item).refreshPeriod;
    if (period == 0) continue;
    if (untimed || now - g.refreshTime[item] >= period) {
      refreshItem(item);
      g.refreshTime[item] = now;
    }
  }
}

// Items whose write-behind failed after the memory had accepted them are saved again.
void takeBackFailedWrites() {
  for (uint32_t memory = 0; memory < 2; ++memory) {
    const Memory& m = g.memories[memory];
    if (m.failedWrites == nullptr) continue;
    uint32_t items[DATASTORE_ITEM_COUNT];
    uint16_t count;
    while ((count = m.failedWrites(m.context, items, DATASTORE_ITEM_COUNT)) > 0) {
      for (uint16_t i = 0; i < count; ++i) {
        if (items[i] <= DATASTORE_LAST_ITEM && isStored(items[i])) markDirty(items[i]);
      }
      if (count < DATASTORE_ITEM_COUNT) break;
    }
  }
}

template <typename T>
T typedGet(uint32_t item, uint32_t type) {
  if (item > DATASTORE_LAST_ITEM || def(item).type != type) return T{};
  uint8_t value[sizeof(T)] = {};
  if (datastoreGetData(item, value) != DS_OK) return T{};
  T result;
  std::memcpy(&result, value, sizeof(T));
  return result;
}

// The value of a numeric item's bytes: a boolean reads 1 for every word but 0, so that its
// readers, whatever they compare it with, take a stored word other than 1 as true.
int64_t numericValue(const void* bytes, uint32_t type) {
  const int64_t value = readInteger(bytes, type);
  return type == DS_BOOL ? int64_t(value != 0) : value;
}

template <typename T>
uint32_t typedSet(uint32_t item, uint32_t type, T value) {
  if (item > DATASTORE_LAST_ITEM) return DS_INVALID_ITEM;
  if (def(item).type != type) return DS_WRONG_TYPE;
  return datastoreSetData(item, &value);
}

template <typename T>
T typedCheck(uint32_t item, uint32_t type, T low, T high, T defaultValue, bool force) {
  const T value = typedGet<T>(item, type);
  if (!force && low <= value && value <= high) return value;
  return T(typedSet<T>(item, type, defaultValue));
}

}  // namespace

void datastoreLoadCallsChangeHook(uint32_t, void*) {}

uint32_t datastoreInit() {
  for (uint32_t item = 0; item < DATASTORE_ITEM_COUNT; ++item) {
    if (def(item).id != item) return DS_TABLE_INCONSISTENT;
  }
  g.dirtyLow = DATASTORE_ITEM_COUNT;
  g.dirtyHigh = 0;
  g.firstUpdate = true;
  uint32_t largest = 0;
  for (uint32_t item = 0; item < DATASTORE_ITEM_COUNT; ++item) {
    g.dirty[item] = false;
    g.needsDefault[item] = true;
    g.refreshTime[item] = 0;
    const uint32_t size = tableSize(item);
    g.sizes[item] = uint16_t(size);
    g.buffers[item].reset(size ? new (std::nothrow) uint8_t[size]() : nullptr);
    if (!g.buffers[item]) return DS_NO_MEMORY;
    if (size > largest) largest = size;
  }
  g.scratch.reset(new (std::nothrow) uint8_t[largest]());
  if (!g.scratch) return DS_NO_MEMORY;
  g.scratchSize = largest;
  g.memories[0].used = g.memories[1].used = 0;
  for (uint32_t item = 0; item < DATASTORE_ITEM_COUNT; ++item) {
    const DatastoreItemDef& d = def(item);
    if (d.volatileItem != 0 || g.sizes[item] == 0 || d.memory > 1) continue;
    g.offsets[item] = g.memories[d.memory].used;
    g.memories[d.memory].used = uint16_t(g.memories[d.memory].used + g.sizes[item]);
  }
  return DS_OK;
}

uint32_t datastoreInitEx(uint8_t eventPriority) {
  g.eventPriority = eventPriority;
  return datastoreInit();
}

bool datastoreRegisterMemory(uint32_t memory, DatastoreMemoryFunction read, DatastoreMemoryFunction write,
                             uint32_t context) {
  return datastoreRegisterMemoryChecked(memory, read, write, nullptr, context);
}

bool datastoreRegisterMemoryChecked(uint32_t memory, DatastoreMemoryFunction read, DatastoreMemoryFunction write,
                                    DatastoreMemorySizeQuery sizeQuery, uint32_t context) {
  if (memory > 1) return false;
  Memory& m = g.memories[memory];
  m.read = read;
  m.write = write;
  m.sizeQuery = sizeQuery;
  m.context = context;
  // A check belongs to the functions it was registered with.
  m.foundLength = nullptr;
  m.damaged = nullptr;
  return true;
}

bool datastoreRegisterFailedWrites(uint32_t memory, DatastoreFailedWrites failedWrites) {
  if (memory > 1) return false;
  g.memories[memory].failedWrites = failedWrites;
  return true;
}

bool datastoreRegisterMemoryCheck(uint32_t memory, DatastoreMemoryFoundLength foundLength,
                                  DatastoreMemoryDamaged damaged) {
  if (memory > 1) return false;
  g.memories[memory].foundLength = foundLength;
  g.memories[memory].damaged = damaged;
  return true;
}

namespace {

// Whether a value read from a memory is one the item may hold: within its limits. A boolean is a
// 32-bit word that the set takes whole, whatever it holds (any word but 0 is true), so every
// stored word is one: a store of another version may keep true as a word other than 1.
bool storedValueFits(uint32_t item, const uint8_t* bytes, DatastoreFindings::Refused* why) {
  const DatastoreItemDef& d = def(item);
  if (!isNumeric(d.type) || d.type == DS_BOOL) return true;
  uint8_t probe[4] = {};
  std::memcpy(probe, bytes, g.sizes[item] < 4 ? g.sizes[item] : 4);
  *why = DatastoreFindings::Refused{item, 0, 0, 0};
  if (d.type == DS_FLOAT32) {
    float f;
    std::memcpy(&f, probe, 4);
    why->value = std::isfinite(f) ? int64_t(f) : 0;
    why->low = int64_t(d.minimum);
    why->high = int64_t(d.maximum);
    return !std::isnan(f) && limitCheck(item, probe) == DS_OK;
  }
  why->value = readInteger(probe, d.type);
  why->low = integerLimit(d.minimum, d.type);
  why->high = integerLimit(d.maximum, d.type);
  return limitCheck(item, probe) == DS_OK;
}

bool inMemory(uint32_t item, uint32_t memory) { return isStored(item) && def(item).memory == memory; }

// Reads every stored item into its buffer and judges it. Items that are not taken keep (or get
// back) their zero-filled buffers.
void takeStoredItems(DatastoreFindings (&findings)[2]) {
  for (uint32_t item = 0; item < DATASTORE_ITEM_COUNT; ++item) {
    if (!isStored(item)) continue;
    DatastoreFindings& f = findings[def(item).memory];
    DatastoreFindings::Refused why{};
    if (!memoryTransfer(item, g.sizes[item], g.scratch.get(), false)) {
      f.beyondEnd.push_back(item);
    } else if (!storedValueFits(item, g.scratch.get(), &why)) {
      f.refused.push_back(why);
    } else {
      std::memcpy(g.buffers[item].get(), g.scratch.get(), g.sizes[item]);
      g.needsDefault[item] = false;
      continue;
    }
    g.needsDefault[item] = true;
    markDirty(item);
  }
}

void forgetStoredItems() {
  for (uint32_t item = 0; item < DATASTORE_ITEM_COUNT; ++item) {
    if (!isStored(item)) continue;
    std::memset(g.buffers[item].get(), 0, g.sizes[item]);
    g.needsDefault[item] = true;
  }
}

void runLoadHooks() {
  for (uint32_t item = 1; item < DATASTORE_ITEM_COUNT; ++item) {
    const DatastoreItemDef& d = def(item);
    if (!isStored(item) || d.loadHook == nullptr) continue;
    if (d.loadHook == datastoreLoadCallsChangeHook) {
      if (d.changeHook) d.changeHook(item, g.buffers[item].get(), g.sizes[item], d.type & 0xFFFFu);
    } else {
      d.loadHook(d.hookContext, g.buffers[item].get());
    }
  }
}

// A damaged memory is named with what was found, and every item of it is written again.
void reportDamage(uint32_t memory, DatastoreFindings& f) {
  const Memory& m = g.memories[memory];
  for (uint32_t item = 0; item < DATASTORE_ITEM_COUNT; ++item)
    if (inMemory(item, memory)) ++f.storedItems;
  if (!f.damaged()) return;
  const std::string text = f.text();
  if (m.damaged) m.damaged(m.context, text.c_str(), m.used);
  else CDEBUG_LOGF(LEV_WARNING, "cInitFile", "data store memory %u was damaged: %s; written again", unsigned(memory), text.c_str());
  datastoreMarkMemory(1, memory);
}

}  // namespace

uint32_t datastoreNvmemInit() {
  uint32_t initValue = 0;
  const bool markerRead = g.sizes[0] == sizeof initValue && memoryTransfer(0, g.sizes[0], &initValue, false);
  CDEBUG_LOGF(LEV_DEBUG, "cInitFile", "initValue = 0x%X", initValue);

  bool layoutHolds = true;
  for (uint32_t item = 0; layoutHolds && item < DATASTORE_ITEM_COUNT; ++item) {
    if (!isStored(item)) continue;
    const DatastoreMemorySizeQuery query = g.memories[def(item).memory].sizeQuery;
    if (query) {
      const uint16_t size = query(item);
      if (size != 0 && size != g.sizes[item]) layoutHolds = false;
    }
  }
  const bool valid = initValue == DATASTORE_INIT_VALUE && layoutHolds;
  CDEBUG_LOGF(LEV_INFO, "cInitFile", "size = %d, INIT_VALUE = 0x%X, initValue = 0x%X", int(g.sizes[0]),
              DATASTORE_INIT_VALUE, initValue);

  // What each memory held when it was opened.
  DatastoreFindings findings[2];
  uint32_t found[2] = {0, 0};
  for (uint32_t memory = 0; memory < 2; ++memory) {
    const Memory& m = g.memories[memory];
    if (m.foundLength == nullptr || m.used == 0) continue;
    found[memory] = m.foundLength(m.context);
    findings[memory].length = found[memory] < m.used   ? DatastoreFindings::Length::Short
                              : found[memory] > m.used ? DatastoreFindings::Length::Long
                                                       : DatastoreFindings::Length::Complete;
  }
  const uint32_t markerMemory = def(0).memory <= 1 ? def(0).memory : 1;
  const Memory& markerHolder = g.memories[markerMemory];
  // A new memory (nothing beyond its marker) and the request for a fresh start ask for fresh
  // values: neither is damage.
  const bool neverCompleted =
      initValue == DATASTORE_FIRST_START_VALUE || !markerRead ||
      (initValue == 0 && markerHolder.foundLength != nullptr && found[markerMemory] <= sizeof initValue);
  findings[markerMemory].marker = initValue;
  findings[markerMemory].markerValid = initValue == DATASTORE_INIT_VALUE;
  findings[markerMemory].freshStart = neverCompleted;

  uint32_t result = DS_OK;
  bool taken = false;
  if (valid) {
    takeStoredItems(findings);
    taken = true;
  } else if (layoutHolds && !neverCompleted) {
    // Only the marker is wrong: the items are taken when every one of them is there and holds a
    // value it may hold (a store hit in its first bytes alone); one that does not shows that the
    // bytes are no store, and then nothing is taken.
    DatastoreFindings probe[2];
    takeStoredItems(probe);
    taken = true;
    for (const DatastoreFindings& p : probe) taken = taken && p.beyondEnd.empty() && p.refused.empty();
    if (taken) {
      uint32_t marker = DATASTORE_INIT_VALUE;
      std::memcpy(g.buffers[0].get(), &marker, sizeof marker);
      markDirty(0);
    } else {
      forgetStoredItems();
    }
  }

  if (taken) {
    runLoadHooks();
    g.firstStart = false;
  } else {
    forgetStoredItems();
    findings[0].anyTaken = findings[1].anyTaken = false;
    for (uint32_t item = 1; item < DATASTORE_ITEM_COUNT; ++item) {
      if (def(item).refreshHook || def(item).readHook || def(item).changeHookMode == 1) refreshItem(item);
    }
    result = DS_FRESH_VALUES;
    for (uint32_t item = 1; item < DATASTORE_ITEM_COUNT; ++item) {
      if (isStored(item) && !memoryTransfer(item, g.sizes[item], g.buffers[item].get(), true))
        result = DS_FRESH_WRITE_FAILED;
    }
    g.firstStart = true;
  }

  for (uint32_t memory = 0; memory < 2; ++memory)
    if (g.memories[memory].used != 0) reportDamage(memory, findings[memory]);

  for (uint32_t item = 0; item < DATASTORE_ITEM_COUNT; ++item) {
    if (!isNumeric(def(item).type) || !g.buffers[item]) continue;
    if (limitCheck(item, g.buffers[item].get()) != DS_OK) {
      if (isStored(item)) markDirty(item);
      postEvent(item);
    }
  }
  return result;
}

bool datastoreNeedsDefault(uint32_t item) { return item <= DATASTORE_LAST_ITEM && isStored(item) && g.needsDefault[item]; }

uint32_t datastoreGetData(uint32_t item, void* buffer) {
  if (item > DATASTORE_LAST_ITEM) return DS_INVALID_ITEM;
  const DatastoreItemDef& d = def(item);
  uint32_t result = DS_OK;
  bool stored = false;
  {
    // Only the copy under the critical section: a read hook is outside code.
    Critical guard;
    if (d.notAccessible == 0 && g.buffers[item]) {
      std::memcpy(buffer, g.buffers[item].get(), g.sizes[item]);
      stored = true;
    }
  }
  if (stored) {
    limitCheck(item, buffer);
  } else if (d.readHook) {
    std::memset(buffer, 0, 4);
    d.readHook(d.hookContext, buffer);
    limitCheck(item, buffer);
  } else {
    result = DS_NOT_AVAILABLE;
  }
  if (result != DS_OK) CDEBUG_LOGF(LEV_DEBUG, "cInitFile", " Error = %d", int(result));
  return result;
}

uint32_t datastoreSetData(uint32_t item, void* buffer) {
  if (item > DATASTORE_LAST_ITEM) return DS_INVALID_ITEM;
  const DatastoreItemDef& d = def(item);
  uint32_t result;
  uint32_t size;
  DatastoreGlobalChangeHook globalHook;
  {
    // The critical section covers the item's bytes and dirty flag only. The event, the hooks and
    // their logging run after it, so that no thread waits for the section behind outside code.
    Critical guard;
    uint8_t* current = g.buffers[item].get();
    if (d.notAccessible != 0 || current == nullptr) return DS_NOT_AVAILABLE;
    size = g.sizes[item];
    result = limitCheck(item, buffer);
    if (result == DS_OK && std::memcmp(current, buffer, size) != 0) {
      std::memcpy(current, buffer, size);
      if (isStored(item)) markDirty(item);
    }
    if (result == DS_OK) g.needsDefault[item] = false;
    globalHook = g.globalChangeHook;
  }
  // Refused or not, consumers hear of the set, so a screen showing the item is refreshed.
  postEvent(item);
  if (d.changeHook && !(d.changeHookMode == 1 && d.refreshPeriod != 0))
    d.changeHook(item, buffer, size, d.type & 0xFFFFu);
  if (globalHook) globalHook(item);
  return result;
}

uint32_t datastoreGetBool(uint32_t item) { return typedGet<uint32_t>(item, DS_BOOL) != 0 ? 1 : 0; }
uint8_t datastoreGetUchar(uint32_t item) { return typedGet<uint8_t>(item, DS_UCHAR); }
int8_t datastoreGetSint8(uint32_t item) { return typedGet<int8_t>(item, DS_SINT8); }
uint8_t datastoreGetUint8(uint32_t item) { return typedGet<uint8_t>(item, DS_UINT8); }
int16_t datastoreGetSint16(uint32_t item) { return typedGet<int16_t>(item, DS_SINT16); }
uint16_t datastoreGetUint16(uint32_t item) { return typedGet<uint16_t>(item, DS_UINT16); }
uint32_t datastoreGetUint32(uint32_t item) { return typedGet<uint32_t>(item, DS_UINT32); }
int32_t datastoreGetSint32(uint32_t item) { return typedGet<int32_t>(item, DS_SINT32); }
float datastoreGetFloat32(uint32_t item) { return typedGet<float>(item, DS_FLOAT32); }

uint32_t datastoreSetBool(uint32_t item, uint32_t value) { return typedSet(item, DS_BOOL, value); }
uint32_t datastoreSetUchar(uint32_t item, uint8_t value) { return typedSet(item, DS_UCHAR, value); }
uint32_t datastoreSetSint8(uint32_t item, int8_t value) { return typedSet(item, DS_SINT8, value); }
uint32_t datastoreSetUint8(uint32_t item, uint8_t value) { return typedSet(item, DS_UINT8, value); }
uint32_t datastoreSetSint16(uint32_t item, int16_t value) { return typedSet(item, DS_SINT16, value); }
uint32_t datastoreSetUint16(uint32_t item, uint16_t value) { return typedSet(item, DS_UINT16, value); }
uint32_t datastoreSetUint32(uint32_t item, uint32_t value) { return typedSet(item, DS_UINT32, value); }
uint32_t datastoreSetSint32(uint32_t item, int32_t value) { return typedSet(item, DS_SINT32, value); }
uint32_t datastoreSetFloat32(uint32_t item, float value) { return typedSet(item, DS_FLOAT32, value); }

uint32_t datastoreCheckBool(uint32_t item, uint32_t defaultValue, bool force) {
  // Every word is a valid boolean: only force writes the default.
  if (!force) return datastoreGetBool(item);
  return datastoreSetBool(item, defaultValue);
}
uint8_t datastoreCheckUchar(uint32_t item, uint8_t low, uint8_t high, uint8_t defaultValue, bool force) {
  return typedCheck<uint8_t>(item, DS_UCHAR, low, high, defaultValue, force);
}
int8_t datastoreCheckSint8(uint32_t item, int8_t low, int8_t high, int8_t defaultValue, bool force) {
  return typedCheck<int8_t>(item, DS_SINT8, low, high, defaultValue, force);
}
uint8_t datastoreCheckUint8(uint32_t item, uint8_t low, uint8_t high, uint8_t defaultValue, bool force) {
  return typedCheck<uint8_t>(item, DS_UINT8, low, high, defaultValue, force);
}
int16_t datastoreCheckSint16(uint32_t item, int16_t low, int16_t high, int16_t defaultValue, bool force) {
  return typedCheck<int16_t>(item, DS_SINT16, low, high, defaultValue, force);
}
uint16_t datastoreCheckUint16(uint32_t item, uint16_t low, uint16_t high, uint16_t defaultValue, bool force) {
  return typedCheck<uint16_t>(item, DS_UINT16, low, high, defaultValue, force);
}
uint32_t datastoreCheckUint32(uint32_t item, uint32_t low, uint32_t high, uint32_t defaultValue, bool force) {
  return typedCheck<uint32_t>(item, DS_UINT32, low, high, defaultValue, force);
}
int32_t datastoreCheckSint32(uint32_t item, int32_t low, int32_t high, int32_t defaultValue, bool force) {
  return typedCheck<int32_t>(item, DS_SINT32, low, high, defaultValue, force);
}
float datastoreCheckFloat32(uint32_t item, float low, float high, float defaultValue, bool force) {
  return typedCheck<float>(item, DS_FLOAT32, low, high, defaultValue, force);
}

uint32_t datastoreGetType(uint32_t item) { return item > DATASTORE_LAST_ITEM ? DS_TYPE_UNKNOWN_ITEM : def(item).type; }
float datastoreGetMin(uint32_t item) { return item > DATASTORE_LAST_ITEM ? 0.0f : def(item).minimum; }
float datastoreGetMax(uint32_t item) { return item > DATASTORE_LAST_ITEM ? 0.0f : def(item).maximum; }
uint32_t datastoreGetSize(uint32_t item) { return item > DATASTORE_LAST_ITEM ? 0 : tableSize(item); }
uint32_t datastoreItemSize(uint32_t item) { return item > DATASTORE_LAST_ITEM ? 0 : tableSize(item); }

int32_t datastoreGetAsInt(uint32_t item) {
  if (item > DATASTORE_LAST_ITEM) return 0;
  const DatastoreItemDef& d = def(item);
  if (d.type == DS_RAW || d.type == DS_BLOCK) {
    int32_t i = 0;
    float f = 0.0f;
    if (d.convertHook) d.convertHook(d.hookContext, &i, &f);
    return d.convertHook ? i : 0;
  }
  uint8_t value[4] = {};
  if (datastoreGetData(item, value) != DS_OK) return 0;
  if (d.type == DS_FLOAT32) {
    float f;
    std::memcpy(&f, value, 4);
    const double rounded = f < 0 ? double(f) - 0.5 : double(f) + 0.5;
    if (rounded <= -2147483648.0) return INT32_MIN;
    if (rounded >= 2147483647.0) return INT32_MAX;
    return int32_t(rounded);
  }
  return int32_t(numericValue(value, d.type));
}

float datastoreGetAsFloat(uint32_t item) {
  if (item > DATASTORE_LAST_ITEM) return 0.0f;
  const DatastoreItemDef& d = def(item);
  if (d.type == DS_RAW || d.type == DS_BLOCK) {
    int32_t i = 0;
    float f = 0.0f;
    if (d.convertHook) d.convertHook(d.hookContext, &i, &f);
    return d.convertHook ? f : 0.0f;
  }
  uint8_t value[4] = {};
  if (datastoreGetData(item, value) != DS_OK) return 0.0f;
  if (d.type == DS_FLOAT32) {
    float f;
    std::memcpy(&f, value, 4);
    return f;
  }
  return float(numericValue(value, d.type));
}

uint32_t datastoreSetFromInt(uint32_t item, int32_t value) {
  if (item > DATASTORE_LAST_ITEM || !isNumeric(def(item).type)) return DS_OK;
  uint8_t buffer[4] = {};
  if (def(item).type == DS_FLOAT32) {
    const float f = float(value);
    std::memcpy(buffer, &f, 4);
  } else {
    writeInteger(buffer, def(item).type, value);
  }
  return datastoreSetData(item, buffer);
}

uint32_t datastoreSetFromFloat(uint32_t item, float value) {
  if (item > DATASTORE_LAST_ITEM || !isNumeric(def(item).type)) return DS_OK;
  const uint32_t type = def(item).type;
  uint8_t buffer[4] = {};
  if (type == DS_FLOAT32) {
    std::memcpy(buffer, &value, 4);
  } else {
    // Truncation toward zero; values beyond 64 bits (or NaN) are pinned so the conversion stays defined.
    double v = std::isnan(value) ? 0.0 : double(value);
    if (v > 9.2e18) v = 9.2e18;
    if (v < -9.2e18) v = -9.2e18;
    const bool isUnsigned = type == DS_UCHAR || type == DS_UINT8 || type == DS_UINT16 || type == DS_UINT32 ||
                            type == DS_BOOL;
    const int64_t integer = isUnsigned && v >= 0 ? int64_t(uint64_t(v)) : int64_t(v);
    writeInteger(buffer, type, integer);
  }
  return datastoreSetData(item, buffer);
}

uint32_t datastoreToggle(uint32_t item) {
  if (item > DATASTORE_LAST_ITEM) return DS_INVALID_ITEM;
  if (def(item).type == DS_FLOAT32) return datastoreSetFloat32(item, datastoreGetFloat32(item) == 0.0f ? 1.0f : 0.0f);
  return datastoreSetFromInt(item, datastoreGetAsInt(item) == 0 ? 1 : 0);
}

uint32_t datastoreClear(uint32_t item) {
  if (item > DATASTORE_LAST_ITEM) return DS_INVALID_ITEM;
  if (def(item).type == DS_FLOAT32) return datastoreSetFloat32(item, 0.0f);
  return datastoreSetFromInt(item, 0);
}

uint32_t datastoreIncrement(uint32_t item) {
  if (item > DATASTORE_LAST_ITEM) return DS_INVALID_ITEM;
  const DatastoreItemDef& d = def(item);
  if (d.type == DS_BOOL) return datastoreToggle(item);
  const bool limited = d.minimum < d.maximum;
  if (d.type == DS_FLOAT32) {
    float v = datastoreGetFloat32(item) + 1.0f;
    if (limited && (v >= d.maximum || v < d.minimum)) v = d.minimum;
    return datastoreSetFloat32(item, v);
  }
  if (!isNumeric(d.type)) return DS_OK;
  uint8_t buffer[4] = {};
  if (datastoreGetData(item, buffer) != DS_OK) return DS_NOT_AVAILABLE;
  int64_t v = readInteger(buffer, d.type) + 1;
  if (limited && (v >= integerLimit(d.maximum, d.type) || v < integerLimit(d.minimum, d.type)))
    v = integerLimit(d.minimum, d.type);
  writeInteger(buffer, d.type, v);
  return datastoreSetData(item, buffer);
}

uint32_t datastoreSave(bool stopAtFirstError) {
  // Sets may come from other threads: a set between writing an item and clearing its dirty flag
  // would otherwise never be saved.
  Critical guard;
  takeBackFailedWrites();
  uint32_t failures = 0;
  const uint32_t low = g.dirtyLow;
  const uint32_t high = g.dirtyHigh > DATASTORE_LAST_ITEM ? DATASTORE_LAST_ITEM : g.dirtyHigh;
  for (uint32_t item = low; item <= high; ++item) {
    if (!g.dirty[item] || !isStored(item)) continue;
    if (memoryTransfer(item, g.sizes[item], g.buffers[item].get(), true)) {
      g.dirty[item] = false;
    } else {
      ++failures;
      if (stopAtFirstError) break;
    }
  }
  // Items still dirty (a failed write, or the rest of a save that stopped at an error) stay in
  // the range, so the next save tries them again.
  g.dirtyLow = DATASTORE_ITEM_COUNT;
  g.dirtyHigh = 0;
  if (low <= high) {
    for (uint32_t item = low; item <= high; ++item) {
      if (g.dirty[item]) markDirty(item);
    }
  }
  return failures;
}

uint32_t datastoreSaveAll() { return datastoreSave(false); }

bool datastoreMarkMemory(uint32_t dirtyValue, uint32_t memory) {
  if (memory > 1) return false;
  for (uint32_t item = 0; item < DATASTORE_ITEM_COUNT; ++item) {
    if (isStored(item) && def(item).memory == memory) g.dirty[item] = dirtyValue != 0;
  }
  g.dirtyLow = 0;
  g.dirtyHigh = DATASTORE_LAST_ITEM;
  return true;
}

uint32_t datastoreUpdate() {
  bool untimed = false;
  if (g.firstUpdate) {
    g.firstUpdate = false;
    if (g.firstStart && g.buffers[0]) {
      uint32_t marker = DATASTORE_INIT_VALUE;
      memoryTransfer(0, g.sizes[0], &marker, true);
      std::memcpy(g.buffers[0].get(), &marker, sizeof marker);
    }
    untimed = true;
  }
  refreshPeriodic(untimed);
  return 0;
}

uint32_t datastoreRefresh(uint32_t period) {
  for (uint32_t item = 1; item <= DATASTORE_LAST_ITEM; ++item) {
    if (period == 0 || def(item).refreshPeriod == period) refreshItem(item);
  }
  return 0;
}

void datastoreSetRunningForTheVeryFirstTimeTrue() {
  g.firstStart = true;
  uint32_t marker = DATASTORE_FIRST_START_VALUE;
  memoryTransfer(0, g.sizes[0], &marker, true);
  CDEBUG_LOG(LEV_DEBUG, "cInitFile", "");
}

bool datastoreIsRunningForTheVeryFirstTime() { return g.firstStart; }

void datastoreSetChangeHook(DatastoreGlobalChangeHook hook) {
  {
    Critical guard;
    g.globalChangeHook = hook;
  }
  if (!hook) return;
  for (uint32_t item = 0; item < DATASTORE_ITEM_COUNT; ++item) hook(item);
}

uint32_t datastoreMemoryUsed(uint32_t memory) { return memory > 1 ? 0 : g.memories[memory].used; }

uint32_t datastoreMemoryUsedTotal() { return uint32_t(g.memories[0].used) + g.memories[1].used; }

void datastoreDebugDump() {
  comselectPrintf(1, "datastoreDebugDump\n\r");
  for (uint32_t item = 0; item < DATASTORE_ITEM_COUNT; ++item) {
    comselectPrintf(1, "%5d  ", int(item));
    const DatastoreItemDef& d = def(item);
    const uint8_t* b = g.buffers[item].get();
    if (b == nullptr) {
      comselectPrintf(1, "\n\r");
      continue;
    }
    const int64_t v = isNumeric(d.type) ? readInteger(b, d.type) : 0;
    switch (d.type) {
      case DS_BOOL: comselectPrintf(1, "BOOL        %d", int(int32_t(v))); break;
      case DS_UCHAR: comselectPrintf(1, "UCHAR       %u", unsigned(v)); break;
      case DS_SINT8: comselectPrintf(1, "SINT8       %d", int(v)); break;
      case DS_UINT8: comselectPrintf(1, "UINT8       %u", unsigned(v)); break;
      case DS_SINT16: comselectPrintf(1, "SINT16      %d", int(v)); break;
      case DS_UINT16: comselectPrintf(1, "UINT16      %u", unsigned(v)); break;
      case DS_UINT32: comselectPrintf(1, "UINT32      %lu", static_cast<unsigned long>(v)); break;
      case DS_SINT32: comselectPrintf(1, "SINT32      %ld", static_cast<long>(v)); break;
      case DS_FLOAT32: {
        float f;
        std::memcpy(&f, b, 4);
        comselectPrintf(1, "FLOAT32     %f", double(f));
        break;
      }
      default:
        comselectPrintf(1, "Other type ");
        for (uint32_t i = 0; i < g.sizes[item]; ++i) comselectPrintf(1, b[i] < 16 ? " 0x0%X" : " 0x%X", unsigned(b[i]));
        break;
    }
    comselectPrintf(1, "\n\r");
  }
}

float datastoreGetDisplayValue(uint32_t item) {
  if (item > DATASTORE_LAST_ITEM) return 0.0f;
  const float value = datastoreGetAsFloat(item);
  const float factor = def(item).displayFactor;
  return factor == 0.0f ? value : value * factor;
}

uint8_t datastoreGetDisplayCode(uint32_t item) {
  if (item > DATASTORE_LAST_ITEM) return 0;
  const DatastoreItemDef& d = def(item);
  if (d.codeThreshold > 0.00001f && datastoreGetDisplayValue(item) < d.codeThreshold) return d.codeBelow;
  return d.codeAbove;
}

float datastoreCompareDisplayValue(uint32_t item, float reference, float tolerance, bool* result) {
  const float value = datastoreGetDisplayValue(item);
  if (result) *result = std::fabs(value - reference) > tolerance;
  return value;
}

bool datastoreIsDirty(uint32_t item) { return item <= DATASTORE_LAST_ITEM && g.dirty[item]; }

uint16_t datastoreGetOffset(uint32_t item) { return item <= DATASTORE_LAST_ITEM ? g.offsets[item] : 0; }

void datastoreGetDirtyRange(uint32_t* low, uint32_t* high) {
  if (low) *low = g.dirtyLow;
  if (high) *high = g.dirtyHigh;
}
