// What Corrimal does with Ardmoor's replies (the Dunmere client's events 188..258): readiness
// and the start completion, the controller's settings into the data store and the VT, the
// operation mode and pressures to the proprietary ISOBUS client, the log and camera states.
// A branch of the application event handler; main thread only.
#pragma once

#include <cstdint>

// Handles one controller event; other events do nothing.
void applscrControllerEvents(uint32_t event, uint32_t parameter);

// The status byte the proprietary client receives for a reported operation mode; a mode the
// table does not name keeps the byte in force.
uint8_t applscrStatusByteOfMode(uint32_t mode, uint8_t current);

// The bookkeeping of a changed operation mode: whether the mode is kept (item 34 and the mode of
// the control source) and whether the target pressure (item 41) is cleared.
struct TApplscrModeBookkeeping {
  bool store = true;
  bool clear = false;
};
TApplscrModeBookkeeping applscrModeBookkeeping(uint32_t mode, uint32_t previous);

// Stores a reply value into a 16-bit item: a value above 16 bits is refused (logged, the item
// keeps its value) instead of being cut into range. True when the item was written.
bool applscrSetItemChecked(uint32_t item, uint32_t value);

// The offset number the VT shows a signed angular rate with: rate / 10 (toward zero) + 2147483647.
uint32_t applscrAngularRateNumber(int16_t rate);
