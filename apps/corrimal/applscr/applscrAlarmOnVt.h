// The VT's alarm mask kept in step with the alarm table's shown alarm.
#pragma once

#include <cstdint>

// The alarm table put that slot on the display, or took its shown alarm off.
void applscrAlarmOnVtShown(uint8_t slot);
void applscrAlarmOnVtHidden();
// A pool was put on the VT: the alarm the table shows goes up on it.
void applscrAlarmOnVtNewPool();
// The data mask under the alarm changes to that mask (no veto): a shown alarm that the run screen
// took as a beep goes up over it.
void applscrAlarmOnVtMaskEntered(uint16_t dataMask);
