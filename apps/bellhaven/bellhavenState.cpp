// Bellhaven's process-wide state, NAMEs and event tables.
#include "apps/bellhaven/bellhavenState.h"

#include <cstdio>

#include "apps/bellhaven/bellhavenEvents.h"
#include "apps/bellhaven/bellhavenOemSession.h"
#include "apps/bellhaven/bellhavenOemState.h"
#include "apps/bellhaven/bellhavenReportPace.h"
#include "base/src/debuglog/cdebug.h"
#include "sw_drv/RTkernel/linux/src/rtkernel.h"

namespace Bellhaven {

volatile std::sig_atomic_t stopRequested = 0;
volatile std::sig_atomic_t stopSignalNumber = 0;
IsoFriendly::Oem2Server* oem2Server = nullptr;
DiagnosticErrorData activeErrorList;
std::string thumbDriveConfigPath = "/media/sda1/pulsara.conf";
filefunc::FileSystemWatcher_VLevents* fileWatcher = nullptr;
bool extPressureReceived = false;
bool locationStatusRequested = false;
bool missingSolenoidIgnored = false;
bool clientCapabilitiesPending = true;
bool moduleInfoPending = false;
uint32_t controllerStartupPushes = 0;
std::set<uint16_t> voltsAmpsRequested;
TLogTimes logTimes;

bool rateLimited(int32_t& logTime, int32_t level, const char* text) {
  const int32_t now = rtkTimeMs();
  if (rtkTimeMsDiff(now, logTime) <= 0) return false;
  CDEBUG_LOG(level, "cMain", text);
  logTime = now + 1000;
  return true;
}

void say(int32_t level, const std::string& text) {
  CDEBUG_LOG(level, "cMain", text.c_str());
  std::printf("%s\n", text.c_str());
  std::fflush(stdout);
}

void resetState() {
  stopRequested = 0;
  stopSignalNumber = 0;
  oem2Server = nullptr;
  activeErrorList.clear();
  extPressureReceived = false;
  locationStatusRequested = false;
  missingSolenoidIgnored = false;
  clientCapabilitiesPending = true;
  moduleInfoPending = false;
  controllerStartupPushes = 0;
  voltsAmpsRequested.clear();
  logTimes = TLogTimes();
  oemStateForget();
  oemSessionReset();
  controllerReportPace().reset();
}

namespace {

TIsoName bridgeName(uint32_t upperHalf, uint32_t ecuId) {
  // The upper half is made with the self-configurable bit set, then that bit is cleared.
  const uint32_t upper = upperHalf & 0x7FFFFFFFu;
  const uint32_t lower = static_cast<uint32_t>(isoOwnManufacturerCode() & 0x7FFu) << 21 | (ecuId & 0x1FFFFFu);
  return TIsoName(upper, lower);
}

}  // namespace

TIsoName remoteCfName(uint32_t ecuId) { return bridgeName(0xA00C8000u, ecuId); }
TIsoName localCfName(uint32_t ecuId) { return bridgeName(0xA00C8200u, ecuId); }

Dunmere::TClientEventTable dunmereEvents() {
  using N = Dunmere::TClientNotification;
  Dunmere::TClientEventTable t{};
  auto set = [&t](N n, uint32_t event) { t[static_cast<std::size_t>(n)] = event; };
  set(N::GotPulsaraReady, EV_duGotPulsaraReady);
  set(N::GotServerSerialNumber, EV_duGotServerSerialNumber);
  set(N::GotBoomConfiguration, EV_duGotBoomConfiguration);
  set(N::GotNoOfBoomInterfaceModules, EV_duGotNoOfBoomInterfaceModules);
  set(N::GotNoOfStartTerminators, EV_duGotNoOfStartTerminators);
  set(N::GotNoOfEndTerminators, EV_duGotNoOfEndTerminators);
  set(N::GotPulsaraModuleAndDriverData, EV_duGotPulsaraModuleAndDriverData);
  set(N::GotSinglePulsaraModuleAndDriverData, EV_duGotSinglePulsaraModuleAndDriverData);
  set(N::GotPulsaraModuleAndDriverInfo, EV_duGotPulsaraModuleAndDriverInfo);
  set(N::GotBoomInterfaceVersion, EV_duGotBoomInterfaceVersion);
  set(N::GotNumberOfSections, EV_duGotNumberOfSections);
  set(N::GotLocationsPrSection, EV_duGotLocationsPrSection);
  set(N::GotNozzleSpacing, EV_duGotNozzleSpacing);
  set(N::GotPressureSensorMax, EV_duGotPressureSensorMax);
  set(N::GotMinDutyCycle, EV_duGotMinDutyCycle);
  set(N::GotControlHoldDelay, EV_duGotControlHoldDelay);
  set(N::GotCoarseGain, EV_duGotCoarseGain);
  set(N::GotFineGain, EV_duGotFineGain);
  set(N::GotProportionalGain, EV_duGotProportionalGain);
  set(N::GotIntegralGain, EV_duGotIntegralGain);
  set(N::GotDerivativeGain, EV_duGotDerivativeGain);
  set(N::GotPWMFrequency, EV_duGotPWMFrequency);
  set(N::GotOnPulseDuration, EV_duGotOnPulseDuration);
  set(N::GotHoldCurrentFreq, EV_duGotHoldCurrentFreq);
  set(N::GotHoldCurrentDutyCycle, EV_duGotHoldCurrentDutyCycle);
  set(N::GotPhaseOffset, EV_duGotPhaseOffset);
  set(N::GotJumpPoint, EV_duGotJumpPoint);
  set(N::GotMaxDutyCycle, EV_duGotMaxDutyCycle);
  set(N::GotPWMOffTime, EV_duGotPWMOffTime);
  set(N::GotLowVoltageLimit, EV_duGotLowVoltageLimit);
  set(N::GotHighVoltageLimit, EV_duGotHighVoltageLimit);
  set(N::GotLowAmpsLimit, EV_duGotLowAmpsLimit);
  set(N::GotHighAmpsLimit, EV_duGotHighAmpsLimit);
  set(N::GotSwitchPointToDouble, EV_duGotSwitchPointToDouble);
  set(N::GotSwitchPointToSingle, EV_duGotSwitchPointToSingle);
  set(N::GotHighPressureAlarm, EV_duGotHighPressureAlarm);
  set(N::GotDropletSizeDamping, EV_duGotDropletSizeDamping);
  set(N::GotNozzleMode, EV_duGotNozzleMode);
  set(N::GotOrientation, EV_duGotOrientation);
  set(N::GotOperationMode, EV_duGotOperationMode);
  set(N::GotTurnCompensationActive, EV_duGotTurnCompensationActive);
  set(N::GotTargetPressure, EV_duGotTargetPressure);
  set(N::GotTargetPressureRange, EV_duGotTargetPressureRange);
  set(N::GotActualPressure, EV_duGotActualPressure);
  set(N::GotTargetPWMDutyCycle, EV_duGotTargetPWMDutyCycle);
  set(N::GotActualPWMDutyCycle, EV_duGotActualPWMDutyCycle);
  set(N::GotActualPwmProfile, EV_duGotActualPwmProfile);
  set(N::GotActualApplRateProfile, EV_duGotActualApplRateProfile);
  set(N::GotActualAngularRate, EV_duGotActualAngularRate);
  set(N::GotActualAcceleration, EV_duGotActualAcceleration);
  set(N::GotCurrentNozzleType, EV_duGotCurrentNozzleType);
  set(N::GotCurrentDropletSize, EV_duGotCurrentDropletSize);
  set(N::GotServerFlowRate, EV_duGotServerFlowRate);
  set(N::GotKeepFlow, EV_duGotKeepFlow);
  set(N::GotSectionStatus, EV_duGotSectionStatus);
  set(N::OnRequestVehicleSpeed, EV_duRequestVehicleSpeed);
  set(N::GotRegulationLogStatus, EV_duGotRegulationLogStatus);
  set(N::GotNozzleVelocityCompensationLogStatus, EV_duGotNozzleVelocityCompensationLogStatus);
  set(N::GotGyroDataLogStatus, EV_duGotGyroDataLogStatus);
  set(N::GotAccelerometerLogStatus, EV_duGotAccelerometerLogStatus);
  set(N::GotSpotSprayLogStatus, EV_duGotSpotSprayLogStatus);
  set(N::GotCDebugDebugStatus, EV_duGotCDebugDebugStatus);
  set(N::GotHasAccelerometer, EV_duGotHasAccelerometer);
  set(N::GotCameraConnection, EV_duGotCameraConnection);
  set(N::GotCameraTxCapabilities, EV_duGotCameraTxCapabilities);
  set(N::GotCameraRxCapabilities, EV_duGotCameraRxCapabilities);
  set(N::GotCameraValueLocks, EV_duGotCameraValueLocks);
  set(N::GotBackgroundSprayActive, EV_duGotBackgroundSprayActive);
  set(N::GotAlarmStatus, EV_duGotAlarmStatus);
  set(N::GotDriverUploadProgress, EV_duGotDriverUploadProgress);
  return t;
}

TConfigfileEvents configfileEvents() {
  TConfigfileEvents e;
  e.demoMode = EV_pulsaraConfigfileAlarmDemoMode;
  e.solenoidNotOpenMode = EV_pulsaraConfigfileSolenoidNotOpenMode;
  e.enableRateAdjust = EV_pulsaraConfigfileEnableRateAdjust;
  e.enableSpotSpray = EV_pulsaraConfigfileEnableSpotSpray;
  e.acceptManCode = EV_pulsaraConfigfileAcceptManCode;
  e.onlyUsePid = EV_pulsaraConfigfileOnlyUsePID;
  e.enablePellworthNozzles = EV_pulsaraConfigfileEnablePellworthNozzles;
  e.enableDebugLog = EV_pulsaraConfigfileEnableDebugLog;
  return e;
}

IsoFriendly::TOem2ServerEvents oem2ServerEvents() {
  IsoFriendly::TOem2ServerEvents e;
  for (uint32_t kind = 0; kind < e.numbers.size(); ++kind) e.numbers[kind] = EV_isoFriendlyOem2ClientConnected + kind;
  // Kind 13 posts the event after the gap; kinds 14 and 39 are not notified and post nothing.
  e.numbers[IsoFriendly::Oem2Server::NotifyCapabilitiesReq] = EV_isoFriendlyOem2ClientCapabilitiesReq;
  e.numbers[14] = 0;
  e.numbers[39] = 0;
  // The kinds beyond the protocol's own post the bridge's events.
  e.numbers[IsoFriendly::Oem2Server::NotifySessionChanged] = EV_oemSessionChanged;
  e.priority = kEventPriority;
  return e;
}

}  // namespace Bellhaven
