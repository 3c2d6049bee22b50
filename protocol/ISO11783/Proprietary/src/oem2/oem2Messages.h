// The OEM2 message ids the bridge's server receives and sends (byte 0 of every message on PGN
// 0xEF00), the names its log lines use, and the request types of the value requests.
#pragma once

#include <cstdint>

namespace IsoFriendly {
namespace Oem2 {

// Received from the OEM controller.
enum TRxId : uint8_t {
  RequestVersionInfo = 0x00,
  RequestDriverVersionInfo = 0x01,
  RequestSolenoidVoltsAmps = 0x03,
  RequestNextError = 0x04,
  RequestIgnorError = 0x05,
  RequestResetErrors = 0x06,
  RequestSolenoidInfo = 0x07,
  RequestActualPwmDutyCycleProfile = 0x0A,
  RequestActualAngularRate = 0x0B,
  RequestActualAngularRatePerAxis = 0x0C,
  RequestActualApplicationRate = 0x0D,
  RequestCapabilities = 0x0E,
  SetOperatingMode = 0x10,
  SetTargetPressure = 0x11,
  SetTargetPWM_HiRes = 0x13,
  ResetDriverBus = 0x15,
  SetExtendedBoomStatus = 0x18,
  ResetGyroscope = 0x1A,
  SetTargetApplicationRate = 0x1B,
  SetTargetApplicationRate2 = 0x1C,
  SetIndividualPWM = 0x1E,
  SetIndividualRate = 0x1F,
  SetMaxSensorPressure = 0x20,
  SetPWMFrequency = 0x23,
  SetPressureModeFineGain = 0x28,
  SetPressureModeCoarseGain = 0x29,
  SetControlHoldDelay = 0x2C,
  SetJumpPointPressure = 0x2D,
  SetMinimumPWMpercent = 0x2E,
  SetVoltsAmpsLimits = 0x32,
  SetBoomConfiguration = 0x38,
  SetBoomConfiguration2 = 0x39,
  SetNozzleSpacing = 0x3A,
  SetEcuOrientation = 0x3B,
  SetNozzleCompensationMode = 0x3C,
  SetBackgroundSpray = 0x3D,
  SetAbsoluteMaxRate = 0x43,
  SetRefPressureAndFlow = 0x44,
  ActualVehicleSpeed = 0x50,
  ActualFlowRate = 0x51,
  ActualPressure = 0x52,
  RequestFlowRate = 0x60,
  RequestPXSerialNumber = 0x61,
  RequestNozzleLocationStatus = 0x62,
  RequestCompressedNozzleLocationStatus = 0x63,
  KeepAlive = 0x80,
};

// Sent to the OEM controller (the transmit functions of the server).
enum TTxId : uint8_t {
  InterfaceModuleVersion = 0x00,
  DriverModuleSoftwareVersion = 0x01,
  InterfaceModuleBootVersion = 0x02,
  DriverModuleBootSoftwareVersion = 0x03,
  PXSerialNumberPart1 = 0x04,
  PXSerialNumberPart2 = 0x05,
  OperatingMode = 0x10,
  ActualPressureTx = 0x12,
  SystemStatus = 0x14,
  ErrorInformation = 0x15,
  ActualPWM = 0x16,
  ActualPwmProfile = 0x1A,
  ActualAngularRateTx = 0x1B,
  ActualAngularRatePerAxisTx = 0x1C,
  ActualApplicationRateTx = 0x1D,
  ActualApplicationRatePart = 0x1E,
  FlowRate = 0x1F,
  SolenoidVoltsAmps = 0x25,
  SolenoidInfo = 0x26,
  DriverUploadProgress = 0x30,
  Capabilities = 0x41,
  BoomConfigurationResponse = 0x42,
  RateAdjust = 0x44,
  NozzleLocationStatus = 0x45,
  CompressedNozzleLocationStatus = 0x46,
  CompressedNozzleLocationStatusPart = 0x47,
};

// The request type byte of the value requests.
enum TRequestType : uint8_t { RequestOff = 0, RequestOnce = 1, RequestOnChange = 2, RequestContinuous = 3 };

// The catalogue name of a received id ("RequestVersionInfo"), or null for an id without one.
const char* rxMessageName(uint8_t id);

}  // namespace Oem2
}  // namespace IsoFriendly
