// The keys of the nozzle-system configuration file and the form each key's value takes.
#pragma once

namespace configkey {

constexpr const char* kRegulationLogDevice = "regulation log device";
constexpr const char* kNozzleVelocityCompensationLogDevice = "nozzle velocity compensation log device";
constexpr const char* kGyroLogDevice = "gyro log device";
constexpr const char* kAccelerometerLogDevice = "accelerometer log device";
constexpr const char* kSpotSprayLogDevice = "spot spray log device";
constexpr const char* kNetworkLeft = "network left";
constexpr const char* kNetworkRight = "network right";
constexpr const char* kPlatformDevices = "platform devices";
constexpr const char* kDemoMode = "demo mode";
constexpr const char* kSolenoidNotOpen = "solenoid not open";
constexpr const char* kRateAdjust = "rate adj";
constexpr const char* kSpotSpray = "spot spray";
constexpr const char* kAcceptManCode = "accept man code";
constexpr const char* kKeepFlow = "keep flow";
constexpr const char* kOnlyUsePid = "only use pid";
constexpr const char* kIpAddress = "ip address";
constexpr const char* kPellworthNozzles = "pellworth nozzles";
constexpr const char* kEngineeringKeyDebugLog = "engineering key debug log";

// What a value written in a file looks like.
enum class TForm {
  LogDevice,     // "none", "stdout" or a serial device name
  NetworkList,   // comma list of "PX", "BIM1", "BIM2", "IOM", "ARS" and "off"
  PlatformList,  // comma list of "ADC" and "off"
  Switch,        // "enabled", or "disabled" or "off" for the switch off
  OnOff,         // "on" or "off"
  TrueFalse,     // "true" or "false"
  ManCode,       // an ISO 11783 manufacturer code 0..2047 in decimal digits
  IpAddress,     // "dhcp", or address[;gateway[;netmask]]
};

struct TKey {
  const char* name;
  TForm form;
};

constexpr TKey kKeys[] = {
    {kRegulationLogDevice, TForm::LogDevice},
    {kNozzleVelocityCompensationLogDevice, TForm::LogDevice},
    {kGyroLogDevice, TForm::LogDevice},
    {kAccelerometerLogDevice, TForm::LogDevice},
    {kSpotSprayLogDevice, TForm::LogDevice},
    {kNetworkLeft, TForm::NetworkList},
    {kNetworkRight, TForm::NetworkList},
    {kPlatformDevices, TForm::PlatformList},
    {kDemoMode, TForm::Switch},
    {kSolenoidNotOpen, TForm::Switch},
    {kRateAdjust, TForm::Switch},
    {kSpotSpray, TForm::Switch},
    {kAcceptManCode, TForm::ManCode},
    {kKeepFlow, TForm::TrueFalse},
    {kOnlyUsePid, TForm::OnOff},
    {kIpAddress, TForm::IpAddress},
    {kPellworthNozzles, TForm::Switch},
    {kEngineeringKeyDebugLog, TForm::Switch},
};

}  // namespace configkey
