// Display values: data-store items converted between their stored unit and the unit system shown.
#include "base/src/datastore/dsvctrl.h"

#include "base/src/datastore/datastore.h"
#include "base/src/units/unitCodes.h"

#include <memory>
#include <new>

namespace {

struct DisplayEntry {
  uint32_t defined;
  uint32_t item;
  uint32_t storedUnit;
  uint16_t storedScale;
  uint32_t unit[3];
  uint16_t scale[3];
};

std::unique_ptr<DisplayEntry[]> g_table;
uint16_t g_length = 0;
uint32_t g_unitSystem = 0;

const DisplayEntry* definedEntry(uint16_t entry) {
  if (entry >= g_length || !g_table[entry].defined) return nullptr;
  return &g_table[entry];
}

int32_t toDisplay(const DisplayEntry& e, int32_t value) {
  return unitConvertValue(value, e.storedUnit, e.storedScale, e.unit[g_unitSystem], e.scale[g_unitSystem]);
}

int32_t fromDisplay(const DisplayEntry& e, int32_t value) {
  return unitConvertValue(value, e.unit[g_unitSystem], e.scale[g_unitSystem], e.storedUnit, e.storedScale);
}

// A limit truncated to an integer; limits beyond the 32-bit range are pinned to its ends.
int32_t truncatedLimit(float limit) {
  if (!(limit > -2147483648.0f)) return INT32_MIN;
  if (limit >= 2147483647.0f) return INT32_MAX;
  return int32_t(limit);
}

}  // namespace

bool dsvctrlInitTable(uint16_t entries) {
  g_table.reset();
  g_length = 0;
  g_table.reset(new (std::nothrow) DisplayEntry[entries]());
  if (!g_table) return false;
  g_length = entries;
  return true;
}

uint16_t dsvctrlTableSize() { return g_length; }

bool dsvctrlDefine(uint16_t entry, uint32_t item, uint32_t storedUnit, uint16_t storedScale, uint32_t unit0,
                   uint16_t scale0, uint32_t unit1, uint16_t scale1, uint32_t unit2, uint16_t scale2) {
  if (entry >= g_length) return false;
  DisplayEntry& e = g_table[entry];
  const uint32_t codes[4] = {storedUnit, unit0, unit1, unit2};
  if (!unitCodesSameCategory(codes, 4)) {
    e.defined = 0;
    return false;
  }
  e = DisplayEntry{1, item, storedUnit, storedScale, {unit0, unit1, unit2}, {scale0, scale1, scale2}};
  return true;
}

bool dsvctrlDefineSameScale(uint16_t entry, uint32_t item, uint32_t storedUnit, uint16_t storedScale, uint32_t unit0,
                            uint32_t unit1, uint32_t unit2, uint16_t displayScale) {
  return dsvctrlDefine(entry, item, storedUnit, storedScale, unit0, displayScale, unit1, displayScale, unit2,
                       displayScale);
}

uint32_t dsvctrlGetUnitSystem() { return g_unitSystem; }

bool dsvctrlSetUnitSystem(uint32_t system) {
  if (system > 2) return false;
  g_unitSystem = system;
  return true;
}

int32_t dsvctrlGetValue(uint16_t entry) {
  const DisplayEntry* e = definedEntry(entry);
  return e ? toDisplay(*e, datastoreGetAsInt(e->item)) : 0;
}

int32_t dsvctrlToDisplay(uint16_t entry, int32_t storedValue) {
  const DisplayEntry* e = definedEntry(entry);
  return e ? toDisplay(*e, storedValue) : 0;
}

int32_t dsvctrlFromDisplay(uint16_t entry, int32_t displayValue) {
  const DisplayEntry* e = definedEntry(entry);
  return e ? fromDisplay(*e, displayValue) : 0;
}

uint32_t dsvctrlStoreFromDisplay(uint16_t entry, int32_t displayValue) {
  const DisplayEntry* e = definedEntry(entry);
  if (!e) return DS_INVALID_ITEM;  // nothing is set for an unknown or undefined entry
  return datastoreSetFromInt(e->item, fromDisplay(*e, displayValue));
}

int32_t dsvctrlFromDisplayExact(uint16_t entry, int32_t displayValue) {
  const DisplayEntry* e = definedEntry(entry);
  if (!e) return 0;
  int32_t stored = fromDisplay(*e, displayValue);
  if (stored == 0) return 0;
  // Bounded steps: near the ends of the 32-bit range the display form saturates.
  for (int i = 0; i < 100000 && stored > INT32_MIN && toDisplay(*e, stored) > displayValue; ++i) --stored;
  for (int i = 0; i < 100000 && stored < INT32_MAX && toDisplay(*e, stored) < displayValue; ++i) ++stored;
  return stored;
}

const char* dsvctrlGetUnitString(uint16_t entry) {
  const DisplayEntry* e = definedEntry(entry);
  return e ? unitGetString(e->unit[g_unitSystem]) : "";
}

uint16_t dsvctrlGetScale(uint16_t entry) { return entry < g_length ? g_table[entry].scale[g_unitSystem] : 0; }

uint16_t dsvctrlGetDecimals(uint16_t entry) {
  uint16_t decimals = 0;
  for (uint32_t rest = dsvctrlGetScale(entry) / 10u; rest != 0; rest /= 10u) ++decimals;
  return decimals;
}

int32_t dsvctrlGetDisplayMin(uint16_t entry) {
  const DisplayEntry* e = definedEntry(entry);
  return e ? toDisplay(*e, truncatedLimit(datastoreGetMin(e->item))) : 0;
}

int32_t dsvctrlGetDisplayMax(uint16_t entry) {
  const DisplayEntry* e = definedEntry(entry);
  return e ? toDisplay(*e, truncatedLimit(datastoreGetMax(e->item))) : 0;
}
