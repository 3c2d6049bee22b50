// What the Dunmere client keeps of the controller: module and driver records with their measured
// values and alarms, the alarm slots and the per-boom state.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/src/values/valueProfile.h"
#include "implment/pulsara/src/dunmere/dunmereLayouts.h"
#include "implment/pulsara/src/profiles/pulsaraApplicationRateProfile.h"
#include "implment/pulsara/src/records/pulsaraModuleInfo.h"

namespace Dunmere {

// A module record with the voltage and alarms the controller reported later.
class TModuleData : public Pulsara::TModuleInfo {
public:
  TModuleData() = default;
  explicit TModuleData(const Pulsara::TModuleInfo& info) : Pulsara::TModuleInfo(info) {}

  // Last measured voltage, in the unit of the voltage limits.
  uint32_t getDiagValue() const { return m_diagValue; }
  void setDiagValue(uint32_t value) { m_diagValue = value; }
  uint8_t getVoltageAlarm() const { return m_voltageAlarm; }
  void setVoltageAlarm(uint8_t active) { m_voltageAlarm = active; }
  uint8_t getCommunicationAlarm() const { return m_communicationAlarm; }
  void setCommunicationAlarm(uint8_t active) { m_communicationAlarm = active; }
  const std::map<int32_t, uint32_t>& getAlarmValues() const { return m_alarmValues; }
  void setAlarmValue(int32_t alarm, uint32_t value) { m_alarmValues[alarm] = value; }
  // The record part as the controller sent it, keeping the values and alarms.
  void setInfo(const Pulsara::TModuleInfo& info) { static_cast<Pulsara::TModuleInfo&>(*this) = info; }

private:
  uint32_t m_diagValue = 0;
  uint8_t m_voltageAlarm = 0;
  uint8_t m_communicationAlarm = 0;
  std::map<int32_t, uint32_t> m_alarmValues;
};

// A driver record with the current and alarms the controller reported later.
class TDriverData : public Pulsara::TDriverInfo {
public:
  TDriverData() = default;
  explicit TDriverData(const Pulsara::TDriverInfo& info) : Pulsara::TDriverInfo(info) {}

  // Last measured current, in the unit of the current limits.
  uint32_t getDiagValue() const { return m_diagValue; }
  void setDiagValue(uint32_t value) { m_diagValue = value; }
  uint8_t getCurrentAlarm() const { return m_currentAlarm; }
  void setCurrentAlarm(uint8_t active) { m_currentAlarm = active; }
  uint8_t getSolenoidAlarm() const { return m_solenoidAlarm; }
  void setSolenoidAlarm(uint8_t active) { m_solenoidAlarm = active; }
  const std::map<int32_t, uint32_t>& getAlarmValues() const { return m_alarmValues; }
  void setAlarmValue(int32_t alarm, uint32_t value) { m_alarmValues[alarm] = value; }
  void setInfo(const Pulsara::TDriverInfo& info) { static_cast<Pulsara::TDriverInfo&>(*this) = info; }

private:
  uint32_t m_diagValue = 0;
  uint8_t m_currentAlarm = 0;
  uint8_t m_solenoidAlarm = 0;
  std::map<int32_t, uint32_t> m_alarmValues;
};

// One alarm slot: raised while both bytes are nonzero.
struct TAlarmState {
  uint32_t alarm = 0;
  uint8_t present = 1;
  uint8_t active = 0;
  bool isRaised() const { return present != 0 && active != 0; }
  bool operator==(const TAlarmState& other) const {
    return alarm == other.alarm && present == other.present && active == other.active;
  }
};

// Everything the client knows of one boom; created on demand by the per-boom reports.
struct TBoomData {
  int32_t boom = -1;
  uint16_t locationCount = 0;
  std::vector<uint16_t> locationsPerSection;
  std::vector<std::string> boomInterfaceVersions;
  std::map<uint16_t, TModuleData> modules;
  std::map<uint16_t, TDriverData> drivers;
  std::vector<TUploadProgress> uploadProgress;
  std::vector<uint32_t> sectionStatus;
  uint16_t noOfBoomInterfaceModules = 0;
  uint16_t noOfStartTerminators = 0;
  uint16_t noOfEndTerminators = 0;
  TValueProfile actualPwmProfile;
  Pulsara::TApplicationRateProfile actualApplRateProfile;
  int16_t angularRateInUse = 0;
  int16_t angularRate[3] = {0, 0, 0};
  int16_t acceleration[3] = {0, 0, 0};
};

}  // namespace Dunmere
