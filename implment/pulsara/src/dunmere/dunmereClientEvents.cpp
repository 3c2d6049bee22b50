// The Dunmere client of a program: every report notification posted as an event of the program's table.
#include "implment/pulsara/src/dunmere/dunmereClientEvents.h"

#include <atomic>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>

#include "base/src/debuglog/cdebug.h"
#include "base/src/events/eventQueue.h"

namespace Dunmere {

namespace {
std::atomic<int32_t> gEventPriority{2};
}  // namespace

const TClientEventTable& defaultClientEvents() {
  static const TClientEventTable table = {
      188, 189, 190, 191, 192, 193, 194, 195, 196, 197, 198, 199, 200, 201, 202, 203, 204, 205,
      206, 207, 208, 210, 211, 212, 213, 214, 215, 216, 217, 218, 219, 220, 221, 222, 223, 224,
      225, 226, 227, 228, 229, 230, 231, 232, 233, 235, 236, 237, 238, 239, 241, 242, 243, 259,
      240, 250, 244, 245, 246, 247, 248, 249, 251, 252, 253, 254, 255, 256, 257, 258};
  return table;
}

DunmereClient_VLevents::DunmereClient_VLevents(int port, const char* host, const TClientEventTable& events)
    : DunmereClient(port, host), m_events(events) {}

DunmereClient_VLevents::~DunmereClient_VLevents() {
  // No notification may reach this part of the object once its destruction has begun.
  stopWatch();
  closeSocket(false);
}

void DunmereClient_VLevents::post(TClientNotification notification, uint32_t parameter) {
  const uint32_t event = m_events[static_cast<std::size_t>(notification)];
  if (event != 0) eventPost(gEventPriority.load(), event, parameter);
}

void DunmereClient_VLevents::printLine(const char* label, int64_t value) {
  std::ostringstream line;
  line << label << value << "\n";
  std::cout << line.str() << std::flush;
}

void DunmereClient_VLevents::gotPulsaraReady() {
  post(TClientNotification::GotPulsaraReady, 0);
}

void DunmereClient_VLevents::gotServerSerialNumber() {
  post(TClientNotification::GotServerSerialNumber, 0);
}

void DunmereClient_VLevents::gotBoomConfiguration() {
  post(TClientNotification::GotBoomConfiguration, 0);
}

void DunmereClient_VLevents::gotNoOfBoomInterfaceModules() {
  post(TClientNotification::GotNoOfBoomInterfaceModules, 0);
}

void DunmereClient_VLevents::gotNoOfStartTerminators() {
  post(TClientNotification::GotNoOfStartTerminators, 0);
}

void DunmereClient_VLevents::gotNoOfEndTerminators() {
  post(TClientNotification::GotNoOfEndTerminators, 0);
}

void DunmereClient_VLevents::gotPulsaraModuleAndDriverData(uint8_t boom) {
  post(TClientNotification::GotPulsaraModuleAndDriverData, boom);
}

void DunmereClient_VLevents::gotSinglePulsaraModuleAndDriverData(uint8_t boom, uint16_t driverId) {
  post(TClientNotification::GotSinglePulsaraModuleAndDriverData, static_cast<uint32_t>(driverId) * 65536u + boom);
}

void DunmereClient_VLevents::gotPulsaraModuleAndDriverInfo(uint8_t boom) {
  post(TClientNotification::GotPulsaraModuleAndDriverInfo, boom);
}

void DunmereClient_VLevents::gotBoomInterfaceVersion(uint8_t boom) {
  post(TClientNotification::GotBoomInterfaceVersion, boom);
}

void DunmereClient_VLevents::gotNumberOfSections(uint8_t boom) {
  post(TClientNotification::GotNumberOfSections, boom);
}

void DunmereClient_VLevents::gotLocationsPrSection(uint8_t boom) {
  post(TClientNotification::GotLocationsPrSection, boom);
}

void DunmereClient_VLevents::gotNozzleSpacing() {
  post(TClientNotification::GotNozzleSpacing, 0);
}

void DunmereClient_VLevents::gotPressureSensorMax() {
  post(TClientNotification::GotPressureSensorMax, 0);
}

void DunmereClient_VLevents::gotMinDutyCycle() {
  post(TClientNotification::GotMinDutyCycle, 0);
}

void DunmereClient_VLevents::gotControlHoldDelay() {
  post(TClientNotification::GotControlHoldDelay, 0);
}

void DunmereClient_VLevents::gotCoarseGain() {
  post(TClientNotification::GotCoarseGain, 0);
}

void DunmereClient_VLevents::gotFineGain() {
  post(TClientNotification::GotFineGain, 0);
}

void DunmereClient_VLevents::gotProportionalGain() {
  post(TClientNotification::GotProportionalGain, 0);
}

void DunmereClient_VLevents::gotIntegralGain() {
  post(TClientNotification::GotIntegralGain, 0);
}

void DunmereClient_VLevents::gotDerivativeGain() {
  post(TClientNotification::GotDerivativeGain, 0);
}

void DunmereClient_VLevents::gotPWMFrequency() {
  post(TClientNotification::GotPWMFrequency, 0);
  printLine("  PWMFrequency: ", getPWMFrequency());
}

void DunmereClient_VLevents::gotOnPulseDuration() {
  post(TClientNotification::GotOnPulseDuration, 0);
}

void DunmereClient_VLevents::gotHoldCurrentFreq() {
  post(TClientNotification::GotHoldCurrentFreq, 0);
}

void DunmereClient_VLevents::gotHoldCurrentDutyCycle() {
  post(TClientNotification::GotHoldCurrentDutyCycle, 0);
}

void DunmereClient_VLevents::gotPhaseOffset() {
  post(TClientNotification::GotPhaseOffset, 0);
}

void DunmereClient_VLevents::gotJumpPoint() {
  post(TClientNotification::GotJumpPoint, 0);
}

void DunmereClient_VLevents::gotMaxDutyCycle() {
  post(TClientNotification::GotMaxDutyCycle, 0);
}

void DunmereClient_VLevents::gotPWMOffTime() {
  post(TClientNotification::GotPWMOffTime, 0);
  printLine("  PWMOffTime: ", getPWMOffTime());
}

void DunmereClient_VLevents::gotLowVoltageLimit() {
  post(TClientNotification::GotLowVoltageLimit, 0);
}

void DunmereClient_VLevents::gotHighVoltageLimit() {
  post(TClientNotification::GotHighVoltageLimit, 0);
}

void DunmereClient_VLevents::gotLowAmpsLimit() {
  post(TClientNotification::GotLowAmpsLimit, 0);
}

void DunmereClient_VLevents::gotHighAmpsLimit() {
  post(TClientNotification::GotHighAmpsLimit, 0);
}

void DunmereClient_VLevents::gotSwitchPointToDouble() {
  post(TClientNotification::GotSwitchPointToDouble, 0);
  printLine("  SwitchPointToDouble: ", getSwitchPointToDouble());
}

void DunmereClient_VLevents::gotSwitchPointToSingle() {
  post(TClientNotification::GotSwitchPointToSingle, 0);
  printLine("  SwitchPointToSingle: ", getSwitchPointToSingle());
}

void DunmereClient_VLevents::gotHighPressureAlarm() {
  post(TClientNotification::GotHighPressureAlarm, 0);
  printLine("  HighPressureAlarm: ", getHighPressureAlarm());
}

void DunmereClient_VLevents::gotDropletSizeDamping() {
  post(TClientNotification::GotDropletSizeDamping, 0);
  printLine("  DropletSizeDamping: ", getDropletSizeDamping());
}

void DunmereClient_VLevents::gotNozzleMode() {
  post(TClientNotification::GotNozzleMode, 0);
  printLine("  NozzleMode: ", getNozzleMode());
}

void DunmereClient_VLevents::gotOrientation() {
  post(TClientNotification::GotOrientation, 0);
  printLine("  Orientation: ", getOrientation());
}

void DunmereClient_VLevents::gotOperationMode() {
  post(TClientNotification::GotOperationMode, 0);
  printLine("  OperationMode: ", getOperationMode());
}

void DunmereClient_VLevents::gotTurnCompensationActive() {
  post(TClientNotification::GotTurnCompensationActive, getTurnCompensationActive() ? 1 : 0);
  printLine("  TurnCompensationActive: ", getTurnCompensationActive());
}

void DunmereClient_VLevents::gotTargetPressure() {
  post(TClientNotification::GotTargetPressure, 0);
  printLine("  TargetPressure: ", getTargetPressure());
}

void DunmereClient_VLevents::gotTargetPressureRange() {
  post(TClientNotification::GotTargetPressureRange, 0);
  std::cout << " TargetPressureRange Min: " + std::to_string(getTargetPressureRangeMin()) + " Max: " +
                   std::to_string(getTargetPressureRangeMax()) + "\n"
            << std::flush;
}

void DunmereClient_VLevents::gotActualPressure() {
  post(TClientNotification::GotActualPressure, 0);
}

void DunmereClient_VLevents::gotTargetPWMDutyCycle() {
  post(TClientNotification::GotTargetPWMDutyCycle, 0);
}

void DunmereClient_VLevents::gotActualPWMDutyCycle() {
  post(TClientNotification::GotActualPWMDutyCycle, 0);
}

void DunmereClient_VLevents::gotActualPwmProfile(uint8_t) {
  post(TClientNotification::GotActualPwmProfile, 0);
}

void DunmereClient_VLevents::gotActualApplRateProfile(uint8_t) {
  post(TClientNotification::GotActualApplRateProfile, 0);
}

void DunmereClient_VLevents::gotActualAngularRate(uint8_t) {
  post(TClientNotification::GotActualAngularRate, 0);
}

void DunmereClient_VLevents::gotActualAcceleration(uint8_t) {
  post(TClientNotification::GotActualAcceleration, 0);
}

void DunmereClient_VLevents::gotCurrentNozzleType() {
  post(TClientNotification::GotCurrentNozzleType, 0);
  printLine("  CurrentNozzleType: ", getCurrentNozzleType());
}

void DunmereClient_VLevents::gotCurrentDropletSize() {
  post(TClientNotification::GotCurrentDropletSize, 0);
  printLine("  CurrentDropletSize: ", getCurrentDropletSize());
}

void DunmereClient_VLevents::gotServerFlowRate() {
  post(TClientNotification::GotServerFlowRate, 0);
}

void DunmereClient_VLevents::gotKeepFlow(uint8_t keepFlow) {
  post(TClientNotification::GotKeepFlow, keepFlow);
}

void DunmereClient_VLevents::gotSectionStatus(uint8_t) {
  post(TClientNotification::GotSectionStatus, 0);
}

void DunmereClient_VLevents::onRequestVehicleSpeed() {
  post(TClientNotification::OnRequestVehicleSpeed, 0);
}

void DunmereClient_VLevents::gotRegulationLogStatus() {
  post(TClientNotification::GotRegulationLogStatus, 0);
}

void DunmereClient_VLevents::gotNozzleVelocityCompensationLogStatus() {
  post(TClientNotification::GotNozzleVelocityCompensationLogStatus, 0);
}

void DunmereClient_VLevents::gotGyroDataLogStatus() {
  post(TClientNotification::GotGyroDataLogStatus, 0);
}

void DunmereClient_VLevents::gotAccelerometerLogStatus() {
  post(TClientNotification::GotAccelerometerLogStatus, 0);
}

void DunmereClient_VLevents::gotSpotSprayLogStatus() {
  post(TClientNotification::GotSpotSprayLogStatus, 0);
}

void DunmereClient_VLevents::gotCDebugDebugStatus() {
  post(TClientNotification::GotCDebugDebugStatus, 0);
}

void DunmereClient_VLevents::gotHasAccelerometer() {
  post(TClientNotification::GotHasAccelerometer, 0);
}

void DunmereClient_VLevents::gotCameraConnection() {
  post(TClientNotification::GotCameraConnection, 0);
}

void DunmereClient_VLevents::gotCameraTxCapabilities() {
  post(TClientNotification::GotCameraTxCapabilities, 0);
}

void DunmereClient_VLevents::gotCameraRxCapabilities() {
  post(TClientNotification::GotCameraRxCapabilities, 0);
}

void DunmereClient_VLevents::gotCameraValueLocks() {
  post(TClientNotification::GotCameraValueLocks, 0);
}

void DunmereClient_VLevents::gotBackgroundSprayActive() {
  post(TClientNotification::GotBackgroundSprayActive, getBackgroundSprayActive());
}

void DunmereClient_VLevents::gotAlarmStatus(uint16_t alarm, uint16_t id) {
  post(TClientNotification::GotAlarmStatus, static_cast<uint32_t>(id) * 65536u + alarm);
}

void DunmereClient_VLevents::gotDriverUploadProgress(uint8_t boom) {
  post(TClientNotification::GotDriverUploadProgress, boom);
}

}  // namespace Dunmere

namespace {

struct TClientSetup {
  std::mutex lock;
  int port = Dunmere::kDefaultPort;
  std::string host = "127.0.0.1";
  Dunmere::TClientEventTable events = Dunmere::defaultClientEvents();
  bool built = false;
};

TClientSetup& clientSetup() {
  static TClientSetup setup;
  return setup;
}

}  // namespace

void dunmereClientSetEndpoint(int port, const std::string& host) {
  TClientSetup& setup = clientSetup();
  std::lock_guard<std::mutex> guard(setup.lock);
  if (setup.built) {
    CDEBUG_LOG(LEV_WARNING, "cDefault", "dunmereClientSetEndpoint() after the client was built: ignored");
    return;
  }
  setup.port = port;
  setup.host = host.empty() ? "127.0.0.1" : host;
}

void dunmereClientSetEvents(const Dunmere::TClientEventTable& events) {
  TClientSetup& setup = clientSetup();
  std::lock_guard<std::mutex> guard(setup.lock);
  if (setup.built) {
    CDEBUG_LOG(LEV_WARNING, "cDefault", "dunmereClientSetEvents() after the client was built: ignored");
    return;
  }
  setup.events = events;
}

void dunmereClientSetEventPriority(int32_t priority) {
  if (priority >= 0 && priority < kEventPriorityLevels) Dunmere::gEventPriority.store(priority);
}

Dunmere::DunmereClient_VLevents& dunmereClientObj() {
  static Dunmere::DunmereClient_VLevents& client = []() -> Dunmere::DunmereClient_VLevents& {
    TClientSetup& setup = clientSetup();
    std::lock_guard<std::mutex> guard(setup.lock);
    setup.built = true;
    // Statics are destroyed in the reverse order of their construction: what the client's
    // destructor uses at program exit must exist before the client does.
    ProprietarySocketClient::connectionListMutex();
    ProprietarySocketClient::connectionList();
    static Dunmere::DunmereClient_VLevents instance(setup.port, setup.host.c_str(), setup.events);
    return instance;
  }();
  return client;
}

Dunmere::DunmereClient_VLevents* dunmereClientObjIfBuilt() {
  TClientSetup& setup = clientSetup();
  {
    std::lock_guard<std::mutex> guard(setup.lock);
    if (!setup.built) return nullptr;
  }
  return &dunmereClientObj();
}
