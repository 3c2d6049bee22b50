// The Dunmere client's report handling: each report decoded, stored under the mutex, then announced.
//
// Every report is decoded completely before the mutex is taken, so that a broken one changes
// nothing: the catalogue's decoders reject short payloads, counts beyond the data and records that
// run past the payload, and such a report is dropped without a notification.
#include <mutex>

#include "implment/pulsara/src/dunmere/dunmereClient.h"

namespace Dunmere {

namespace {

using Notification = void (DunmereClient::*)();

uint8_t bit(uint8_t flags, int n) { return static_cast<uint8_t>((flags >> n) & 1u); }

}  // namespace

void DunmereClient::handleRxPacket(TPacket*& packet) {
  if (packet == nullptr) return;
  noticeController();
  const uint16_t id = packet->command();
  const libbase::TData& payload = packet->payload();
  if (isTripleReport(id)) {
    onTripleReport(id, payload);
    return;
  }
  switch (id) {
    case Msg::PulsaraReady: {
      TByteValue ready;
      if (!ready.decode(id, payload)) return;
      {
        std::lock_guard<threadfunc::mutex> guard(m_mutex);
        m_readyStatus = ready.value;
      }
      gotPulsaraReady();
      return;
    }
    case Msg::ServerSerialNumber: {
      TText serial;
      if (!serial.decode(id, payload)) return;
      {
        std::lock_guard<threadfunc::mutex> guard(m_mutex);
        m_serverSerialNumber = serial.text;
        onStartupPushBegins();
      }
      gotServerSerialNumber();
      return;
    }
    case Msg::BoomConfiguration:
    case Msg::NoOfBoomInterfaceModules:
    case Msg::NoOfStartTerminators:
    case Msg::NoOfEndTerminators:
    case Msg::BoomInterfaceVersion:
    case Msg::NumberOfSections:
    case Msg::LocationsPrSection:
    case Msg::ActualPwmProfile:
    case Msg::ActualAngularRate:
    case Msg::ActualAcceleration:
    case Msg::SectionStatus:
    case Msg::DriverUploadProgress:
    case Msg::ActualApplRateProfile: onBoomReport(id, payload); return;
    case Msg::PulsaraModuleAndDriverData:
    case Msg::SinglePulsaraModuleAndDriverData:
    case Msg::PulsaraModuleAndDriverInfo: onModuleReport(id, payload); return;
    case Msg::OperationMode:
    case Msg::TurnCompensationActive:
    case Msg::TargetPressure:
    case Msg::TargetPressureRange:
    case Msg::ActualPressure:
    case Msg::TargetPWMDutyCycle:
    case Msg::ActualPWMDutyCycle:
    case Msg::CurrentNozzleType:
    case Msg::CurrentDropletSize:
    case Msg::ServerFlowRate:
    case Msg::KeepFlow: onRegulationReport(id, payload); return;
    case Msg::RequestVehicleSpeed:
    case Msg::BackgroundSprayActive:
    case Msg::RegulationLogStatus:
    case Msg::NozzleVelocityCompensationLogStatus:
    case Msg::GyroDataLogStatus:
    case Msg::AccelerometerLogStatus:
    case Msg::CDebugDebugStatus:
    case Msg::SpotSprayLogStatus:
    case Msg::HasAccelerometer:
    case Msg::CameraConnection:
    case Msg::CameraTxCapabilities:
    case Msg::CameraRxCapabilities:
    case Msg::CameraValueLocks: onStatusReport(id, payload); return;
    case Msg::AlarmStatus: onAlarmStatus(payload); return;
    case Msg::DebugLogRecordTypes:
    case Msg::DebugLogActive:
    case Msg::DebugLogFilesMoved:
    case Msg::DebugLogRecordTypeState:
    case Msg::DebugLogCounters: onDebugLogReport(id, payload); return;
    default: return;  // requests and numbers the protocol does not have
  }
}

void DunmereClient::onTripleReport(uint16_t id, const libbase::TData& payload) {
  static const Notification kNotifications[] = {
      &DunmereClient::gotNozzleSpacing,
      &DunmereClient::gotPressureSensorMax,
      &DunmereClient::gotMinDutyCycle,
      &DunmereClient::gotControlHoldDelay,
      &DunmereClient::gotCoarseGain,
      &DunmereClient::gotFineGain,
      &DunmereClient::gotProportionalGain,
      &DunmereClient::gotIntegralGain,
      &DunmereClient::gotDerivativeGain,
      &DunmereClient::gotPWMFrequency,
      &DunmereClient::gotOnPulseDuration,
      &DunmereClient::gotHoldCurrentFreq,
      &DunmereClient::gotHoldCurrentDutyCycle,
      &DunmereClient::gotPhaseOffset,
      &DunmereClient::gotJumpPoint,
      &DunmereClient::gotMaxDutyCycle,
      &DunmereClient::gotPWMOffTime,
      &DunmereClient::gotLowVoltageLimit,
      &DunmereClient::gotHighVoltageLimit,
      &DunmereClient::gotLowAmpsLimit,
      &DunmereClient::gotHighAmpsLimit,
      &DunmereClient::gotSwitchPointToDouble,
      &DunmereClient::gotSwitchPointToSingle,
      &DunmereClient::gotHighPressureAlarm,
      &DunmereClient::gotDropletSizeDamping,
      &DunmereClient::gotNozzleMode,
      &DunmereClient::gotOrientation
  };
  static_assert(sizeof kNotifications / sizeof kNotifications[0] == kParameterCount - 1, "one per triple");
  TValue32 report;
  if (!report.decode(id, payload)) return;
  const uint32_t index = static_cast<uint32_t>(id - kFirstTripleReport) / 3;
  {
    std::lock_guard<threadfunc::mutex> guard(m_mutex);
    m_parameters[index] = static_cast<int32_t>(report.value);
  }
  (this->*kNotifications[index])();
}

void DunmereClient::onBoomReport(uint16_t id, const libbase::TData& payload) {
  std::unique_lock<threadfunc::mutex> guard(m_mutex, std::defer_lock);
  switch (id) {
    case Msg::BoomConfiguration: {
      TBoomConfiguration report;
      if (!report.decode(payload)) return;
      guard.lock();
      TBoomData& boom = boomRecord(report.boom);
      boom.locationCount = report.locations;
      boom.locationsPerSection.resize(report.sections, 0);
      guard.unlock();
      gotBoomConfiguration();
      return;
    }
    case Msg::NoOfBoomInterfaceModules:
    case Msg::NoOfStartTerminators:
    case Msg::NoOfEndTerminators: {
      TBoomByte report;
      if (!report.decode(id, payload)) return;
      guard.lock();
      TBoomData& boom = boomRecord(report.boom);
      if (id == Msg::NoOfBoomInterfaceModules) boom.noOfBoomInterfaceModules = report.value;
      else if (id == Msg::NoOfStartTerminators) boom.noOfStartTerminators = report.value;
      else boom.noOfEndTerminators = report.value;
      guard.unlock();
      if (id == Msg::NoOfBoomInterfaceModules) gotNoOfBoomInterfaceModules();
      else if (id == Msg::NoOfStartTerminators) gotNoOfStartTerminators();
      else gotNoOfEndTerminators();
      return;
    }
    case Msg::BoomInterfaceVersion: {
      TBoomInterfaceVersions report;
      if (!report.decode(payload)) return;
      guard.lock();
      TBoomData& boom = boomRecord(report.boom);
      boom.boom = report.boom;
      if (boom.boomInterfaceVersions.size() < report.versions.size()) boom.boomInterfaceVersions.resize(report.versions.size());
      for (std::size_t i = 0; i < report.versions.size(); ++i) boom.boomInterfaceVersions[i] = report.versions[i];
      guard.unlock();
      gotBoomInterfaceVersion(report.boom);
      return;
    }
    case Msg::NumberOfSections: {
      TBoomValue16 report;
      if (!report.decode(id, payload)) return;
      guard.lock();
      boomRecord(report.boom).locationsPerSection.resize(report.value, 0);
      guard.unlock();
      gotNumberOfSections(report.boom);
      return;
    }
    case Msg::LocationsPrSection: {
      TLocationsPerSection report;
      if (!report.decode(payload)) return;
      guard.lock();
      std::vector<uint16_t>& list = boomRecord(report.boom).locationsPerSection;
      if (list.size() < report.locations.size()) list.resize(report.locations.size(), 0);
      std::copy(report.locations.begin(), report.locations.end(), list.begin());
      guard.unlock();
      gotLocationsPrSection(report.boom);
      return;
    }
    case Msg::ActualPwmProfile: {
      TActualPwmProfile report;
      if (!report.decode(payload)) return;
      TValueProfile profile;
      for (const TPwmRange& range : report.ranges)
        profile.setRange(range.first, range.last, libbase::TParam<double>(range.pwmFirst),
                         libbase::TParam<double>(range.pwmLast));
      for (const TPwmLimit& limit : report.limits)
        profile.setLimitState(limit.first, limit.last,
                              limit.limit == 0 ? TValueProfile::kAtLowerLimit : TValueProfile::kAtUpperLimit);
      guard.lock();
      boomRecord(report.boom).actualPwmProfile = profile;
      guard.unlock();
      gotActualPwmProfile(report.boom);
      return;
    }
    case Msg::ActualAngularRate:
    case Msg::ActualAcceleration: {
      TAxes report;
      if (!report.decode(id, payload)) return;
      guard.lock();
      TBoomData& boom = boomRecord(report.boom);
      for (int axis = 0; axis < 3; ++axis) {
        if (id == Msg::ActualAngularRate) boom.angularRate[axis] = report.axes[axis];
        else boom.acceleration[axis] = report.axes[axis];
      }
      if (id == Msg::ActualAngularRate) boom.angularRateInUse = report.axes[3];
      guard.unlock();
      if (id == Msg::ActualAngularRate) gotActualAngularRate(report.boom);
      else gotActualAcceleration(report.boom);
      return;
    }
    case Msg::SectionStatus: {
      TSectionStatus report;
      if (!report.decode(payload)) return;
      guard.lock();
      boomRecord(report.boom).sectionStatus = report.words;
      guard.unlock();
      gotSectionStatus(report.boom);
      return;
    }
    case Msg::DriverUploadProgress: {
      TDriverUploadProgress report;
      if (!report.decode(payload)) return;
      guard.lock();
      boomRecord(report.boom).uploadProgress = report.networks;
      guard.unlock();
      gotDriverUploadProgress(report.boom);
      return;
    }
    case Msg::ActualApplRateProfile: {
      TActualApplRateProfile report;
      if (!report.decode(payload)) return;
      guard.lock();
      boomRecord(report.boom).actualApplRateProfile = report.profile;
      guard.unlock();
      gotActualApplRateProfile(report.boom);
      return;
    }
    default: return;
  }
}

void DunmereClient::onModuleReport(uint16_t id, const libbase::TData& payload) {
  // These reports update the records of a known boom only; an unknown boom's are dropped.
  std::unique_lock<threadfunc::mutex> guard(m_mutex, std::defer_lock);
  switch (id) {
    case Msg::PulsaraModuleAndDriverData: {
      TModuleAndDriverData report;
      if (!report.decode(payload)) return;
      guard.lock();
      TBoomData* boom = findBoom(report.boom);
      if (boom == nullptr) return;
      for (const TDiagEntry& entry : report.modules) {
        const auto found = boom->modules.find(entry.id);
        if (found != boom->modules.end()) found->second.setDiagValue(entry.value);
      }
      for (const TDiagEntry& entry : report.drivers) {
        const auto found = boom->drivers.find(entry.id);
        if (found != boom->drivers.end()) found->second.setDiagValue(entry.value);
      }
      guard.unlock();
      gotPulsaraModuleAndDriverData(report.boom);
      return;
    }
    case Msg::SinglePulsaraModuleAndDriverData: {
      TSingleModuleAndDriverData report;
      if (!report.decode(payload)) return;
      guard.lock();
      TBoomData* boom = findBoom(report.boom);
      if (boom == nullptr) return;
      const auto module = boom->modules.find(report.module.id);
      if (module != boom->modules.end()) module->second.setDiagValue(report.module.value);
      const auto driver = boom->drivers.find(report.driver.id);
      if (driver != boom->drivers.end()) driver->second.setDiagValue(report.driver.value);
      guard.unlock();
      gotSinglePulsaraModuleAndDriverData(report.boom, report.driver.id);
      return;
    }
    case Msg::PulsaraModuleAndDriverInfo: {
      TModuleAndDriverInfo report;
      if (!report.decode(payload)) return;
      guard.lock();
      TBoomData* boom = findBoom(report.boom);
      if (boom == nullptr) return;
      // Records missing from this report stay; listed ones keep their measured values and alarms.
      for (const Pulsara::TModuleInfo& info : report.modules) boom->modules[info.getId()].setInfo(info);
      for (const Pulsara::TDriverInfo& info : report.drivers) boom->drivers[info.getId()].setInfo(info);
      guard.unlock();
      gotPulsaraModuleAndDriverInfo(report.boom);
      return;
    }
    default: return;
  }
}

void DunmereClient::onRegulationReport(uint16_t id, const libbase::TData& payload) {
  std::unique_lock<threadfunc::mutex> guard(m_mutex, std::defer_lock);
  if (id == Msg::TargetPressureRange || id == Msg::ServerFlowRate) {
    TValuePair32 report;
    if (!report.decode(id, payload)) return;
    guard.lock();
    if (id == Msg::TargetPressureRange) {
      m_targetPressureMin = static_cast<int32_t>(report.first);
      m_targetPressureMax = static_cast<int32_t>(report.second);
    } else {
      m_serverFlowRate = static_cast<int32_t>(report.first);
      m_serverRateAdjust = static_cast<int32_t>(report.second);
    }
    guard.unlock();
    if (id == Msg::TargetPressureRange) gotTargetPressureRange();
    else gotServerFlowRate();
    return;
  }
  if (id == Msg::OperationMode || id == Msg::TurnCompensationActive || id == Msg::KeepFlow) {
    TByteValue report;
    if (!report.decode(id, payload)) return;
    guard.lock();
    if (id == Msg::OperationMode) m_parameters[kParameterCount - 1] = report.value;
    else if (id == Msg::TurnCompensationActive) m_turnCompensationActive = report.value != 0;
    else m_keepFlow = report.value;
    guard.unlock();
    if (id == Msg::OperationMode) gotOperationMode();
    else if (id == Msg::TurnCompensationActive) gotTurnCompensationActive();
    else gotKeepFlow(report.value);
    return;
  }
  TValue32 report;
  if (!report.decode(id, payload)) return;
  const int32_t value = static_cast<int32_t>(report.value);
  guard.lock();
  switch (id) {
    case Msg::TargetPressure: m_targetPressure = value; break;
    case Msg::ActualPressure: m_actualPressure = value; break;
    case Msg::TargetPWMDutyCycle: m_targetDutyCycle = value; break;
    case Msg::ActualPWMDutyCycle: m_actualDutyCycle = value; break;
    case Msg::CurrentNozzleType: m_currentNozzleType = value; break;
    case Msg::CurrentDropletSize: m_currentDropletSize = value; break;
    default: return;
  }
  guard.unlock();
  switch (id) {
    case Msg::TargetPressure: gotTargetPressure(); break;
    case Msg::ActualPressure: gotActualPressure(); break;
    case Msg::TargetPWMDutyCycle: gotTargetPWMDutyCycle(); break;
    case Msg::ActualPWMDutyCycle: gotActualPWMDutyCycle(); break;
    case Msg::CurrentNozzleType: gotCurrentNozzleType(); break;
    default: gotCurrentDropletSize(); break;
  }
}

void DunmereClient::onStatusReport(uint16_t id, const libbase::TData& payload) {
  if (id == Msg::RequestVehicleSpeed) {
    onRequestVehicleSpeed();
    return;
  }
  std::unique_lock<threadfunc::mutex> guard(m_mutex, std::defer_lock);
  if (id == Msg::CameraTxCapabilities || id == Msg::CameraRxCapabilities || id == Msg::CameraValueLocks) {
    TValue32 report;
    if (!report.decode(id, payload)) return;
    guard.lock();
    int32_t& word = id == Msg::CameraTxCapabilities   ? m_cameraTxCapabilities
                    : id == Msg::CameraRxCapabilities ? m_cameraRxCapabilities
                                                      : m_cameraValueLocks;
    word = static_cast<int32_t>(report.value);
    guard.unlock();
    if (id == Msg::CameraTxCapabilities) gotCameraTxCapabilities();
    else if (id == Msg::CameraRxCapabilities) gotCameraRxCapabilities();
    else gotCameraValueLocks();
    return;
  }
  struct TFlag {
    uint16_t id;
    uint8_t DunmereClient::*member;
    Notification notify;
  };
  static const TFlag kFlags[] = {
      {Msg::BackgroundSprayActive, &DunmereClient::m_backgroundSprayActive, &DunmereClient::gotBackgroundSprayActive},
      {Msg::RegulationLogStatus, &DunmereClient::m_regulationLogStatus, &DunmereClient::gotRegulationLogStatus},
      {Msg::NozzleVelocityCompensationLogStatus, &DunmereClient::m_nozzleVelocityCompensationLogStatus,
       &DunmereClient::gotNozzleVelocityCompensationLogStatus},
      {Msg::GyroDataLogStatus, &DunmereClient::m_gyroDataLogStatus, &DunmereClient::gotGyroDataLogStatus},
      {Msg::AccelerometerLogStatus, &DunmereClient::m_accelerometerLogStatus, &DunmereClient::gotAccelerometerLogStatus},
      {Msg::CDebugDebugStatus, &DunmereClient::m_cDebugDebugStatus, &DunmereClient::gotCDebugDebugStatus},
      {Msg::SpotSprayLogStatus, &DunmereClient::m_spotSprayLogStatus, &DunmereClient::gotSpotSprayLogStatus},
      {Msg::HasAccelerometer, &DunmereClient::m_hasAccelerometer, &DunmereClient::gotHasAccelerometer},
      {Msg::CameraConnection, &DunmereClient::m_cameraConnection, &DunmereClient::gotCameraConnection},
  };
  for (const TFlag& flag : kFlags) {
    if (flag.id != id) continue;
    TByteValue report;
    if (!report.decode(id, payload)) return;
    guard.lock();
    // Flags are kept as 0 or 1, whatever nonzero byte the controller sent.
    this->*flag.member = report.value != 0 ? 1 : 0;
    guard.unlock();
    (this->*flag.notify)();
    return;
  }
}

void DunmereClient::onAlarmStatus(const libbase::TData& payload) {
  TAlarmStatus report;
  if (!report.decode(payload)) return;
  const uint8_t present = bit(report.flags, 0);
  const uint8_t active = bit(report.flags, 1);
  {
    std::lock_guard<threadfunc::mutex> guard(m_mutex);
    if (report.alarm < kAlarmSlots) {
      m_alarms[report.alarm].present = present;
      m_alarms[report.alarm].active = active;
    }
    if (report.hasId()) {
      TBoomData& boom = boomRecord(report.boom);
      const auto module = boom.modules.find(report.id);
      const auto driver = boom.drivers.find(report.id);
      const bool withValue = report.hasValue();
      switch (report.alarm) {
        case 3:
          if (driver != boom.drivers.end()) driver->second.setSolenoidAlarm(active);
          break;
        case 11:
          if (module != boom.modules.end()) module->second.setCommunicationAlarm(active);
          break;
        case 4:
        case 5:
          if (withValue && module != boom.modules.end()) {
            module->second.setDiagValue(report.value);
            module->second.setVoltageAlarm(active);
            module->second.setAlarmValue(report.alarm, report.value);
          }
          break;
        case 6:
        case 7:
          if (withValue && driver != boom.drivers.end()) {
            driver->second.setDiagValue(report.value);
            driver->second.setCurrentAlarm(active);
            driver->second.setAlarmValue(report.alarm, report.value);
          }
          break;
        default: break;
      }
    }
  }
  gotAlarmStatus(report.alarm, report.hasId() ? report.id : 0);
}

void DunmereClient::onDebugLogReport(uint16_t id, const libbase::TData& payload) {
  std::unique_lock<threadfunc::mutex> guard(m_mutex, std::defer_lock);
  switch (id) {
    case Msg::DebugLogRecordTypes: {
      TRecordTypes report;
      if (!report.decode(payload)) return;
      stdlibHelpers::TStringList names;
      for (const std::string& name : report.names)
        if (!name.empty()) names.push_back(name);
      guard.lock();
      m_debugLogRecordTypes = names;
      guard.unlock();
      debugLogRecordTypesSignal.emit(names);
      return;
    }
    case Msg::DebugLogActive:
    case Msg::DebugLogFilesMoved: {
      TByteValue report;
      if (!report.decode(id, payload)) return;
      const bool on = report.value == 1;
      if (id == Msg::DebugLogFilesMoved) {
        debugLogFilesMovedSignal.emit(on);
        return;
      }
      guard.lock();
      m_debugLogActive = on;
      guard.unlock();
      debugLogActiveSignal.emit(on);
      return;
    }
    case Msg::DebugLogRecordTypeState: {
      TFlagText report;
      if (!report.decode(id, payload)) return;
      guard.lock();
      m_debugLogRecordTypeStates[report.text] = report.flag != 0;
      guard.unlock();
      debugLogRecordTypeStateSignal.emit(report.text, report.flag != 0);
      return;
    }
    case Msg::DebugLogCounters: {
      TDebugLogCounters report;
      if (!report.decode(payload)) return;
      guard.lock();
      m_debugLogCounters.values[0] = report.files;
      m_debugLogCounters.values[1] = report.maximum;
      m_debugLogCounters.values[2] = report.newest;
      m_debugLogCounters.movable = report.movable;
      guard.unlock();
      debugLogCountersSignal.emit(report.files, report.maximum, report.newest, report.movable);
      return;
    }
    default: return;
  }
}

}  // namespace Dunmere
