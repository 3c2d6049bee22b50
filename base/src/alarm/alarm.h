// Alarm table: 46 slots with priority classes; decides which one alarm is shown at a time.
#pragma once

#include <cstdint>

constexpr uint8_t ALARM_SLOT_COUNT = 46;  // slot 0 is reserved and stands for "none"

// Events posted when no notify function is registered (parameter: the slot).
constexpr uint32_t EV_ALARM_DEACTIVATE = 12;
constexpr uint32_t EV_ALARM_ACTIVATE = 13;
constexpr uint32_t EV_ALARM_ACKNOWLEDGE = 14;
constexpr uint32_t EV_ALARM_SOUND_ACKNOWLEDGE = 15;
constexpr uint32_t EV_ALARM_INACTIVE = 16;

// Codes reported to a notify function.
enum AlarmNotifyCode : uint8_t {
  ALARM_NOTIFIED = 1,
  ALARM_INACTIVE = 2,
  ALARM_ENABLED = 3,
  ALARM_DISABLED = 4,
  ALARM_SHOWN = 5,
  ALARM_HIDDEN = 6,
  ALARM_SOUND_ACKNOWLEDGED = 7,
  ALARM_ACKNOWLEDGED = 8,
};

using AlarmNotifyFunction = void (*)(uint8_t slot, uint8_t code, uint8_t alarmClass);
using AlarmClock = uint32_t (*)();

void alarmInit(uint8_t eventPriority);
void alarmSetNotifyCallback(AlarmNotifyFunction notify);
// The millisecond tick source (the kernel clock unless set; null restores it), for simulations.
void alarmSetClock(AlarmClock clock);
void alarmDefine(uint8_t slot, uint8_t alarmClass, uint16_t activationDelay, uint16_t autoAcknowledgeTime,
                 uint16_t reshowTime, uint16_t soundTime, bool enabled, bool clearOnAcknowledge);
void alarmSet(uint8_t slot);
void alarmClear(uint8_t slot);
void alarmSetOrClear(uint8_t slot, bool set);
void alarmEnable(uint8_t slot, bool enable);
void alarmEnableAll();
void alarmDisableAll();
void alarmAcknowledge(uint8_t slot);
void alarmSoundAcknowledge(uint8_t slot);
void alarmAcknowledgeStep(uint8_t slot);
void alarmHoldAll(bool hold);
bool alarmIsHeld();
void alarmUnacknowledgeAll();
void alarmResetAll();
uint8_t alarmUpdate();
bool alarmIsActive(uint8_t slot);
// Switched on (alarmEnable): a slot that is off takes no alarmSet.
bool alarmIsEnabled(uint8_t slot);
bool alarmIsPending(uint8_t slot);
// Active and acknowledged (by the operator or its auto-acknowledge time); false for a slot that
// clears on acknowledgement, which is no longer active then.
bool alarmIsAcknowledged(uint8_t slot);
uint8_t alarmGetShown();
uint8_t alarmCountActive();
uint8_t alarmCountShown();
uint8_t alarmForceShow(uint8_t slot);
void alarmForceClear();
bool alarmIsForced();
