// Creation of the service settings and the process-wide settings prefix.
#include "controller/service/src/settings/serviceSettings.h"

#include <mutex>

namespace Ardmoor {

namespace {

std::mutex& prefixLock() {
  static std::mutex lock;
  return lock;
}

std::string& prefixText() {
  static std::string prefix = "Ardmoor_A_";
  return prefix;
}

}  // namespace

std::string claimSettingsPrefix() {
  std::lock_guard<std::mutex> guard(prefixLock());
  std::string& prefix = prefixText();
  const std::string claimed = prefix;
  if (prefix.size() >= 2) ++prefix[prefix.size() - 2];
  return claimed;
}

std::string currentSettingsPrefix() {
  std::lock_guard<std::mutex> guard(prefixLock());
  return prefixText();
}

#define ARDMOOR_SETTING(key, value) (prefix + (key)), (value), kDelay, kMaximumDelay

ServiceSettings::ServiceSettings()
    : prefix(claimSettingsPrefix()),
      turnCompensationActive(ARDMOOR_SETTING("TurnCompensationActive", false)),
      lowVoltageLimit(ARDMOOR_SETTING("LowVoltageLimit", 11000)),
      highVoltageLimit(ARDMOOR_SETTING("HighVoltageLimit", 15000)),
      lowCurrentLimit(ARDMOOR_SETTING("LowCurrentLimit", 400)),
      highCurrentLimit(ARDMOOR_SETTING("HighCurrentLimit", 1200)),
      nozzleSpacing(ARDMOOR_SETTING("NozzleSpacing", 50)),
      pressureSensorMax(ARDMOOR_SETTING("PressureSensorMax", 10000)),
      minDutyCycle(ARDMOOR_SETTING("MinDutyCycle", 300)),
      maxDutyCycle(ARDMOOR_SETTING("MaxDutyCycle", 850)),
      targetPressure(ARDMOOR_SETTING("TargetPressure", 3000)),
      pressureRangeMin(ARDMOOR_SETTING("PressureRangeMin", 2000)),
      pressureRangeMax(ARDMOOR_SETTING("PressureRangeMax", 4000)),
      targetDutyCycle(ARDMOOR_SETTING("TargetDutyCycle", 500)),
      controlHoldDelay(ARDMOOR_SETTING("ControlHoldDelay", 1000)),
      coarseGain(ARDMOOR_SETTING("CoarseGain", 4)),
      fineGain(ARDMOOR_SETTING("FineGain", 6)),
      proportionalGain(ARDMOOR_SETTING("ProportionalGain", 4)),
      integralGain(ARDMOOR_SETTING("IntegralGain", 12)),
      derivativeGain(ARDMOOR_SETTING("DerivativeGain", 2)),
      pwmFrequency(ARDMOOR_SETTING("PWMFrequency", 20000)),
      onPulseDuration(ARDMOOR_SETTING("OnPulseDuration", 38)),
      holdCurrentFreq(ARDMOOR_SETTING("HoldCurrentFreq", 10)),
      holdCurrentDutyCycle(ARDMOOR_SETTING("HoldCurrentDutyCycle", 5)),
      phaseOffset(ARDMOOR_SETTING("PhaseOffset", 128)),
      pwmOffTime(ARDMOOR_SETTING("PWMOffTime", 20)),
      jumpPoint(ARDMOOR_SETTING("JumpPoint", 350)),
      orientation(ARDMOOR_SETTING("Orientation", Pulsara::OrientationHorizontalLabelUp)),
      sectionCount(ARDMOOR_SETTING("SectionCount", 0)),
      locationsPerSection(ARDMOOR_SETTING("LocationsPerSection", std::vector<unsigned short>())),
      boomNetConfig1(ARDMOOR_SETTING("BoomNetConfig1", 0)),
      boomNetConfig2(ARDMOOR_SETTING("BoomNetConfig2", 0)),
      platformDevConfig(ARDMOOR_SETTING("PlatformDevConfig", 0)),
      nozzlePressureMin(ARDMOOR_SETTING("NozzlePressureMin", 600)),
      nozzlePressureMax(ARDMOOR_SETTING("NozzlePressureMax", 6000)),
      keepFlow(ARDMOOR_SETTING("KeepFlow         ", false)) {}

#undef ARDMOOR_SETTING

}  // namespace Ardmoor
