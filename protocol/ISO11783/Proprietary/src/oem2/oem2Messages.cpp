// Names of the received OEM2 message ids, as the server's log lines give them.
#include "protocol/ISO11783/Proprietary/src/oem2/oem2Messages.h"

namespace IsoFriendly {
namespace Oem2 {

const char* rxMessageName(uint8_t id) {
  switch (id) {
    case RequestVersionInfo: return "RequestVersionInfo";
    case RequestDriverVersionInfo: return "RequestDriverVersionInfo";
    case RequestSolenoidVoltsAmps: return "RequestSolenoidVoltsAmps";
    case RequestNextError: return "RequestNextError";
    case RequestIgnorError: return "RequestIgnorError";
    case RequestResetErrors: return "RequestResetErrors";
    case RequestSolenoidInfo: return "RequestSolenoidInfo";
    case RequestActualPwmDutyCycleProfile: return "RequestActualPwmDutyCycleProfile";
    case RequestActualAngularRate: return "RequestActualAngularRate";
    case RequestActualAngularRatePerAxis: return "RequestActualAngularRatePerAxis";
    case RequestActualApplicationRate: return "RequestActualApplicationRate";
    case RequestCapabilities: return "RequestCapabilities";
    case SetOperatingMode: return "SetOperatingMode";
    case SetTargetPressure: return "SetTargetPressure";
    case SetTargetPWM_HiRes: return "SetTargetPWM_HiRes";
    case ResetDriverBus: return "ResetDriverBus";
    case SetExtendedBoomStatus: return "SetExtendedBoomStatus";
    case ResetGyroscope: return "ResetGyroscope";
    case SetTargetApplicationRate: return "SetTargetApplicationRate";
    case SetTargetApplicationRate2: return "SetTargetApplicationRate2";
    case SetIndividualPWM: return "SetIndividualPWM";
    case SetIndividualRate: return "SetIndividualRate";
    case SetMaxSensorPressure: return "SetMaxSensorPressure";
    case SetPWMFrequency: return "SetPWMFrequency";
    case SetPressureModeFineGain: return "SetPressureModeFineGain";
    case SetPressureModeCoarseGain: return "SetPressureModeCoarseGain";
    case SetControlHoldDelay: return "SetControlHoldDelay";
    case SetJumpPointPressure: return "SetJumpPointPressure";
    case SetMinimumPWMpercent: return "SetMinimumPWMpercent";
    case SetVoltsAmpsLimits: return "SetVoltsAmpsLimits";
    case SetBoomConfiguration: return "SetBoomConfiguration";
    case SetBoomConfiguration2: return "SetBoomConfiguration2";
    case SetNozzleSpacing: return "SetNozzleSpacing";
    case SetEcuOrientation: return "SetEcuOrientation";
    case SetNozzleCompensationMode: return "SetNozzleCompensationMode";
    case SetBackgroundSpray: return "SetBackgroundSpray";
    case SetAbsoluteMaxRate: return "SetAbsoluteMaxRate";
    case SetRefPressureAndFlow: return "SetRefPressureAndFlow";
    case ActualVehicleSpeed: return "ActualVehicleSpeed";
    case ActualFlowRate: return "ActualFlowRate";
    case ActualPressure: return "ActualPressure";
    case RequestFlowRate: return "RequestFlowRate";
    case RequestPXSerialNumber: return "RequestPXSerialNumber";
    case RequestNozzleLocationStatus: return "RequestNozzleLocationStatus";
    case RequestCompressedNozzleLocationStatus: return "RequestCompressedNozzleLocationStatus";
    case KeepAlive: return "KeepAlive";
    default: return nullptr;
  }
}

}  // namespace Oem2
}  // namespace IsoFriendly
