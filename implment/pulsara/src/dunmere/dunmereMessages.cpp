// The Dunmere protocol's message numbers, their length rules and the start-up push, for client and server.
#include "implment/pulsara/src/dunmere/dunmereMessages.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace Dunmere {

namespace {

constexpr TDirection Q = TDirection::Request;
constexpr TDirection R = TDirection::Report;
constexpr TLengthRule None = TLengthRule::None;
constexpr TLengthRule AtLeast = TLengthRule::AtLeast;
constexpr TLengthRule Exactly = TLengthRule::Exactly;
constexpr TLengthRule Bounded = TLengthRule::Bounded;

// Every message of the protocol, by number. The triples are added by the table builder below.
constexpr TMessageInfo kMessages[] = {
    {Msg::PulsaraReady, "PulsaraReady", R, AtLeast, 1},
    {Msg::requestPulsaraReady, "requestPulsaraReady", Q, None, 0},
    {Msg::requestServerSerialNumber, "requestServerSerialNumber", Q, None, 0},
    {Msg::ServerSerialNumber, "ServerSerialNumber", R, AtLeast, 1},
    {Msg::BoomConfiguration, "BoomConfiguration", R, AtLeast, 5},
    {Msg::NoOfBoomInterfaceModules, "NoOfBoomInterfaceModules", R, AtLeast, 2},
    {Msg::NoOfStartTerminators, "NoOfStartTerminators", R, AtLeast, 2},
    {Msg::NoOfEndTerminators, "NoOfEndTerminators", R, AtLeast, 2},
    {Msg::requestBoomInterfaceVersion, "requestBoomInterfaceVersion", Q, AtLeast, 1},
    {Msg::requestModuleAndDriverData, "requestModuleAndDriverData", Q, AtLeast, 1},
    {Msg::requestModuleVersion, "requestModuleVersion", Q, AtLeast, 3},
    {Msg::requestModuleAndDriverInfo, "requestModuleAndDriverInfo", Q, AtLeast, 1},
    {Msg::PulsaraModuleAndDriverData, "PulsaraModuleAndDriverData", R, AtLeast, 5},
    {Msg::SinglePulsaraModuleAndDriverData, "SinglePulsaraModuleAndDriverData", R, AtLeast, 13},
    {Msg::PulsaraModuleAndDriverInfo, "PulsaraModuleAndDriverInfo", R, AtLeast, 5},
    {Msg::BoomInterfaceVersion, "BoomInterfaceVersion", R, AtLeast, 2},
    {Msg::NumberOfSections, "NumberOfSections", R, AtLeast, 3},
    {Msg::setNumberOfSections, "setNumberOfSections", Q, AtLeast, 3},
    {Msg::requestNumberOfSections, "requestNumberOfSections", Q, AtLeast, 1},
    {Msg::LocationsPrSection, "LocationsPrSection", R, AtLeast, 3},
    {Msg::setLocationsPerSection, "setLocationsPerSection", Q, AtLeast, 4},
    {Msg::requestLocationsPerSection, "requestLocationsPerSection", Q, AtLeast, 1},
    {Msg::OperationMode, "OperationMode", R, AtLeast, 1},
    {Msg::setOperationMode, "setOperationMode", Q, AtLeast, 1},
    {Msg::requestOperationMode, "requestOperationMode", Q, None, 0},
    {Msg::setSectionStates, "setSectionStates", Q, AtLeast, 3},
    {Msg::TurnCompensationActive, "TurnCompensationActive", R, AtLeast, 1},
    {Msg::setTurnCompensationActive, "setTurnCompensationActive", Q, AtLeast, 1},
    {Msg::TargetPressure, "TargetPressure", R, AtLeast, 4},
    {Msg::setTargetPressure, "setTargetPressure", Q, AtLeast, 4},
    {Msg::requestTargetPressure, "requestTargetPressure", Q, None, 0},
    {Msg::TargetPressureRange, "TargetPressureRange", R, AtLeast, 8},
    {Msg::setTargetPressureRange, "setTargetPressureRange", Q, AtLeast, 8},
    {Msg::requestTargetPressureRange, "requestTargetPressureRange", Q, None, 0},
    {Msg::ActualPressure, "ActualPressure", R, AtLeast, 4},
    {Msg::requestActualPressure, "requestActualPressure", Q, None, 0},
    {Msg::TargetPWMDutyCycle, "TargetPWMDutyCycle", R, AtLeast, 4},
    {Msg::setTargetDutyCycle, "setTargetDutyCycle", Q, AtLeast, 4},
    {Msg::requestTargetDutyCycle, "requestTargetDutyCycle", Q, None, 0},
    {Msg::ActualPWMDutyCycle, "ActualPWMDutyCycle", R, AtLeast, 4},
    {Msg::requestActualDutyCycle, "requestActualDutyCycle", Q, None, 0},
    {Msg::ActualPwmProfile, "ActualPwmProfile", R, AtLeast, 3},
    {Msg::setFlowRateProfile, "setFlowRateProfile", Q, AtLeast, 9},
    {Msg::setActualFlowRate, "setActualFlowRate", Q, AtLeast, 4},
    {Msg::setActualFlowrateBoost, "setActualFlowrateBoost", Q, AtLeast, 4},
    {Msg::setNozzleData, "setNozzleData", Q, AtLeast, 8},
    {Msg::ActualAngularRate, "ActualAngularRate", R, AtLeast, 9},
    {Msg::requestActualAngularRate, "requestActualAngularRate", Q, None, 0},
    {Msg::ActualAcceleration, "ActualAcceleration", R, AtLeast, 7},
    {Msg::requestActualAcceleration, "requestActualAcceleration", Q, None, 0},
    {Msg::CurrentNozzleType, "CurrentNozzleType", R, AtLeast, 4},
    {Msg::setNozzleType, "setNozzleType", Q, AtLeast, 4},
    {Msg::requestCurrentNozzleType, "requestCurrentNozzleType", Q, None, 0},
    {Msg::CurrentDropletSize, "CurrentDropletSize", R, AtLeast, 4},
    {Msg::requestCurrentDropletSize, "requestCurrentDropletSize", Q, None, 0},
    {Msg::SectionStatus, "SectionStatus", R, AtLeast, 3},
    {Msg::requestSectionStatus, "requestSectionStatus", Q, AtLeast, 1},
    {Msg::RequestVehicleSpeed, "RequestVehicleSpeed", R, None, 0},
    {Msg::setVehicleSpeed, "setVehicleSpeed", Q, AtLeast, 3},
    {Msg::BackgroundSprayActive, "BackgroundSprayActive", R, AtLeast, 1},
    {Msg::setBackgroundSpray, "setBackgroundSpray", Q, Bounded, 0},
    {Msg::resetFactorySettings, "resetFactorySettings", Q, None, 0},
    {Msg::resetDriverBus, "resetDriverBus", Q, AtLeast, 1},
    {Msg::AlarmStatus, "AlarmStatus", R, AtLeast, 4},
    {Msg::ignoreAlarm, "ignoreAlarm", Q, AtLeast, 5},
    {Msg::resetAlarms, "resetAlarms", Q, AtLeast, 1},
    {Msg::resetGyroscope, "resetGyroscope", Q, None, 0},
    {Msg::calculateOrientation, "calculateOrientation", Q, None, 0},
    {Msg::setRegulationLog, "setRegulationLog", Q, AtLeast, 2},
    {Msg::setRegulationLogDevice, "setRegulationLogDevice", Q, AtLeast, 1},
    {Msg::setNozzleVelocityCompensationLogDevice, "setNozzleVelocityCompensationLogDevice", Q, AtLeast, 1},
    {Msg::setGyroDataLogDevice, "setGyroDataLogDevice", Q, AtLeast, 1},
    {Msg::setAccelerometerLogDevice, "setAccelerometerLogDevice", Q, AtLeast, 1},
    {Msg::setBoomNetworkConfig, "setBoomNetworkConfig", Q, AtLeast, 3},
    {Msg::setPlatformDeviceConfig, "setPlatformDeviceConfig", Q, AtLeast, 1},
    {Msg::DriverUploadProgress, "DriverUploadProgress", R, AtLeast, 2},
    {Msg::setAngularRate, "setAngularRate", Q, AtLeast, 4},
    {Msg::setExternalPressure, "setExternalPressure", Q, AtLeast, 4},
    {Msg::ServerFlowRate, "ServerFlowRate", R, AtLeast, 8},
    {Msg::setSolenoidNotOpenMode, "setSolenoidNotOpenMode", Q, AtLeast, 1},
    {Msg::setApplRateProfile, "setApplRateProfile", Q, AtLeast, 4},
    {Msg::ActualApplRateProfile, "ActualApplRateProfile", R, AtLeast, 3},
    {Msg::setPwmProfile, "setPwmProfile", Q, AtLeast, 4},
    {Msg::setClientCapabilities, "setClientCapabilities", Q, Bounded, 0},
    {Msg::requestRegulationLogStatus, "requestRegulationLogStatus", Q, None, 0},
    {Msg::RegulationLogStatus, "RegulationLogStatus", R, AtLeast, 1},
    {Msg::requestNozzleVelocityCompensationLogStatus, "requestNozzleVelocityCompensationLogStatus", Q, None, 0},
    {Msg::NozzleVelocityCompensationLogStatus, "NozzleVelocityCompensationLogStatus", R, AtLeast, 1},
    {Msg::requestGyroDataLogStatus, "requestGyroDataLogStatus", Q, None, 0},
    {Msg::GyroDataLogStatus, "GyroDataLogStatus", R, AtLeast, 1},
    {Msg::requestAccelerometerLogStatus, "requestAccelerometerLogStatus", Q, None, 0},
    {Msg::AccelerometerLogStatus, "AccelerometerLogStatus", R, AtLeast, 1},
    {Msg::requestCDebugDebugStatus, "requestCDebugDebugStatus", Q, None, 0},
    {Msg::CDebugDebugStatus, "CDebugDebugStatus", R, AtLeast, 1},
    {Msg::resetCDebugToDefault, "resetCDebugToDefault", Q, None, 0},
    {Msg::requestHasAccelerometer, "requestHasAccelerometer", Q, None, 0},
    {Msg::HasAccelerometer, "HasAccelerometer", R, AtLeast, 1},
    {Msg::CameraConnection, "CameraConnection", R, AtLeast, 1},
    {Msg::CameraTxCapabilities, "CameraTxCapabilities", R, AtLeast, 4},
    {Msg::CameraRxCapabilities, "CameraRxCapabilities", R, AtLeast, 4},
    {Msg::CameraValueLocks, "CameraValueLocks", R, AtLeast, 4},
    {Msg::setNozzlePressureRange, "setNozzlePressureRange", Q, AtLeast, 8},
    {Msg::KeepFlow, "KeepFlow", R, AtLeast, 1},
    {Msg::setKeepFlow, "setKeepFlow", Q, Bounded, 0},
    {Msg::requestKeepFlow, "requestKeepFlow", Q, None, 0},
    {Msg::setGuiReady, "setGuiReady", Q, Bounded, 0},
    {Msg::setRateSegments, "setRateSegments", Q, Bounded, 0},
    {Msg::setDebugLogActive, "setDebugLogActive", Q, Bounded, 0},
    {Msg::moveDebugLogFiles, "moveDebugLogFiles", Q, None, 0},
    {Msg::setDebugLogRecordType, "setDebugLogRecordType", Q, Bounded, 0},
    {Msg::DebugLogRecordTypes, "DebugLogRecordTypes", R, AtLeast, 1},
    {Msg::DebugLogActive, "DebugLogActive", R, AtLeast, 1},
    {Msg::DebugLogFilesMoved, "DebugLogFilesMoved", R, AtLeast, 1},
    {Msg::DebugLogRecordTypeState, "DebugLogRecordTypeState", R, AtLeast, 2},
    {Msg::DebugLogCounters, "DebugLogCounters", R, AtLeast, 7},
    {Msg::setSpotSprayLogDevice, "setSpotSprayLogDevice", Q, Bounded, 0},
    {Msg::requestSpotSprayLogStatus, "requestSpotSprayLogStatus", Q, None, 0},
    {Msg::SpotSprayLogStatus, "SpotSprayLogStatus", R, AtLeast, 1},
};

// Names of the triples, by report number: report N, set request N + 1, get request N + 2.
struct TTripleNames {
  uint16_t report;
  const char* reportName;
  const char* setName;
  const char* getName;
};
constexpr TTripleNames kTriples[] = {
    {Msg::NozzleSpacing, "NozzleSpacing", "setNozzleSpacing", "requestNozzleSpacing"},
    {Msg::PressureSensorMax, "PressureSensorMax", "setPressureSensorMax", "requestPressureSensorMax"},
    {Msg::MinDutyCycle, "MinDutyCycle", "setMinDutyCycle", "requestMinDutyCycle"},
    {Msg::ControlHoldDelay, "ControlHoldDelay", "setControlHoldDelay", "requestControlHoldDelay"},
    {Msg::CoarseGain, "CoarseGain", "setCoarseGain", "requestCoarseGain"},
    {Msg::FineGain, "FineGain", "setFineGain", "requestFineGain"},
    {Msg::ProportionalGain, "ProportionalGain", "setProportionalGain", "requestProportionalGain"},
    {Msg::IntegralGain, "IntegralGain", "setIntegralGain", "requestIntegralGain"},
    {Msg::DerivativeGain, "DerivativeGain", "setDerivativeGain", "requestDerivativeGain"},
    {Msg::PWMFrequency, "PWMFrequency", "setPWMFrequency", "requestPWMFrequency"},
    {Msg::OnPulseDuration, "OnPulseDuration", "setOnPulseDuration", "requestOnPulseDuration"},
    {Msg::HoldCurrentFreq, "HoldCurrentFreq", "setHoldCurrentFreq", "requestHoldCurrentFreq"},
    {Msg::HoldCurrentDutyCycle, "HoldCurrentDutyCycle", "setHoldCurrentDutyCycle", "requestHoldCurrentDutyCycle"},
    {Msg::PhaseOffset, "PhaseOffset", "setPhaseOffset", "requestPhaseOffset"},
    {Msg::JumpPoint, "JumpPoint", "setJumpPoint", "requestJumpPoint"},
    {Msg::MaxDutyCycle, "MaxDutyCycle", "setMaxDutyCycle", "requestMaxDutyCycle"},
    {Msg::PWMOffTime, "PWMOffTime", "setPWMOffTime", "requestPWMOffTime"},
    {Msg::LowVoltageLimit, "LowVoltageLimit", "setLowVoltageLimit", "requestLowVoltageLimit"},
    {Msg::HighVoltageLimit, "HighVoltageLimit", "setHighVoltageLimit", "requestHighVoltageLimit"},
    {Msg::LowAmpsLimit, "LowAmpsLimit", "setLowCurrentLimit", "requestLowAmpsLimit"},
    {Msg::HighAmpsLimit, "HighAmpsLimit", "setHighCurrentLimit", "requestHighAmpsLimit"},
    {Msg::SwitchPointToDouble, "SwitchPointToDouble", "setSwitchPointToDouble", "requestSwitchPointToDouble"},
    {Msg::SwitchPointToSingle, "SwitchPointToSingle", "setSwitchPointToSingle", "requestSwitchPointToSingle"},
    {Msg::HighPressureAlarm, "HighPressureAlarm", "setHighPressureAlarm", "requestHighPressureAlarm"},
    {Msg::DropletSizeDamping, "DropletSizeDamping", "setDropletSizeDamping", "requestDropletSizeDamping"},
    {Msg::NozzleMode, "NozzleMode", "setNozzleMode", "requestNozzleMode"},
    {Msg::Orientation, "Orientation", "setOrientation", "requestOrientation"},
};

using TTable = std::array<TMessageInfo, std::size(kMessages) + 3 * std::size(kTriples)>;

const TTable& table() {
  static const TTable sorted = [] {
    TTable rows{};
    std::size_t n = 0;
    for (const TMessageInfo& row : kMessages) rows[n++] = row;
    for (const TTripleNames& triple : kTriples) {
      rows[n++] = {triple.report, triple.reportName, R, AtLeast, 4};
      // The orientation is the one setting whose request must be exactly one uint32.
      rows[n++] = {static_cast<uint16_t>(triple.report + 1), triple.setName, Q,
                   triple.report == Msg::Orientation ? Exactly : AtLeast, 4};
      rows[n++] = {static_cast<uint16_t>(triple.report + 2), triple.getName, Q, None, 0};
    }
    std::sort(rows.begin(), rows.end(), [](const TMessageInfo& a, const TMessageInfo& b) { return a.id < b.id; });
    return rows;
  }();
  return sorted;
}

}  // namespace

const TMessageInfo* findMessage(uint16_t id) {
  const TTable& rows = table();
  const auto at = std::lower_bound(rows.begin(), rows.end(), id,
                                   [](const TMessageInfo& row, uint16_t value) { return row.id < value; });
  return at != rows.end() && at->id == id ? &*at : nullptr;
}

bool lengthAccepted(uint16_t id, uint32_t size) {
  const TMessageInfo* row = findMessage(id);
  if (row == nullptr) return false;
  switch (row->rule) {
    case TLengthRule::None:
    case TLengthRule::Bounded: return true;
    case TLengthRule::AtLeast: return size >= row->minimum;
    case TLengthRule::Exactly: return size == row->minimum;
  }
  return false;
}

const char* messageName(uint16_t id) {
  const TMessageInfo* row = findMessage(id);
  return row != nullptr ? row->name : "unknown";
}

std::vector<TPushItem> startupPushSequence(uint8_t boomCount) {
  std::vector<TPushItem> items;
  auto service = [&](uint16_t id) { items.push_back({id, -1}); };
  auto perBoom = [&](uint16_t id) {
    for (int16_t boom = 0; boom < boomCount; ++boom) items.push_back({id, boom});
  };
  service(Msg::ServerSerialNumber);
  for (uint16_t id : {Msg::BoomConfiguration, Msg::NoOfBoomInterfaceModules, Msg::NoOfStartTerminators,
                      Msg::NoOfEndTerminators, Msg::BoomInterfaceVersion, Msg::NumberOfSections,
                      Msg::PulsaraModuleAndDriverData, Msg::PulsaraModuleAndDriverInfo})
    perBoom(id);
  // A receiver learns the section count right before the list.
  for (int16_t boom = 0; boom < boomCount; ++boom) {
    items.push_back({Msg::NumberOfSections, boom});
    items.push_back({Msg::LocationsPrSection, boom});
  }
  for (uint16_t id = kFirstTripleReport; id <= kLastTripleReport; id = static_cast<uint16_t>(id + 3)) service(id);
  for (uint16_t id : {Msg::OperationMode, Msg::TargetPressure, Msg::TargetPressureRange, Msg::ActualPressure,
                      Msg::TargetPWMDutyCycle, Msg::ActualPWMDutyCycle})
    service(id);
  perBoom(Msg::ActualAngularRate);
  perBoom(Msg::ActualAcceleration);
  service(Msg::CurrentNozzleType);
  service(Msg::CurrentDropletSize);
  perBoom(Msg::SectionStatus);
  service(Msg::HasAccelerometer);
  return items;
}

}  // namespace Dunmere
