// The alarm masks: which mask and code an alarm slot shows (or a beep on the run screen), the
// way back from a mask to its slot, and the soft keys the alarm masks share.
#pragma once

#include <cstdint>

// The slot of an alarm mask of the table; 0 for any other mask.
uint8_t applscrAlarmSlotOfMask(uint16_t maskId);
// The System Overview was entered from an alarm mask's key (its Back returns to Home).
bool& applscrEnteredFromAlarm();
