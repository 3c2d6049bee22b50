// Tests of the service settings: names, defaults, files and the stored texts read back.
#include <doctest/doctest.h>

#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "base/tests/logCapture.h"
#include "controller/service/src/settings/serviceSettings.h"
#include "platform/linux/base/src/files/filefunc.h"
#include "tests/support/testFolder.h"

using Ardmoor::ServiceSettings;

namespace {

// The path of a setting's file; the folder is made, so that a case run first can write there.
std::string fileOf(const std::string& prefix, const std::string& key) {
  filefunc::directoryCreate(clStorageCfgDir());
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

const Row& rowOf(const std::string& key) {
  for (const Row& row : catalogue())
    if (row.key == key) return row;
  FAIL("no setting " << key);
  return catalogue().front();
}

}  // namespace

TEST_SUITE("ctrl") {

TEST_CASE("a fresh installation starts with every default and writes nothing") {
  REQUIRE(catalogue().size() == 35);
  ServiceSettings settings;
  CHECK(settings.prefix.size() == std::string("Ardmoor_A_").size());
  // The next object gets the next letter (a char: past 127 it goes on at -128, late in a test run).
  CHECK(Ardmoor::currentSettingsPrefix()[8] == static_cast<char>(settings.prefix[8] + 1));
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

TEST_CASE("a stored setting is taken only within the range its input passes and with its pair in order") {
  const std::string mark = "\xEF\xBB\xBF";
  struct Case {
    std::string what;
    std::vector<std::pair<std::string, std::string>> stored;  // key, file content
    // key, value taken, file afterwards ("" when the file is left as it was)
    std::vector<std::tuple<std::string, std::string, std::string>> expected;
    std::vector<std::string> logged;  // a part of each log line, in order
  };
  const std::vector<Case> cases = {
      {"the high current limit cut below the low one",
       {{"HighCurrentLimit", "12"}},
       {{"HighCurrentLimit", "1200", "1200"}, {"LowCurrentLimit", "400", "400"}},
       {"HighCurrentLimit holds 12, below the 400 that "}},
      {"the pressure range's maximum cut below its minimum",
       {{"PressureRangeMin", "2076"}, {"PressureRangeMax", "41"}},
       {{"PressureRangeMin", "2000", "2000"}, {"PressureRangeMax", "4000", "4000"}},
       {"PressureRangeMax holds 41, below the 2076 that "}},
      {"the voltage and nozzle pressure pairs",
       {{"LowVoltageLimit", "16000"}, {"NozzlePressureMin", "700"}, {"NozzlePressureMax", "0"}},
       {{"LowVoltageLimit", "11000", "11000"}, {"HighVoltageLimit", "15000", "15000"},
        {"NozzlePressureMin", "600", "600"}, {"NozzlePressureMax", "6000", "6000"}},
       {"HighVoltageLimit holds 15000, below the 16000", "NozzlePressureMax holds 0, below the 700"}},
      {"cut out of the terminal's ranges",
       {{"PWMFrequency", "2000"}, {"PressureSensorMax", "1000"}, {"NozzleSpacing", "0"}, {"MinDutyCycle", "30"}},
       {{"PWMFrequency", "20000", "20000"}, {"PressureSensorMax", "10000", "10000"}, {"NozzleSpacing", "50", "50"},
        {"MinDutyCycle", "300", "300"}},
       {"the value 2000 from ", "the value 30 from ", "the value 0 from ", "the value 1000 from "}},
      {"beyond the terminal's ranges",
       {{"OnPulseDuration", "380"}, {"HighCurrentLimit", "20100"}, {"ProportionalGain", "26"}},
       {{"OnPulseDuration", "38", "38"}, {"HighCurrentLimit", "1200", "1200"}, {"ProportionalGain", "4", "4"}},
       {"(outside 0..20000, the range the terminal takes)", "(outside 0..128, ", "(outside 0..25, "}},
      {"in range and in order, though perhaps cut",
       {{"LowCurrentLimit", "4"}, {"OnPulseDuration", "3"}, {"HighCurrentLimit", "20000"}},
       {{"LowCurrentLimit", "4", ""}, {"OnPulseDuration", "3", ""}, {"HighCurrentLimit", "20000", ""}},
       {}},
      {"empty files",
       {{"ProportionalGain", ""}, {"DerivativeGain", ""}, {"NozzleSpacing", ""}, {"TurnCompensationActive", ""},
        {"LocationsPerSection", ""}, {"PlatformDevConfig", ""}},
       {{"ProportionalGain", "4", "4"}, {"DerivativeGain", "2", "2"}, {"NozzleSpacing", "50", "50"},
        {"TurnCompensationActive", "0", "0"}, {"LocationsPerSection", "0/0", ""}, {"PlatformDevConfig", "0", ""}},
       {"TurnCompensationActive (0 bytes, empty)", "NozzleSpacing (0 bytes, empty)", "ProportionalGain (0 bytes",
        "DerivativeGain (0 bytes", "LocationsPerSection is empty (0 bytes)", "PlatformDevConfig is empty"}},
      {"a byte-order mark before the value",
       {{"NozzlePressureMax", mark + "4000"}, {"Orientation", mark + "7"}, {"SectionCount", mark + "5\n"}},
       {{"NozzlePressureMax", "4000", ""}, {"Orientation", "7", ""}, {"SectionCount", "1/0", ""}},
       {}},
  };
  for (const Case& c : cases) {
    CAPTURE(c.what);
    const std::string prefix = Ardmoor::currentSettingsPrefix();
    CAPTURE(prefix);
    for (const auto& file : c.stored) writeText(fileOf(prefix, file.first), file.second);
    LogCapture log("cfilefunc", LEV_WARNING);
    {
      ServiceSettings settings;
      REQUIRE(settings.prefix == prefix);
      for (const auto& e : c.expected) {
        CAPTURE(std::get<0>(e));
        CHECK(rowOf(std::get<0>(e)).value(settings) == std::get<1>(e));
      }
    }
    for (const auto& e : c.expected) {
      CAPTURE(std::get<0>(e));
      std::string before;
      for (const auto& file : c.stored)
        if (file.first == std::get<0>(e)) before = file.second;
      CHECK(readText(fileOf(prefix, std::get<0>(e))) == (std::get<2>(e).empty() ? before : std::get<2>(e)));
    }
    const std::vector<std::string> logged = log.lines();
    CHECK(logged.size() == c.logged.size());
    for (const std::string& part : c.logged) {
      CAPTURE(part);
      size_t found = 0;
      for (const std::string& line : logged) found += line.find(part) != std::string::npos ? 1 : 0;
      CHECK(found == 1);
    }
  }
}

TEST_CASE("every default read back from its file is taken without a word") {
  // A check that refused a setting's own default would name and write that file at every start.
  const std::string prefix = Ardmoor::currentSettingsPrefix();
  for (const Row& row : catalogue())
    // The arrays' default is the empty array, whose empty file is a case of its own.
    if (row.defaultValue != std::string("0/0") && std::string(row.key).find("Config") == std::string::npos)
      writeText(fileOf(prefix, row.key), row.defaultValue);
  LogCapture log("cfilefunc", LEV_WARNING);
  {
    ServiceSettings settings;
    REQUIRE(settings.prefix == prefix);
    for (const Row& row : catalogue()) {
      CAPTURE(row.key);
      CHECK(row.value(settings) == row.defaultValue);
    }
  }
  CHECK(log.lines().empty());
}

TEST_CASE("a later service object's prefix is no path separator and its settings are stored") {
  // Claimed as the next objects would claim them, until the letter has passed the backslash.
  while (static_cast<unsigned char>(Ardmoor::currentSettingsPrefix()[8]) <= '\\') {
    const std::string claimed = Ardmoor::claimSettingsPrefix();
    CHECK(claimed.find_first_of(std::string("\\/\0", 3)) == std::string::npos);
  }
  std::string path;
  {
    ServiceSettings settings;
    settings.jumpPoint.set(400);
    path = settings.jumpPoint.filePath();
  }
  CHECK(readText(path) == "400");
}

}  // TEST_SUITE
