// The alarm masks: which mask and code an alarm slot shows (or a beep on the run screen), the
// way back from a mask to its slot, and the soft keys the alarm masks share.
#pragma once

#include <cstdint>

// The slot of an alarm mask of the table; 0 for any other mask.
uint8_t applscrAlarmSlotOfMask(uint16_t maskId);
// The alarm mask of a slot shown over that data mask, with its code written; 65535 for a slot
// without one, and on the run screen for the slots that beep there instead (no beep sounds here).
uint16_t applscrAlarmMaskOver(uint8_t slot, uint16_t dataMask);
// The System Overview was entered from an alarm mask's key (its Back returns to Home).
bool& applscrEnteredFromAlarm();
