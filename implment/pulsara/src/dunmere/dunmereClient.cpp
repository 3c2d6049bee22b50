// The terminal program's connection to the controller service: construction, requests and getters.
#include "implment/pulsara/src/dunmere/dunmereClient.h"

#include <mutex>

namespace Dunmere {

namespace {
constexpr std::size_t kMaxText = 255;
}

DunmereClient::DunmereClient(int port, const char* host)
    : ProprietarySocketClient(port, host),
      sectionStatesSlot([this](BitArray bits) { setSectionStates(bits, 0); }),
      setDebugLogActiveSlot([this](bool active) { setDebugLogActive(active ? 1 : 0); }),
      moveDebugLogFilesSlot([this]() { moveDebugLogFiles(); }),
      setDebugLogRecordTypeSlot([this](std::string recordType, bool enable) {
        setDebugLogRecordType(recordType, enable ? 1 : 0);
      }),
      m_debugLogRecordTypeStates(10) {
  for (uint32_t alarm = 0; alarm < kAlarmSlots; ++alarm) m_alarms[alarm].alarm = alarm;
  ProprietarySocketClient::setConnectionLostHook(&DunmereClient::onLinkEnded);
}

DunmereClient::~DunmereClient() {
  // The reader thread calls into this object: it ends before any member goes; the watch first,
  // which may end a connection itself, and the keep-alive once the connection is gone.
  stopWatch();
  closeSocket(false);
  if (m_aliveThread) threadfunc::threadJoin(m_aliveThread);
}

void DunmereClient::onConnectionLost() {
  std::lock_guard<threadfunc::mutex> guard(m_mutex);
  m_readyStatus = 0;
  m_pushesOnLink = 0;
}

// ---- Requests ----

void DunmereClient::send(uint16_t id, const libbase::TData& payload) {
  if (!m_established) return;
  TPacket* packet = makePacket(id, payload).release();
  sendPacket(packet, false);
}

void DunmereClient::sendText(uint16_t id, const std::string& text) {
  if (text.size() > kMaxText) return;
  send(id, TText{text}.encode());
}

void DunmereClient::requestModuleVersion(uint8_t boom, uint16_t moduleId) {
  send(Msg::requestModuleVersion, TModuleVersionRequest{boom, moduleId}.encode());
}

void DunmereClient::setNumberOfSections(uint8_t boom, uint16_t count) {
  send(Msg::setNumberOfSections, TBoomValue16{boom, count}.encode());
}

void DunmereClient::setLocationsPerSection(uint8_t boom, uint16_t section, uint8_t count) {
  send(Msg::setLocationsPerSection, TLocationsPerSectionRequest{boom, section, count}.encode());
}

void DunmereClient::setSectionStates(const BitArray& bits, uint8_t boom) {
  send(Msg::setSectionStates, TSectionStates{boom, bits}.encode());
}

void DunmereClient::setFlowRateProfile(const Pulsara::TFlowRateProfile& profile) {
  send(Msg::setFlowRateProfile, TFlowRateProfileRequest{profile}.encode());
}

void DunmereClient::setApplRateProfile(const Pulsara::TApplicationRateProfile& profile) {
  send(Msg::setApplRateProfile, TApplRateProfileRequest{profile}.encode());
}

void DunmereClient::setPwmProfile(const Pulsara::TPwmRangeProfile& profile) {
  send(Msg::setPwmProfile, TPwmProfileRequest{profile}.encode());
}

void DunmereClient::setVehicleSpeed(uint16_t speed, bool reverse) {
  send(Msg::setVehicleSpeed, TVehicleSpeed{speed, reverse}.encode());
}

void DunmereClient::setBackgroundSpray(uint16_t level, uint8_t enable) {
  send(Msg::setBackgroundSpray, TBackgroundSpray{level, enable}.encode());
}

void DunmereClient::ignoreAlarm(uint16_t alarm, uint8_t flag, uint16_t id) {
  send(Msg::ignoreAlarm, TIgnoreAlarm{alarm, flag, id}.encode());
}

void DunmereClient::resetAlarms(uint8_t boom) {
  {
    std::lock_guard<threadfunc::mutex> guard(m_mutex);
    for (TAlarmState& alarm : m_alarms) alarm.active = 0;
    // The controller clears the alarms of the boom's modules and drivers as well and reports again
    // those whose cause lasts (dunmereClientMarks.cpp). A missing solenoid stays: the controller
    // keeps it out of its usable locations until the bus is numbered again.
    if (TBoomData* b = findBoom(boom)) clearModuleMarks(*b, false);
  }
  sendByte(Msg::resetAlarms, boom);
}

void DunmereClient::setRegulationLog(bool enable, const std::string& device) {
  if (device.size() > kMaxText) return;
  send(Msg::setRegulationLog, TFlagText{static_cast<uint8_t>(enable ? 1 : 0), device}.encode());
}

void DunmereClient::setBoomNetworkConfig(uint8_t network, const std::vector<NetworkDeviceKind>& kinds, uint8_t boom) {
  send(Msg::setBoomNetworkConfig, TBoomNetworkConfig{boom, network, kinds}.encode());
}

void DunmereClient::setPlatformDeviceConfig(const std::vector<PlatformDeviceKind>& kinds) {
  send(Msg::setPlatformDeviceConfig, TPlatformDeviceConfig{kinds}.encode());
}

void DunmereClient::setRateSegments(uint16_t segments) { send(Msg::setRateSegments, TValue16{segments}.encode()); }

void DunmereClient::setDebugLogRecordType(const std::string& recordType, uint8_t enable) {
  if (recordType.size() > kMaxText) return;
  send(Msg::setDebugLogRecordType, TFlagText{enable, recordType}.encode());
}

// ---- Getters ----

#define DUNMERE_GETTER(type, name, member)                 \
  type DunmereClient::name() const {                       \
    std::lock_guard<threadfunc::mutex> guard(m_mutex);     \
    return member;                                         \
  }

DUNMERE_GETTER(uint8_t, getKeepFlow, m_keepFlow)
DUNMERE_GETTER(int32_t, getPulsaraReadyStatus, m_readyStatus)
DUNMERE_GETTER(std::string, getServerSerialNumber, m_serverSerialNumber)
DUNMERE_GETTER(bool, getTurnCompensationActive, m_turnCompensationActive)
DUNMERE_GETTER(int32_t, getTargetPressure, m_targetPressure)
DUNMERE_GETTER(int32_t, getTargetPressureRangeMin, m_targetPressureMin)
DUNMERE_GETTER(int32_t, getTargetPressureRangeMax, m_targetPressureMax)
DUNMERE_GETTER(int32_t, getActualPressure, m_actualPressure)
DUNMERE_GETTER(int32_t, getTargetPWMDutyCycle, m_targetDutyCycle)
DUNMERE_GETTER(int32_t, getActualPWMDutyCycle, m_actualDutyCycle)
DUNMERE_GETTER(int32_t, getCurrentNozzleType, m_currentNozzleType)
DUNMERE_GETTER(int32_t, getCurrentDropletSize, m_currentDropletSize)
DUNMERE_GETTER(int32_t, getServerFlowRate, m_serverFlowRate)
DUNMERE_GETTER(int32_t, getServerRateAdjust, m_serverRateAdjust)
DUNMERE_GETTER(uint8_t, getRegulationLogStatus, m_regulationLogStatus)
DUNMERE_GETTER(uint8_t, getNozzleVelocityCompensationLogStatus, m_nozzleVelocityCompensationLogStatus)
DUNMERE_GETTER(uint8_t, getGyroDataLogStatus, m_gyroDataLogStatus)
DUNMERE_GETTER(uint8_t, getAccelerometerLogStatus, m_accelerometerLogStatus)
DUNMERE_GETTER(uint8_t, getSpotSprayLogStatus, m_spotSprayLogStatus)
DUNMERE_GETTER(uint8_t, getCDebugDebugStatus, m_cDebugDebugStatus)
DUNMERE_GETTER(uint8_t, getHasAccelerometer, m_hasAccelerometer)
DUNMERE_GETTER(uint8_t, getBackgroundSprayActive, m_backgroundSprayActive)
DUNMERE_GETTER(uint8_t, getCameraConnection, m_cameraConnection)
DUNMERE_GETTER(int32_t, getCameraTxCapabilities, m_cameraTxCapabilities)
DUNMERE_GETTER(int32_t, getCameraRxCapabilities, m_cameraRxCapabilities)
DUNMERE_GETTER(int32_t, getCameraValueLocks, m_cameraValueLocks)
DUNMERE_GETTER(stdlibHelpers::TStringList, getDebugLogRecordTypes, m_debugLogRecordTypes)
DUNMERE_GETTER(bool, getDebugLogActive, m_debugLogActive)
DUNMERE_GETTER(bool, getDebugLogCountersFlag, m_debugLogCounters.movable)

#undef DUNMERE_GETTER

std::unordered_map<std::string, bool> DunmereClient::getDebugLogRecordTypeStates() const {
  std::lock_guard<threadfunc::mutex> guard(m_mutex);
  return m_debugLogRecordTypeStates;
}

uint32_t DunmereClient::getDebugLogCounter(uint32_t index) const {
  std::lock_guard<threadfunc::mutex> guard(m_mutex);
  return index < 3 ? m_debugLogCounters.values[index] : 0;
}

int32_t DunmereClient::parameter(uint32_t index) const {
  std::lock_guard<threadfunc::mutex> guard(m_mutex);
  return index < kParameterCount ? m_parameters[index] : 0;
}

void DunmereClient::forgetBooms() {
  std::lock_guard<threadfunc::mutex> guard(m_mutex);
  m_booms.clear();
}

TBoomData& DunmereClient::boomRecord(uint8_t boom) {
  if (m_booms.size() <= boom) m_booms.resize(static_cast<std::size_t>(boom) + 1);
  return m_booms[boom];
}

const TBoomData* DunmereClient::findBoom(uint8_t boom) const { return boom < m_booms.size() ? &m_booms[boom] : nullptr; }
TBoomData* DunmereClient::findBoom(uint8_t boom) { return boom < m_booms.size() ? &m_booms[boom] : nullptr; }

template <typename T, typename F>
T DunmereClient::fromBoom(uint8_t boom, T neutral, F read) const {
  std::lock_guard<threadfunc::mutex> guard(m_mutex);
  const TBoomData* record = findBoom(boom);
  return record != nullptr ? read(*record) : neutral;
}

uint16_t DunmereClient::getBoomLocationCount(uint8_t boom) const {
  return fromBoom<uint16_t>(boom, 0, [](const TBoomData& b) { return b.locationCount; });
}

uint32_t DunmereClient::getBoomSectionCount(uint8_t boom) const {
  return fromBoom<uint32_t>(boom, 0, [](const TBoomData& b) { return static_cast<uint32_t>(b.locationsPerSection.size()); });
}

int32_t DunmereClient::getBoomSectionCountOrError(uint8_t boom) const {
  return fromBoom<int32_t>(boom, -1, [](const TBoomData& b) { return static_cast<int32_t>(b.locationsPerSection.size()); });
}

std::vector<uint16_t> DunmereClient::getLocationsPerSection(uint8_t boom) const {
  return fromBoom<std::vector<uint16_t>>(boom, {}, [](const TBoomData& b) { return b.locationsPerSection; });
}

uint32_t DunmereClient::getBoomModuleCount(uint8_t boom) const {
  return fromBoom<uint32_t>(boom, 0, [](const TBoomData& b) { return static_cast<uint32_t>(b.modules.size()); });
}

uint32_t DunmereClient::getBoomDriverCount(uint8_t boom) const {
  return fromBoom<uint32_t>(boom, 0, [](const TBoomData& b) { return static_cast<uint32_t>(b.drivers.size()); });
}

uint16_t DunmereClient::getNoOfBoomInterfaceModules(uint8_t boom) const {
  return fromBoom<uint16_t>(boom, 0, [](const TBoomData& b) { return b.noOfBoomInterfaceModules; });
}

uint16_t DunmereClient::getNoOfStartTerminators(uint8_t boom) const {
  return fromBoom<uint16_t>(boom, 0, [](const TBoomData& b) { return b.noOfStartTerminators; });
}

uint16_t DunmereClient::getNoOfEndTerminators(uint8_t boom) const {
  return fromBoom<uint16_t>(boom, 0, [](const TBoomData& b) { return b.noOfEndTerminators; });
}

std::string DunmereClient::getBoomInterfaceVersion(uint8_t boom, uint32_t index) const {
  return fromBoom<std::string>(boom, std::string(), [index](const TBoomData& b) {
    return index < b.boomInterfaceVersions.size() ? b.boomInterfaceVersions[index] : std::string();
  });
}

TModuleData DunmereClient::getModuleData(uint8_t boom, uint16_t moduleId) const {
  return fromBoom<TModuleData>(boom, TModuleData(), [moduleId](const TBoomData& b) {
    const auto found = b.modules.find(moduleId);
    return found != b.modules.end() ? found->second : TModuleData();
  });
}

TDriverData DunmereClient::getDriverData(uint8_t boom, uint16_t driverId) const {
  return fromBoom<TDriverData>(boom, TDriverData(), [driverId](const TBoomData& b) {
    const auto found = b.drivers.find(driverId);
    return found != b.drivers.end() ? found->second : TDriverData();
  });
}

TValueProfile DunmereClient::getActualPwmProfile(uint8_t boom) const {
  return fromBoom<TValueProfile>(boom, TValueProfile(), [](const TBoomData& b) { return b.actualPwmProfile; });
}

Pulsara::TApplicationRateProfile DunmereClient::getActualApplRateProfile(uint8_t boom) const {
  return fromBoom<Pulsara::TApplicationRateProfile>(boom, Pulsara::TApplicationRateProfile(),
                                                    [](const TBoomData& b) { return b.actualApplRateProfile; });
}

int16_t DunmereClient::getBoomAngularRate(uint8_t boom, uint32_t axis) const {
  return fromBoom<int16_t>(boom, 0, [axis](const TBoomData& b) { return axis < 3 ? b.angularRate[axis] : int16_t(0); });
}

int16_t DunmereClient::getBoomAngularRateInUse(uint8_t boom) const {
  return fromBoom<int16_t>(boom, 0, [](const TBoomData& b) { return b.angularRateInUse; });
}

int16_t DunmereClient::getBoomAcceleration(uint8_t boom, uint32_t axis) const {
  return fromBoom<int16_t>(boom, 0, [axis](const TBoomData& b) { return axis < 3 ? b.acceleration[axis] : int16_t(0); });
}

std::vector<uint32_t> DunmereClient::getBoomSectionStatus(uint8_t boom) const {
  return fromBoom<std::vector<uint32_t>>(boom, {}, [](const TBoomData& b) { return b.sectionStatus; });
}

std::vector<TUploadProgress> DunmereClient::getDriverUploadProgress(uint8_t boom) const {
  return fromBoom<std::vector<TUploadProgress>>(boom, {}, [](const TBoomData& b) { return b.uploadProgress; });
}

TUploadProgress DunmereClient::getDriverUploadProgressTotal(uint8_t boom) const {
  return fromBoom<TUploadProgress>(boom, TUploadProgress(), [](const TBoomData& b) {
    TUploadProgress total;
    for (const TUploadProgress& network : b.uploadProgress) total += network;
    return total;
  });
}

TAlarmState DunmereClient::getAlarmStatus(uint32_t alarm) const {
  std::lock_guard<threadfunc::mutex> guard(m_mutex);
  return alarm < kAlarmSlots ? m_alarms[alarm] : TAlarmState();
}

}  // namespace Dunmere
