// The application's data-store items: the range check and defaults at every start, the display
// formats per unit system, the alarm slots, and the defaults written when the stored data-store
// version is older than the program's.
#pragma once

#include <cstdint>

// The start check of items 22..99 (keep a stored value in range unless forced, else write the
// default) and the items written at every start. Each write posts the item's change event.
void processInitDataStoreLimits(bool force);
// The 20 display formats and the two ton texts; false when the table could not be made.
bool processInitValueFormats();
// Alarm slots 1..45 (slot 0 is the table's own).
void processInitAlarms();
// The application's share of the data-store version check: the steps from the previous
// version up to 9; true when everything is to be initialised (previous version 0).
bool dsvcapplSetDefaultValues(uint16_t previousVersion);

// Display formats by name (entries of the display-value table).
enum TDisplayFormat : uint16_t {
  kFormatSpeed = 0,
  kFormatSimulatedSpeed = 1,
  kFormatLength = 13,
  kFormatNozzleSpacing = 14,
  kFormatPressureSensorMax = 15,
  kFormatJumpPoint = 16,
  kFormatHighPressureAlarm = 17,
  kFormatBoomPressure = 18,
  kFormatNozzlePressure = 19,
  kFormatCount = 20,
};
