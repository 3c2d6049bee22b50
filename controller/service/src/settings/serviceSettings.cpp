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
// A setting that holds the values low to high only (settingChecks.h): its setter refuses any other
// and a stored one is not taken.
#define ARDMOOR_HELD_SETTING(key, value, low, high) ARDMOOR_SETTING(key, value), holdsRange(low, high)
// An array whose empty file the log names: the geometry is never stored empty once it is set, and
// a boom or a platform without any device is rare enough to be worth the line.
#define ARDMOOR_ARRAY(key, value) ARDMOOR_SETTING(key, value), PersistentEmptyFile::named

// The values a setting holds reach as far as the furthest of the peers that set it, so that what
// one of them has stored is never refused at the next start:
// - the terminal's input passes the limits of the setting's data-store item, in the item's units
//   (hundreds of the controller's for the voltage and current limits and the hold delay, tens for
//   the duty cycles, thousands for the PWM frequency);
// - the OEM controller's messages carry, as the bridge scales them, a byte of tenths of a volt for
//   the voltage limits, 16 bits of hundredths of an amp for the current limits (the nozzle
//   drivers' own fields for both), a byte of kilohertz for the PWM frequency, a byte of tenths of
//   a second for the hold delay and a byte of percent for the minimum duty cycle, which as a duty
//   cycle holds no more than 1000 per mille;
// - the OEM controller's sensor maximum and jump point are 32-bit values, and a camera sends the
//   nozzle spacing in 32 bits: these settings, like every one without a range here, hold any
//   value of their type;
// - the settings that only the terminal sets hold its ranges (the nozzle drivers' own limits for
//   the pulse settings).
namespace {
constexpr uint32_t kVoltageLimitTop = 255 * 100;
constexpr uint32_t kCurrentLimitTop = 65535 * 10;
constexpr uint32_t kPwmFrequencyTop = 255 * 1000;
constexpr uint32_t kHoldDelayTop = 255 * 100;
constexpr uint32_t kDutyCycleTop = 1000;
}  // namespace

ServiceSettings::ServiceSettings()
    : prefix(claimSettingsPrefix()),
      turnCompensationActive(ARDMOOR_SETTING("TurnCompensationActive", false)),
      lowVoltageLimit(ARDMOOR_HELD_SETTING("LowVoltageLimit", 11000, 0, kVoltageLimitTop)),
      highVoltageLimit(ARDMOOR_HELD_SETTING("HighVoltageLimit", 15000, 0, kVoltageLimitTop)),
      lowCurrentLimit(ARDMOOR_HELD_SETTING("LowCurrentLimit", 400, 0, kCurrentLimitTop)),
      highCurrentLimit(ARDMOOR_HELD_SETTING("HighCurrentLimit", 1200, 0, kCurrentLimitTop)),
      nozzleSpacing(ARDMOOR_SETTING("NozzleSpacing", 50)),
      pressureSensorMax(ARDMOOR_SETTING("PressureSensorMax", 10000)),
      minDutyCycle(ARDMOOR_HELD_SETTING("MinDutyCycle", 300, 0, kDutyCycleTop)),
      maxDutyCycle(ARDMOOR_HELD_SETTING("MaxDutyCycle", 850, 700, kDutyCycleTop)),
      targetPressure(ARDMOOR_SETTING("TargetPressure", 3000)),
      pressureRangeMin(ARDMOOR_SETTING("PressureRangeMin", 2000)),
      pressureRangeMax(ARDMOOR_SETTING("PressureRangeMax", 4000)),
      targetDutyCycle(ARDMOOR_SETTING("TargetDutyCycle", 500)),
      controlHoldDelay(ARDMOOR_HELD_SETTING("ControlHoldDelay", 1000, 0, kHoldDelayTop)),
      coarseGain(ARDMOOR_SETTING("CoarseGain", 4)),
      fineGain(ARDMOOR_SETTING("FineGain", 6)),
      proportionalGain(ARDMOOR_HELD_SETTING("ProportionalGain", 4, 0, 25)),
      integralGain(ARDMOOR_SETTING("IntegralGain", 12)),
      derivativeGain(ARDMOOR_SETTING("DerivativeGain", 2)),
      pwmFrequency(ARDMOOR_HELD_SETTING("PWMFrequency", 20000, 0, kPwmFrequencyTop)),
      onPulseDuration(ARDMOOR_HELD_SETTING("OnPulseDuration", 38, 0, 128)),
      holdCurrentFreq(ARDMOOR_HELD_SETTING("HoldCurrentFreq", 10, 5, 20)),
      holdCurrentDutyCycle(ARDMOOR_HELD_SETTING("HoldCurrentDutyCycle", 5, 0, 20)),
      phaseOffset(ARDMOOR_HELD_SETTING("PhaseOffset", 128, 0, 255)),
      pwmOffTime(ARDMOOR_HELD_SETTING("PWMOffTime", 20, 0, 100)),
      jumpPoint(ARDMOOR_SETTING("JumpPoint", 350)),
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
  keepInOrder(pressureRangeMin, pressureRangeMax, kTargetRangeZeroIsNoLimit);
  keepInOrder(nozzlePressureMin, nozzlePressureMax, kNozzleRangeZeroIsNoLimit);
}

#undef ARDMOOR_ARRAY
#undef ARDMOOR_HELD_SETTING
#undef ARDMOOR_SETTING

}  // namespace Ardmoor
