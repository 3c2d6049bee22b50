// Tests of the service settings: names, defaults, files and the stored texts read back.
#include <doctest/doctest.h>

#include <functional>
#include <string>
#include <vector>

#include "controller/service/src/settings/serviceSettings.h"
#include "platform/linux/base/src/files/filefunc.h"
#include "tests/support/testFolder.h"

using Ardmoor::ServiceSettings;

namespace {

std::string fileOf(const std::string& prefix, const std::string& key) {
  return combinePath(clStorageCfgDir(), "Persistent" + prefix + key);
}

struct Row {
  const char* key;
  std::function<std::string(ServiceSettings&)> value;
  const char* defaultValue;
};

std::string text(unsigned int value) { return std::to_string(value); }

const std::vector<Row>& catalogue() {
  static const std::vector<Row> rows = {
      {"TurnCompensationActive", [](ServiceSettings& s) { return text(s.turnCompensationActive.get()); }, "0"},
      {"LowVoltageLimit", [](ServiceSettings& s) { return text(s.lowVoltageLimit.get()); }, "11000"},
      {"HighVoltageLimit", [](ServiceSettings& s) { return text(s.highVoltageLimit.get()); }, "15000"},
      {"LowCurrentLimit", [](ServiceSettings& s) { return text(s.lowCurrentLimit.get()); }, "400"},
      {"HighCurrentLimit", [](ServiceSettings& s) { return text(s.highCurrentLimit.get()); }, "1200"},
      {"NozzleSpacing", [](ServiceSettings& s) { return text(s.nozzleSpacing.get()); }, "50"},
      {"PressureSensorMax", [](ServiceSettings& s) { return text(s.pressureSensorMax.get()); }, "10000"},
      {"MinDutyCycle", [](ServiceSettings& s) { return text(s.minDutyCycle.get()); }, "300"},
      {"MaxDutyCycle", [](ServiceSettings& s) { return text(s.maxDutyCycle.get()); }, "850"},
      {"TargetPressure", [](ServiceSettings& s) { return text(s.targetPressure.get()); }, "3000"},
      {"PressureRangeMin", [](ServiceSettings& s) { return text(s.pressureRangeMin.get()); }, "2000"},
      {"PressureRangeMax", [](ServiceSettings& s) { return text(s.pressureRangeMax.get()); }, "4000"},
      {"TargetDutyCycle", [](ServiceSettings& s) { return text(s.targetDutyCycle.get()); }, "500"},
      {"ControlHoldDelay", [](ServiceSettings& s) { return text(s.controlHoldDelay.get()); }, "1000"},
      {"CoarseGain", [](ServiceSettings& s) { return text(s.coarseGain.get()); }, "4"},
      {"FineGain", [](ServiceSettings& s) { return text(s.fineGain.get()); }, "6"},
      {"ProportionalGain", [](ServiceSettings& s) { return text(s.proportionalGain.get()); }, "4"},
      {"IntegralGain", [](ServiceSettings& s) { return text(s.integralGain.get()); }, "12"},
      {"DerivativeGain", [](ServiceSettings& s) { return text(s.derivativeGain.get()); }, "2"},
      {"PWMFrequency", [](ServiceSettings& s) { return text(s.pwmFrequency.get()); }, "20000"},
      {"OnPulseDuration", [](ServiceSettings& s) { return text(s.onPulseDuration.get()); }, "38"},
      {"HoldCurrentFreq", [](ServiceSettings& s) { return text(s.holdCurrentFreq.get()); }, "10"},
      {"HoldCurrentDutyCycle", [](ServiceSettings& s) { return text(s.holdCurrentDutyCycle.get()); }, "5"},
      {"PhaseOffset", [](ServiceSettings& s) { return text(s.phaseOffset.get()); }, "128"},
      {"PWMOffTime", [](ServiceSettings& s) { return text(s.pwmOffTime.get()); }, "20"},
      {"JumpPoint", [](ServiceSettings& s) { return text(s.jumpPoint.get()); }, "350"},
      {"Orientation", [](ServiceSettings& s) { return text(s.orientation.get()); }, "1"},
      {"SectionCount", [](ServiceSettings& s) { return text(s.sectionCount.size()) + "/" + text(s.sectionCount.at(3)); }, "0/0"},
      {"LocationsPerSection", [](ServiceSettings& s) { return text(s.locationsPerSection.size()) + "/" + text(s.locationsPerSection.at(0).size()); }, "0/0"},
      {"BoomNetConfig1", [](ServiceSettings& s) { return text(s.boomNetConfig1.size()); }, "0"},
      {"BoomNetConfig2", [](ServiceSettings& s) { return text(s.boomNetConfig2.size()); }, "0"},
      {"PlatformDevConfig", [](ServiceSettings& s) { return text(s.platformDevConfig.size()); }, "0"},
      {"NozzlePressureMin", [](ServiceSettings& s) { return text(s.nozzlePressureMin.get()); }, "600"},
      {"NozzlePressureMax", [](ServiceSettings& s) { return text(s.nozzlePressureMax.get()); }, "6000"},
      {"KeepFlow         ", [](ServiceSettings& s) { return text(s.keepFlow.get()); }, "0"},
  };
  return rows;
}

}  // namespace

TEST_SUITE("ctrl") {

TEST_CASE("a fresh installation starts with every default and writes nothing") {
  REQUIRE(catalogue().size() == 35);
  ServiceSettings settings;
  CHECK(settings.prefix.size() == std::string("Ardmoor_A_").size());
  CHECK(Ardmoor::currentSettingsPrefix()[8] == settings.prefix[8] + 1);  // the next object gets the next letter
  for (const Row& row : catalogue()) {
    CAPTURE(row.key);
    CHECK(row.value(settings) == row.defaultValue);
    CHECK(settings.prefix.rfind("Ardmoor_", 0) == 0);
    CHECK_FALSE(pathExists(fileOf(settings.prefix, row.key)));
  }
}

TEST_CASE("settings are stored in their own files and read back in their text forms") {
  std::string prefix;
  {
    ServiceSettings settings;
    prefix = settings.prefix;
    settings.targetPressure.set(3200);
    settings.keepFlow.set(true);
    settings.orientation.set(Pulsara::OrientationCalculated);
    settings.sectionCount.setAt(7, 1, true);
    settings.locationsPerSection.setAt({4, 4, 5}, 0, true);
  }  // destruction writes what is pending
  CHECK(readText(fileOf(prefix, "TargetPressure")) == "3200");
  CHECK(readText(fileOf(prefix, "KeepFlow         ")) == "1");
  CHECK(readText(fileOf(prefix, "Orientation")) == "7");
  CHECK(readText(fileOf(prefix, "SectionCount")) == "0\n7\n");
  CHECK(readText(fileOf(prefix, "LocationsPerSection")) == "4|4|5|\n");

  // The next object uses the next prefix; give it files of an older installation.
  const std::string next = Ardmoor::currentSettingsPrefix();
  writeText(fileOf(next, "KeepFlow"), "1");  // without the blanks of the key: not the setting's file
  writeText(fileOf(next, "LocationsPerSection"), "4|4|4\n2|\n");
  writeText(fileOf(next, "Orientation"), "9");
  writeText(fileOf(next, "TurnCompensationActive"), "yes");
  writeText(fileOf(next, "NozzleSpacing"), "75\n");
  ServiceSettings settings;
  REQUIRE(settings.prefix == next);
  CHECK_FALSE(settings.keepFlow.get());
  // A count without its "|" is a damaged line: the whole list is refused, not taken in part.
  CHECK(settings.locationsPerSection.size() == 0);
  CHECK(settings.orientation.get() == 9);  // kept as stored; the reports send it as 0
  CHECK_FALSE(settings.turnCompensationActive.get());
  CHECK(settings.nozzleSpacing.get() == 75);
}

}  // TEST_SUITE
