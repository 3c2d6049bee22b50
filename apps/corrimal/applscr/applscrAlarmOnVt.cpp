// The VT's alarm mask kept in step with the alarm table's shown alarm: an alarm that the table
// counts as shown is on the VT over whatever data mask lies under it, until the table takes it off.
#include "apps/corrimal/applscr/applscrAlarmOnVt.h"

#include <cstdio>

#include "apps/corrimal/applscr/applscrAlarmMasks.h"
#include "apps/corrimal/applscr/applscrSeams.h"
#include "base/src/alarm/alarm.h"
#include "protocol/ISO11783/ecu/src/vtcmd/commands.h"

namespace {

constexpr uint16_t kNoMask = 65535;

}  // namespace

void applscrAlarmOnVtShown(uint8_t slot) { commandSetAlarmMask(applscrAlarmMaskOfSlot(slot)); }

void applscrAlarmOnVtHidden() { commandSetAlarmMask(kNoMask); }

void applscrAlarmOnVtNewPool() {
  // The command layer forgot the alarm mask with the pool, and the screens took no display
  // change of the table while the pool was on its way: the shown alarm goes up on the new pool.
  const uint8_t shown = alarmGetShown();
  commandSetAlarmMask(shown != 0 ? applscrAlarmMaskOfSlot(shown) : kNoMask);
}

void applscrAlarmOnVtMaskEntered(uint16_t dataMask) {
  const uint8_t shown = alarmGetShown();
  // An alarm mask that is up stays over the new data mask; the data mask shows once it goes.
  if (shown == 0 || commandGetAlarmMask() != kNoMask) return;
  // The table shows an alarm that the VT does not: one that beeped on the run screen. Once
  // another screen comes up (the operator's key, the work mode's limit, the start), it covers it.
  const uint16_t mask = applscrAlarmMaskOver(shown, dataMask);
  if (mask == kNoMask) return;
  std::printf("applscrAlarmOnVt: alarm %u, held back by the run screen, shown over mask %u\n", shown, dataMask);
  std::fflush(stdout);
  commandSetAlarmMask(mask);
}
