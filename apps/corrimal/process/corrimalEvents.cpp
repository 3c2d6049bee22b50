// The libraries' event numbers from the terminal's event table.
#include "apps/corrimal/process/corrimalEvents.h"

#include "base/src/events/eventNames.h"
#include "implment/pulsara/src/import/configImport.h"

namespace Corrimal {

TVtClientEvents vtClientEvents() {
  TVtClientEvents e;
  e.timer100ms = EV_100MS_TIMEOUT;
  e.timer1000ms = EV_1000MS_TIMEOUT;
  e.messageReceived = EV_ISOBUS_CONMANWS_MSG_RECEIVED;
  e.poolReadyForUpload = EV_ISOBUS_OPCTRL_OBJPOOL_READY_FOR_UPLOAD;
  e.poolUploaded = EV_ISOBUS_OPCTRL_OBJPOOL_IS_UPLOADED;
  e.versionRequestTimeout = EV_ISOBUS_OPCTRL_TIMEOUT_VERSION_REQ;
  e.languageChanged = EV_ISOBUS_VT_LANGUAGE_CHANGED;
  e.decimalPointChanged = EV_ISOBUS_VT_DECIMAL_POINT_CHANGED;
  e.timeDateFormatChanged = EV_ISOBUS_VT_TIMEDATE_FORMAT_CHANGED;
  e.unitsChanged = EV_ISOBUS_VT_UNITS_CHANGED;
  e.memoryRequestTimeout = EV_ISOBUS_OPCTRL_TIMEOUT_MEMORY_REQ;
  return e;
}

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

Isobus::TFileClientEvents fileClientEvents() {
  Isobus::TFileClientEvents e;
  e.volumeUpdate = EV_ISOBUS_FILE_SERVER_VOLUME_UPDATE;
  e.fileUpdate = EV_ISOBUS_FILE_SERVER_FILE_UPDATE;
  return e;
}

Isobus::TSwUpdateEvents swUpdateEvents() {
  Isobus::TSwUpdateEvents e;
  e.found = EV_isobusFsUpdatePackageFound;
  e.progress = EV_isobusFsUpdatePackageProgress;
  e.done = EV_isobusFsUpdatePackageDone;
  return e;
}

uint32_t nozzleServerFirstEvent() { return EV_isobusPropPulsaraClientConnected; }

void setLibraryEvents() {
  dunmereClientSetEvents(dunmereEvents());
  configfileSetEvents(configfileEvents());
  configfileSetImportEvent(EV_pulsaraConfigfileFileMerged);
  Isobus::fileClientSetEvents(fileClientEvents());
  Isobus::swUpdateSetEvents(swUpdateEvents());
}

}  // namespace Corrimal
