// Alarm table: slot state changes, reporting and the periodic choice of the shown alarm.
#include "base/src/alarm/alarm.h"

#include "base/src/events/eventQueue.h"
#include "sw_drv/RTkernel/linux/src/rtkernel.h"

namespace {

struct AlarmSlot {
  uint8_t alarmClass = 0;
  uint32_t activationDelay = 0;
  uint32_t autoAcknowledgeTime = 0;
  uint32_t reshowTime = 0;
  uint32_t soundTime = 0;
  uint32_t notifyTime = 0;
  uint32_t acknowledgeTime = 0;
  bool enabled = false;
  bool active = false;
  bool notified = false;
  bool acknowledged = false;
  bool soundAcknowledged = false;
  bool clearOnAcknowledge = false;
  bool shownBefore = false;
};

AlarmSlot g_slots[ALARM_SLOT_COUNT];
uint8_t g_shown = 0;
uint32_t g_lastDisplayChange = 0;
uint8_t g_eventPriority = 2;
bool g_hold = false;
bool g_forced = false;
AlarmNotifyFunction g_notify = nullptr;

uint32_t kernelTicks() { return uint32_t(rtkGetTicks()); }
AlarmClock g_clock = kernelTicks;

uint32_t now() { return g_clock(); }

// A time plus a duration is due once it is not after the current tick (wrap-safe).
bool due(uint32_t time) { return int32_t(time - now()) <= 0; }

bool valid(uint8_t slot) { return slot < ALARM_SLOT_COUNT; }

void report(uint8_t slot, uint8_t code) {
  if (g_notify) {
    g_notify(slot, code, g_slots[slot].alarmClass);
    return;
  }
  uint32_t event = 0;
  switch (code) {
    case ALARM_INACTIVE: event = EV_ALARM_INACTIVE; break;
    case ALARM_SHOWN: event = EV_ALARM_ACTIVATE; break;
    case ALARM_HIDDEN: event = EV_ALARM_DEACTIVATE; break;
    case ALARM_SOUND_ACKNOWLEDGED: event = EV_ALARM_SOUND_ACKNOWLEDGE; break;
    default: return;
  }
  eventPost(g_eventPriority, event, slot);
}

// Reverse state changes; each includes the ones after it.
void unmute(AlarmSlot& s) { s.soundAcknowledged = false; }

void unacknowledge(AlarmSlot& s) {
  s.acknowledged = false;
  s.acknowledgeTime = 0;
  unmute(s);
}

void resetSlot(AlarmSlot& s) {
  s.shownBefore = false;
  unacknowledge(s);
}

void clearSlot(uint8_t slot, bool fromDisable = false, bool wasEnabled = false) {
  AlarmSlot& s = g_slots[slot];
  if (s.active) report(slot, ALARM_INACTIVE);
  else if (fromDisable && wasEnabled && g_notify) report(slot, ALARM_DISABLED);
  s.active = false;
  s.notified = false;
  s.notifyTime = 0;
  resetSlot(s);
}

void disableSlot(uint8_t slot) {
  const bool wasEnabled = g_slots[slot].enabled;
  g_slots[slot].enabled = false;
  clearSlot(slot, true, wasEnabled);
}

// Forward state changes.
void enableSlot(uint8_t slot) {
  AlarmSlot& s = g_slots[slot];
  if (g_notify && !s.active && !s.enabled) report(slot, ALARM_ENABLED);
  s.enabled = true;
}

void activateSlot(uint8_t slot) {
  if (g_hold) return;
  AlarmSlot& s = g_slots[slot];
  s.active = true;
  s.notifyTime = now() + s.activationDelay;
  s.acknowledged = false;
  s.soundAcknowledged = false;
}

void notifySlot(uint8_t slot) {
  AlarmSlot& s = g_slots[slot];
  if (!s.notified) report(slot, ALARM_NOTIFIED);
  s.notified = true;
}

void acknowledgeSlot(uint8_t slot) {
  AlarmSlot& s = g_slots[slot];
  if (!s.active) return;
  if (!s.acknowledged) report(slot, ALARM_ACKNOWLEDGED);
  if (!s.clearOnAcknowledge) {
    s.acknowledged = true;
    s.acknowledgeTime = now();
    s.soundAcknowledged = true;
  } else {
    clearSlot(slot);
  }
}

void soundAcknowledgeSlot(uint8_t slot) {
  AlarmSlot& s = g_slots[slot];
  if (!s.active) return;
  s.soundAcknowledged = true;
  report(slot, ALARM_SOUND_ACKNOWLEDGED);
}

void clearShown() {
  if (g_shown != 0) clearSlot(g_shown);
}

void takeOffDisplay() {
  report(g_shown, ALARM_HIDDEN);
  g_shown = 0;
  g_lastDisplayChange = now();
}

}  // namespace

void alarmInit(uint8_t eventPriority) {
  g_eventPriority = eventPriority;
  g_shown = 0;
  g_lastDisplayChange = 0;
  g_hold = false;
  g_forced = false;
  for (uint8_t slot = 0; slot < ALARM_SLOT_COUNT; ++slot) clearSlot(slot);
  g_slots[0] = AlarmSlot{};
  g_slots[0].alarmClass = 255;
}

void alarmSetNotifyCallback(AlarmNotifyFunction notify) {
  g_notify = notify;
  if (!notify) return;
  for (uint8_t slot = 0; slot < ALARM_SLOT_COUNT; ++slot) {
    if (g_slots[slot].enabled) report(slot, ALARM_ENABLED);
  }
}

void alarmSetClock(AlarmClock clock) { g_clock = clock ? clock : kernelTicks; }

void alarmDefine(uint8_t slot, uint8_t alarmClass, uint16_t activationDelay, uint16_t autoAcknowledgeTime,
                 uint16_t reshowTime, uint16_t soundTime, bool enabled, bool clearOnAcknowledge) {
  if (!valid(slot)) return;
  AlarmSlot& s = g_slots[slot];
  s.alarmClass = alarmClass;
  s.activationDelay = activationDelay;
  s.autoAcknowledgeTime = autoAcknowledgeTime;
  s.reshowTime = reshowTime;
  s.soundTime = soundTime;
  s.enabled = enabled;
  s.clearOnAcknowledge = clearOnAcknowledge;
}

void alarmSet(uint8_t slot) {
  if (valid(slot) && g_slots[slot].enabled && !g_slots[slot].active) activateSlot(slot);
}

void alarmClear(uint8_t slot) {
  if (valid(slot) && !g_forced && g_slots[slot].active) clearSlot(slot);
}

void alarmSetOrClear(uint8_t slot, bool set) {
  if (set) alarmSet(slot);
  else alarmClear(slot);
}

void alarmEnable(uint8_t slot, bool enable) {
  if (!valid(slot)) return;
  if (enable) enableSlot(slot);
  else disableSlot(slot);
}

void alarmEnableAll() {
  for (uint8_t slot = 0; slot < ALARM_SLOT_COUNT; ++slot) enableSlot(slot);
}

void alarmDisableAll() {
  for (uint8_t slot = 0; slot < ALARM_SLOT_COUNT; ++slot) disableSlot(slot);
}

void alarmAcknowledge(uint8_t slot) {
  if (!valid(slot)) return;
  if (g_forced) clearShown();
  else acknowledgeSlot(slot);
}

void alarmSoundAcknowledge(uint8_t slot) {
  if (valid(slot)) soundAcknowledgeSlot(slot);
}

void alarmAcknowledgeStep(uint8_t slot) {
  if (!valid(slot)) return;
  if (g_slots[slot].soundAcknowledged) alarmAcknowledge(slot);
  else alarmSoundAcknowledge(slot);
}

void alarmHoldAll(bool hold) {
  g_hold = hold;
  for (uint8_t slot = 0; slot < ALARM_SLOT_COUNT; ++slot) alarmAcknowledgeStep(slot);
}

bool alarmIsHeld() { return g_hold; }

void alarmUnacknowledgeAll() {
  for (uint8_t slot = 1; slot < ALARM_SLOT_COUNT; ++slot) unacknowledge(g_slots[slot]);
}

void alarmResetAll() {
  for (AlarmSlot& s : g_slots) resetSlot(s);
  if (g_shown != 0) {
    report(g_shown, ALARM_SHOWN);
    g_lastDisplayChange = now();
    g_slots[g_shown].shownBefore = true;
  }
}

uint8_t alarmUpdate() {
  uint8_t bestClass = g_slots[g_shown].alarmClass;  // slot 0 has class 255
  uint8_t best = 0;

  if (g_shown != 0) {
    AlarmSlot& s = g_slots[g_shown];
    if (s.active && !s.acknowledged) {
      if (s.autoAcknowledgeTime != 0 && due(g_lastDisplayChange + s.autoAcknowledgeTime)) {
        acknowledgeSlot(g_shown);
      } else if (s.soundTime != 0 && !s.soundAcknowledged && due(g_lastDisplayChange + s.soundTime)) {
        soundAcknowledgeSlot(g_shown);
      }
    }
  }

  // Every display change settles for 100 ms before the next one.
  if (!due(g_lastDisplayChange + 100)) return g_shown;

  if (g_shown != 0 && (!g_slots[g_shown].active || g_slots[g_shown].acknowledged)) {
    takeOffDisplay();
    return g_shown;
  }

  for (uint8_t c = 0; c < ALARM_SLOT_COUNT; ++c) {
    AlarmSlot& s = g_slots[c];
    if (s.active && s.acknowledged && s.reshowTime != 0 && due(s.acknowledgeTime + s.reshowTime)) unacknowledge(s);
    if (s.active && !s.notified && due(s.notifyTime)) notifySlot(c);
    if (s.notified && !s.acknowledged && c != g_shown) {
      const bool lower = s.alarmClass < bestClass;
      // Alarms of one class take turns: each not yet shown gets the display for at least 2 s.
      const bool turn = s.alarmClass == bestClass && !s.shownBefore && (best == 0 || g_slots[best].shownBefore) &&
                        (g_shown == 0 || due(g_lastDisplayChange + 2000));
      if (lower || turn) {
        best = c;
        bestClass = s.alarmClass;
      }
    }
  }

  if (best != 0) {
    if (g_shown == 0) {
      report(best, ALARM_SHOWN);
      g_shown = best;
      g_lastDisplayChange = now();
      g_slots[best].shownBefore = true;
    } else {
      const uint8_t previous = g_shown;
      takeOffDisplay();
      unacknowledge(g_slots[previous]);
    }
  }
  return g_shown;
}

bool alarmIsActive(uint8_t slot) { return valid(slot) && g_slots[slot].active; }

bool alarmIsEnabled(uint8_t slot) { return valid(slot) && g_slots[slot].enabled; }

bool alarmIsPending(uint8_t slot) {
  if (!valid(slot)) return false;
  const AlarmSlot& s = g_slots[slot];
  return s.enabled && s.active && !s.acknowledged && due(s.notifyTime);
}

bool alarmIsAcknowledged(uint8_t slot) { return valid(slot) && g_slots[slot].active && g_slots[slot].acknowledged; }

uint8_t alarmGetShown() { return g_shown; }

uint8_t alarmCountActive() {
  uint8_t count = 0;
  for (const AlarmSlot& s : g_slots)
    if (s.enabled && s.active && !s.acknowledged) ++count;
  return count;
}

uint8_t alarmCountShown() {
  uint8_t count = 0;
  for (const AlarmSlot& s : g_slots)
    if (s.enabled && s.active && s.shownBefore) ++count;
  return count;
}

uint8_t alarmForceShow(uint8_t slot) {
  if (!valid(slot)) return 0;
  clearShown();
  if (slot != 0) g_forced = true;
  activateSlot(slot);
  g_slots[slot].notifyTime = now();
  return 20;
}

void alarmForceClear() {
  clearShown();
  g_forced = false;
}

bool alarmIsForced() { return g_forced; }
