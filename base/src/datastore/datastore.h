// Data store: 164 numbered, typed items with limits, change events and write-behind saving.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t DATASTORE_ITEM_COUNT = 164;
constexpr uint32_t DATASTORE_LAST_ITEM = DATASTORE_ITEM_COUNT - 1;
constexpr uint32_t DATASTORE_INIT_VALUE = 0xA5B2;          // item 0 of a complete store
constexpr uint32_t DATASTORE_FIRST_START_VALUE = 0xFFFF5A4D;

// Type codes.
enum DatastoreType : uint32_t {
  DS_RAW = 0,
  DS_BLOCK = 1,
  DS_BOOL = 2,
  DS_UCHAR = 3,
  DS_SINT8 = 4,
  DS_UINT8 = 5,
  DS_SINT16 = 6,
  DS_UINT16 = 7,
  DS_UINT32 = 8,
  DS_SINT32 = 9,
  DS_FLOAT32 = 10,
};

// Result codes.
enum DatastoreResult : uint32_t {
  DS_OK = 0,
  DS_NO_MEMORY = 1,
  DS_INVALID_ITEM = 2,
  DS_NOT_AVAILABLE = 3,
  DS_ABOVE_MAXIMUM = 4,
  DS_BELOW_MINIMUM = 5,
  DS_WRONG_TYPE = 7,
  DS_FRESH_VALUES = 8,
  DS_FRESH_WRITE_FAILED = 9,
  DS_TYPE_UNKNOWN_ITEM = 11,
  DS_TABLE_INCONSISTENT = 13,
};

// Hooks of the item table (inactive in the system's table except the size hooks).
using DatastoreSizeHook = uint32_t (*)(uint32_t context);
using DatastoreValueHook = uint32_t (*)(uint32_t context, void* buffer);  // returns a force flag
using DatastoreLoadHook = void (*)(uint32_t context, void* buffer);
using DatastoreChangeHook = void (*)(uint32_t item, const void* value, uint32_t size, uint32_t type);
using DatastoreConvertHook = void (*)(uint32_t context, int32_t* intValue, float* floatValue);
using DatastoreGlobalChangeHook = void (*)(uint32_t item);

// Load hook value that means "call the change hook with the loaded value".
void datastoreLoadCallsChangeHook(uint32_t context, void* buffer);

// One constant record of the item table.
struct DatastoreItemDef {
  uint32_t id;
  DatastoreSizeHook sizeHook;
  uint32_t notAccessible;
  uint32_t type;
  float minimum;
  float maximum;
  uint32_t refreshPeriod;
  uint32_t minChange;
  DatastoreValueHook refreshHook;
  DatastoreValueHook readHook;
  DatastoreLoadHook loadHook;
  uint32_t hookContext;
  DatastoreChangeHook changeHook;
  uint32_t changeHookMode;
  uint32_t volatileItem;
  uint32_t memory;
  DatastoreConvertHook convertHook;
  float displayFactor;
  uint8_t codeAbove;
  float codeThreshold;
  uint8_t codeBelow;
  uint32_t event;
};

// The system's item table (record i describes item i).
extern const DatastoreItemDef datastoreItemTable[DATASTORE_ITEM_COUNT];

// Memory functions: (context, item, offset, size, buffer) -> non-zero on success.
using DatastoreMemoryFunction = uint32_t (*)(uint32_t context, uint32_t item, uint16_t offset, uint16_t size,
                                             void* buffer);
using DatastoreMemorySizeQuery = uint16_t (*)(uint32_t item);
// Hands out items whose earlier, already accepted writes failed later (write-behind memories):
// fills up to max item numbers and returns how many it gave.
using DatastoreFailedWrites = uint16_t (*)(uint32_t context, uint32_t* items, uint16_t max);

uint32_t datastoreInit();
uint32_t datastoreInitEx(uint8_t eventPriority);
bool datastoreRegisterMemory(uint32_t memory, DatastoreMemoryFunction read, DatastoreMemoryFunction write,
                             uint32_t context);
bool datastoreRegisterMemoryChecked(uint32_t memory, DatastoreMemoryFunction read, DatastoreMemoryFunction write,
                                    DatastoreMemorySizeQuery sizeQuery, uint32_t context);
bool datastoreRegisterFailedWrites(uint32_t memory, DatastoreFailedWrites failedWrites);
// What a memory found when it was opened: the bytes of data it held then. Told by a load that
// found the memory damaged: one text of what was found and what was taken, and the length of a
// complete memory (a memory keeps what it held aside and cuts itself back to that length).
using DatastoreMemoryFoundLength = uint32_t (*)(uint32_t context);
using DatastoreMemoryDamaged = void (*)(uint32_t context, const char* findings, uint32_t length);
// Without it a memory's length is not judged and a damaged memory is only logged.
bool datastoreRegisterMemoryCheck(uint32_t memory, DatastoreMemoryFoundLength foundLength,
                                  DatastoreMemoryDamaged damaged);

// Loads the stored items. A memory with the marker has each item taken that it holds whole and
// within the item's limits (a boolean holds any word, as a set takes any); one without it is taken
// whole only when every item holds such a value, and otherwise not at all. A damaged memory (cut short, too long, without
// the marker, or an item not taken) is named in the log and written again in full.
uint32_t datastoreNvmemInit();
// A stored item whose value the load did not take from its memory (a fresh store, an item beyond
// the end of a short memory, a stored value outside its limits) and that no set has given a value
// since: it holds zero clamped to its limits, and its owner's default belongs there. False for
// volatile items.
bool datastoreNeedsDefault(uint32_t item);

uint32_t datastoreGetData(uint32_t item, void* buffer);
uint32_t datastoreSetData(uint32_t item, void* buffer);

// A boolean item reads 1 when its word is not 0 (its bytes, as datastoreGetData copies them, stay
// the word that was stored).
uint32_t datastoreGetBool(uint32_t item);
uint8_t datastoreGetUchar(uint32_t item);
int8_t datastoreGetSint8(uint32_t item);
uint8_t datastoreGetUint8(uint32_t item);
int16_t datastoreGetSint16(uint32_t item);
uint16_t datastoreGetUint16(uint32_t item);
uint32_t datastoreGetUint32(uint32_t item);
int32_t datastoreGetSint32(uint32_t item);
float datastoreGetFloat32(uint32_t item);

uint32_t datastoreSetBool(uint32_t item, uint32_t value);
uint32_t datastoreSetUchar(uint32_t item, uint8_t value);
uint32_t datastoreSetSint8(uint32_t item, int8_t value);
uint32_t datastoreSetUint8(uint32_t item, uint8_t value);
uint32_t datastoreSetSint16(uint32_t item, int16_t value);
uint32_t datastoreSetUint16(uint32_t item, uint16_t value);
uint32_t datastoreSetUint32(uint32_t item, uint32_t value);
uint32_t datastoreSetSint32(uint32_t item, int32_t value);
uint32_t datastoreSetFloat32(uint32_t item, float value);

// Keep the value when it is valid and force is false, else write the default; the kept value,
// or the set's result code when the default was written. Every word is a valid boolean.
uint32_t datastoreCheckBool(uint32_t item, uint32_t defaultValue, bool force);
uint8_t datastoreCheckUchar(uint32_t item, uint8_t low, uint8_t high, uint8_t defaultValue, bool force);
int8_t datastoreCheckSint8(uint32_t item, int8_t low, int8_t high, int8_t defaultValue, bool force);
uint8_t datastoreCheckUint8(uint32_t item, uint8_t low, uint8_t high, uint8_t defaultValue, bool force);
int16_t datastoreCheckSint16(uint32_t item, int16_t low, int16_t high, int16_t defaultValue, bool force);
uint16_t datastoreCheckUint16(uint32_t item, uint16_t low, uint16_t high, uint16_t defaultValue, bool force);
uint32_t datastoreCheckUint32(uint32_t item, uint32_t low, uint32_t high, uint32_t defaultValue, bool force);
int32_t datastoreCheckSint32(uint32_t item, int32_t low, int32_t high, int32_t defaultValue, bool force);
float datastoreCheckFloat32(uint32_t item, float low, float high, float defaultValue, bool force);

uint32_t datastoreGetType(uint32_t item);
float datastoreGetMin(uint32_t item);
float datastoreGetMax(uint32_t item);
uint32_t datastoreGetSize(uint32_t item);
uint32_t datastoreItemSize(uint32_t item);
int32_t datastoreGetAsInt(uint32_t item);
float datastoreGetAsFloat(uint32_t item);
uint32_t datastoreSetFromInt(uint32_t item, int32_t value);
uint32_t datastoreSetFromFloat(uint32_t item, float value);
uint32_t datastoreToggle(uint32_t item);
uint32_t datastoreClear(uint32_t item);
uint32_t datastoreIncrement(uint32_t item);

uint32_t datastoreSave(bool stopAtFirstError);
uint32_t datastoreSaveAll();
bool datastoreMarkMemory(uint32_t dirtyValue, uint32_t memory);
uint32_t datastoreUpdate();
uint32_t datastoreRefresh(uint32_t period);
void datastoreSetRunningForTheVeryFirstTimeTrue();
bool datastoreIsRunningForTheVeryFirstTime();
void datastoreSetChangeHook(DatastoreGlobalChangeHook hook);
uint32_t datastoreMemoryUsed(uint32_t memory);
uint32_t datastoreMemoryUsedTotal();
void datastoreDebugDump();

float datastoreGetDisplayValue(uint32_t item);
uint8_t datastoreGetDisplayCode(uint32_t item);
float datastoreCompareDisplayValue(uint32_t item, float reference, float tolerance, bool* result);

// Inspection: the item's dirty flag, its offset in its memory, and the dirty range (low > high: empty).
bool datastoreIsDirty(uint32_t item);
uint16_t datastoreGetOffset(uint32_t item);
void datastoreGetDirtyRange(uint32_t* low, uint32_t* high);
