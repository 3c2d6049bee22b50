// The Dunmere client of a program: every report notification posted as an event of the program's table.
//
// The event numbers belong to the program that links the client (the terminal program and the
// OEM bridge number the same notifications differently), so the client takes them as a table,
// one entry per notification; an entry of 0 posts nothing. The default table holds the terminal
// program's numbers. Events are posted with priority 2 unless the program sets another, on the
// connection's reader thread, after the client has stored the report.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "implment/pulsara/src/dunmere/dunmereClient.h"

namespace Dunmere {

// The notifications, in the order of the client's notification operations.
enum class TClientNotification : uint32_t {
  GotPulsaraReady,
  GotServerSerialNumber,
  GotBoomConfiguration,
  GotNoOfBoomInterfaceModules,
  GotNoOfStartTerminators,
  GotNoOfEndTerminators,
  GotPulsaraModuleAndDriverData,
  GotSinglePulsaraModuleAndDriverData,
  GotPulsaraModuleAndDriverInfo,
  GotBoomInterfaceVersion,
  GotNumberOfSections,
  GotLocationsPrSection,
  GotNozzleSpacing,
  GotPressureSensorMax,
  GotMinDutyCycle,
  GotControlHoldDelay,
  GotCoarseGain,
  GotFineGain,
  GotProportionalGain,
  GotIntegralGain,
  GotDerivativeGain,
  GotPWMFrequency,
  GotOnPulseDuration,
  GotHoldCurrentFreq,
  GotHoldCurrentDutyCycle,
  GotPhaseOffset,
  GotJumpPoint,
  GotMaxDutyCycle,
  GotPWMOffTime,
  GotLowVoltageLimit,
  GotHighVoltageLimit,
  GotLowAmpsLimit,
  GotHighAmpsLimit,
  GotSwitchPointToDouble,
  GotSwitchPointToSingle,
  GotHighPressureAlarm,
  GotDropletSizeDamping,
  GotNozzleMode,
  GotOrientation,
  GotOperationMode,
  GotTurnCompensationActive,
  GotTargetPressure,
  GotTargetPressureRange,
  GotActualPressure,
  GotTargetPWMDutyCycle,
  GotActualPWMDutyCycle,
  GotActualPwmProfile,
  GotActualApplRateProfile,
  GotActualAngularRate,
  GotActualAcceleration,
  GotCurrentNozzleType,
  GotCurrentDropletSize,
  GotServerFlowRate,
  GotKeepFlow,
  GotSectionStatus,
  OnRequestVehicleSpeed,
  GotRegulationLogStatus,
  GotNozzleVelocityCompensationLogStatus,
  GotGyroDataLogStatus,
  GotAccelerometerLogStatus,
  GotSpotSprayLogStatus,
  GotCDebugDebugStatus,
  GotHasAccelerometer,
  GotCameraConnection,
  GotCameraTxCapabilities,
  GotCameraRxCapabilities,
  GotCameraValueLocks,
  GotBackgroundSprayActive,
  GotAlarmStatus,
  GotDriverUploadProgress,
  Count
};
using TClientEventTable = std::array<uint32_t, static_cast<std::size_t>(TClientNotification::Count)>;

// The terminal program's numbers, in notification order: 188 to 259 (209 and 234 are named in
// its table but posted by no notification).
const TClientEventTable& defaultClientEvents();

class DunmereClient_VLevents : public DunmereClient {
public:
  DunmereClient_VLevents(int port, const char* host, const TClientEventTable& events);
  ~DunmereClient_VLevents() override;

  void gotPulsaraReady() override;
  void gotServerSerialNumber() override;
  void gotBoomConfiguration() override;
  void gotNoOfBoomInterfaceModules() override;
  void gotNoOfStartTerminators() override;
  void gotNoOfEndTerminators() override;
  void gotPulsaraModuleAndDriverData(uint8_t) override;
  void gotSinglePulsaraModuleAndDriverData(uint8_t, uint16_t) override;
  void gotPulsaraModuleAndDriverInfo(uint8_t) override;
  void gotBoomInterfaceVersion(uint8_t) override;
  void gotNumberOfSections(uint8_t) override;
  void gotLocationsPrSection(uint8_t) override;
  void gotNozzleSpacing() override;
  void gotPressureSensorMax() override;
  void gotMinDutyCycle() override;
  void gotControlHoldDelay() override;
  void gotCoarseGain() override;
  void gotFineGain() override;
  void gotProportionalGain() override;
  void gotIntegralGain() override;
  void gotDerivativeGain() override;
  void gotPWMFrequency() override;
  void gotOnPulseDuration() override;
  void gotHoldCurrentFreq() override;
  void gotHoldCurrentDutyCycle() override;
  void gotPhaseOffset() override;
  void gotJumpPoint() override;
  void gotMaxDutyCycle() override;
  void gotPWMOffTime() override;
  void gotLowVoltageLimit() override;
  void gotHighVoltageLimit() override;
  void gotLowAmpsLimit() override;
  void gotHighAmpsLimit() override;
  void gotSwitchPointToDouble() override;
  void gotSwitchPointToSingle() override;
  void gotHighPressureAlarm() override;
  void gotDropletSizeDamping() override;
  void gotNozzleMode() override;
  void gotOrientation() override;
  void gotOperationMode() override;
  void gotTurnCompensationActive() override;
  void gotTargetPressure() override;
  void gotTargetPressureRange() override;
  void gotActualPressure() override;
  void gotTargetPWMDutyCycle() override;
  void gotActualPWMDutyCycle() override;
  void gotActualPwmProfile(uint8_t) override;
  void gotActualApplRateProfile(uint8_t) override;
  void gotActualAngularRate(uint8_t) override;
  void gotActualAcceleration(uint8_t) override;
  void gotCurrentNozzleType() override;
  void gotCurrentDropletSize() override;
  void gotServerFlowRate() override;
  void gotKeepFlow(uint8_t) override;
  void gotSectionStatus(uint8_t) override;
  void onRequestVehicleSpeed() override;
  void gotRegulationLogStatus() override;
  void gotNozzleVelocityCompensationLogStatus() override;
  void gotGyroDataLogStatus() override;
  void gotAccelerometerLogStatus() override;
  void gotSpotSprayLogStatus() override;
  void gotCDebugDebugStatus() override;
  void gotHasAccelerometer() override;
  void gotCameraConnection() override;
  void gotCameraTxCapabilities() override;
  void gotCameraRxCapabilities() override;
  void gotCameraValueLocks() override;
  void gotBackgroundSprayActive() override;
  void gotAlarmStatus(uint16_t, uint16_t) override;
  void gotDriverUploadProgress(uint8_t) override;

private:
  void post(TClientNotification notification, uint32_t parameter);
  static void printLine(const char* label, int64_t value);

  const TClientEventTable m_events;
};

}  // namespace Dunmere

// The process-wide client: built on the first call with the endpoint and events given before
// (port 41270 on "127.0.0.1" and Dunmere::defaultClientEvents() by default), destroyed at
// program exit.
void dunmereClientSetEndpoint(int port, const std::string& host);
void dunmereClientSetEvents(const Dunmere::TClientEventTable& events);
// The priority (0..2, default 2) at which every Dunmere client of the process posts from now on;
// another value changes nothing.
void dunmereClientSetEventPriority(int32_t priority);
Dunmere::DunmereClient_VLevents& dunmereClientObj();
// The client once it was built; null before (asking does not build it).
Dunmere::DunmereClient_VLevents* dunmereClientObjIfBuilt();
