// Creation of the service settings and the process-wide settings prefix.
#include "controller/service/src/settings/serviceSettings.h"

#include <mutex>

#include "controller/service/src/settings/settingChecks.h"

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
  if (prefix.size() >= 2) {
    // A path takes a backslash for a folder separator, as it does a slash: past "Z" the letter
    // steps over them (and over the end of a text), or the settings of a later object (a test
    // process builds dozens) would lie in a folder that does not exist and never be stored.
    char& letter = prefix[prefix.size() - 2];
    do ++letter;
    while (letter == '\\' || letter == '/' || letter == '\0');
  }
  return claimed;
}

std::string currentSettingsPrefix() {
  std::lock_guard<std::mutex> guard(prefixLock());
  return prefixText();
}

#define ARDMOOR_SETTING(key, value) (prefix + (key)), (value), kDelay, kMaximumDelay
// A setting that the operator sets through the terminal's data-store item, in the controller's
// units per unit of the item: a stored value outside the item's range is not taken.
#define ARDMOOR_TERMINAL_SETTING(key, value, item, units) ARDMOOR_SETTING(key, value), terminalItemRange(item, units)
// An array whose empty file the log names: the geometry is never stored empty once it is set, and
// a boom or a platform without any device is rare enough to be worth the line.
#define ARDMOOR_ARRAY(key, value) ARDMOOR_SETTING(key, value), PersistentEmptyFile::named

ServiceSettings::ServiceSettings()
    : prefix(claimSettingsPrefix()),
      turnCompensationActive(ARDMOOR_SETTING("TurnCompensationActive", false)),
      lowVoltageLimit(ARDMOOR_TERMINAL_SETTING("LowVoltageLimit", 11000, 135, 100)),
      highVoltageLimit(ARDMOOR_TERMINAL_SETTING("HighVoltageLimit", 15000, 136, 100)),
      lowCurrentLimit(ARDMOOR_TERMINAL_SETTING("LowCurrentLimit", 400, 137, 100)),
      highCurrentLimit(ARDMOOR_TERMINAL_SETTING("HighCurrentLimit", 1200, 138, 100)),
      nozzleSpacing(ARDMOOR_TERMINAL_SETTING("NozzleSpacing", 50, 122, 1)),
      pressureSensorMax(ARDMOOR_TERMINAL_SETTING("PressureSensorMax", 10000, 123, 1)),
      minDutyCycle(ARDMOOR_TERMINAL_SETTING("MinDutyCycle", 300, 124, 10)),
      maxDutyCycle(ARDMOOR_TERMINAL_SETTING("MaxDutyCycle", 850, 133, 10)),
      targetPressure(ARDMOOR_SETTING("TargetPressure", 3000)),
      pressureRangeMin(ARDMOOR_SETTING("PressureRangeMin", 2000)),
      pressureRangeMax(ARDMOOR_SETTING("PressureRangeMax", 4000)),
      targetDutyCycle(ARDMOOR_SETTING("TargetDutyCycle", 500)),
      controlHoldDelay(ARDMOOR_TERMINAL_SETTING("ControlHoldDelay", 1000, 125, 100)),
      coarseGain(ARDMOOR_SETTING("CoarseGain", 4)),
      fineGain(ARDMOOR_SETTING("FineGain", 6)),
      proportionalGain(ARDMOOR_TERMINAL_SETTING("ProportionalGain", 4, 74, 1)),
      integralGain(ARDMOOR_TERMINAL_SETTING("IntegralGain", 12, 75, 1)),
      derivativeGain(ARDMOOR_TERMINAL_SETTING("DerivativeGain", 2, 76, 1)),
      pwmFrequency(ARDMOOR_TERMINAL_SETTING("PWMFrequency", 20000, 127, 1000)),
      onPulseDuration(ARDMOOR_TERMINAL_SETTING("OnPulseDuration", 38, 128, 1)),
      holdCurrentFreq(ARDMOOR_TERMINAL_SETTING("HoldCurrentFreq", 10, 129, 1)),
      holdCurrentDutyCycle(ARDMOOR_TERMINAL_SETTING("HoldCurrentDutyCycle", 5, 130, 1)),
      phaseOffset(ARDMOOR_TERMINAL_SETTING("PhaseOffset", 128, 131, 1)),
      pwmOffTime(ARDMOOR_TERMINAL_SETTING("PWMOffTime", 20, 134, 1)),
      jumpPoint(ARDMOOR_TERMINAL_SETTING("JumpPoint", 350, 132, 1)),
      orientation(ARDMOOR_SETTING("Orientation", Pulsara::OrientationHorizontalLabelUp)),
      sectionCount(ARDMOOR_ARRAY("SectionCount", 0)),
      locationsPerSection(ARDMOOR_ARRAY("LocationsPerSection", std::vector<unsigned short>())),
      boomNetConfig1(ARDMOOR_ARRAY("BoomNetConfig1", 0)),
      boomNetConfig2(ARDMOOR_ARRAY("BoomNetConfig2", 0)),
      platformDevConfig(ARDMOOR_ARRAY("PlatformDevConfig", 0)),
      nozzlePressureMin(ARDMOOR_SETTING("NozzlePressureMin", 600)),
      nozzlePressureMax(ARDMOOR_SETTING("NozzlePressureMax", 6000)),
      keepFlow(ARDMOOR_SETTING("KeepFlow         ", false)) {
  // The ends of each range are read on their own; their order is known once both are.
  keepInOrder(lowVoltageLimit, highVoltageLimit);
  keepInOrder(lowCurrentLimit, highCurrentLimit);
  keepInOrder(pressureRangeMin, pressureRangeMax);
  keepInOrder(nozzlePressureMin, nozzlePressureMax);
}

#undef ARDMOOR_ARRAY
#undef ARDMOOR_TERMINAL_SETTING
#undef ARDMOOR_SETTING

}  // namespace Ardmoor
