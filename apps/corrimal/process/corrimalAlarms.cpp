// The alarm table's operations for the application's event code.
#include "apps/corrimal/process/corrimalAlarms.h"

#include "base/src/alarm/alarm.h"

namespace CorrimalAlarm {
uint8_t update() { return alarmUpdate(); }
void set(uint8_t slot) { alarmSet(slot); }
void clear(uint8_t slot) { alarmClear(slot); }
void enable(uint8_t slot, bool on) { alarmEnable(slot, on); }
uint8_t shown() { return alarmGetShown(); }
uint8_t countActive() { return alarmCountActive(); }
void holdAll(bool hold) { alarmHoldAll(hold); }
}  // namespace CorrimalAlarm
