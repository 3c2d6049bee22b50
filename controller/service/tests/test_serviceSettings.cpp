// Tests of the service settings: names, defaults, files and the stored texts read back.
#include <doctest/doctest.h>

#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "base/src/datastore/datastore.h"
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

TEST_CASE("a stored setting is taken when its setting holds it and a pair set whole in order") {
  const std::string mark = "\xEF\xBB\xBF";
  struct Case {
    std::string what;
    std::vector<std::pair<std::string, std::string>> stored;  // key, file content
    // key, value taken, file afterwards ("" when the file is left as it was)
    std::vector<std::tuple<std::string, std::string, std::string>> expected;
    std::vector<std::string> logged;  // a part of each log line, in order
  };
  const std::vector<Case> cases = {
      {"what the OEM controller sets through the bridge",
       {{"PWMFrequency", "30000"}, {"MinDutyCycle", "150"}, {"ControlHoldDelay", "12000"}, {"JumpPoint", "2500"},
        {"HighVoltageLimit", "24000"}, {"HighCurrentLimit", "655350"}, {"PressureSensorMax", "42949672"},
        {"NozzleSpacing", "0"}},
       {{"PWMFrequency", "30000", ""}, {"MinDutyCycle", "150", ""}, {"ControlHoldDelay", "12000", ""},
        {"JumpPoint", "2500", ""}, {"HighVoltageLimit", "24000", ""}, {"HighCurrentLimit", "655350", ""},
        {"PressureSensorMax", "42949672", ""}, {"NozzleSpacing", "0", ""}},
       {}},
      {"the ends of a limit pair are set one at a time and read back out of order as stored",
       {{"LowVoltageLimit", "16000"}, {"HighCurrentLimit", "12"}},
       {{"LowVoltageLimit", "16000", ""}, {"HighVoltageLimit", "15000", ""}, {"HighCurrentLimit", "12", ""}},
       {}},
      {"the pressure range's maximum cut below its minimum",
       {{"PressureRangeMin", "2076"}, {"PressureRangeMax", "41"}},
       {{"PressureRangeMin", "2076", ""}, {"PressureRangeMax", "4000", "4000"}},
       {"PressureRangeMax holds 41, below the 2076 that "}},
      {"a cut maximum whose default lies below the minimum too",
       {{"PressureRangeMin", "5000"}, {"PressureRangeMax", "60"}, {"NozzlePressureMin", "700"},
        {"NozzlePressureMax", "6"}},
       {{"PressureRangeMin", "5000", ""}, {"PressureRangeMax", "5000", "5000"}, {"NozzlePressureMin", "700", ""},
        {"NozzlePressureMax", "6000", "6000"}},
       {"PressureRangeMax holds 60, below the 5000", "NozzlePressureMax holds 6, below the 700"}},
      {"a nozzle pressure limit of 0 is none",
       {{"NozzlePressureMin", "700"}, {"NozzlePressureMax", "0"}},
       {{"NozzlePressureMin", "700", ""}, {"NozzlePressureMax", "0", ""}},
       {}},
      {"beyond what the settings hold",
       {{"PWMFrequency", "255001"}, {"MinDutyCycle", "1001"}, {"ControlHoldDelay", "25600"},
        {"HighVoltageLimit", "25501"}, {"LowCurrentLimit", "655351"}, {"MaxDutyCycle", "85"},
        {"OnPulseDuration", "380"}, {"HoldCurrentFreq", "4"}, {"ProportionalGain", "26"}},
       {{"PWMFrequency", "20000", "20000"}, {"MinDutyCycle", "300", "300"}, {"ControlHoldDelay", "1000", "1000"},
        {"HighVoltageLimit", "15000", "15000"}, {"LowCurrentLimit", "400", "400"}, {"MaxDutyCycle", "850", "850"},
        {"OnPulseDuration", "38", "38"}, {"HoldCurrentFreq", "10", "10"}, {"ProportionalGain", "4", "4"}},
       {"the value 255001 from ", "(outside 0..1000, the values the setting holds)", "the value 25600 from ",
        "the value 25501 from ", "(outside 0..655350, ", "(outside 700..1000, ", "(outside 0..128, ",
        "(outside 5..20, ", "(outside 0..25, "}},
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

TEST_CASE("every value a peer sends for a setting is one the setting holds") {
  ServiceSettings s;
  struct Peer {
    PersistentValue<unsigned int>& setting;
    const char* key;
    uint32_t item;   // the terminal's data-store item, 0 for none
    uint32_t units;  // of the controller per unit of the item
    uint32_t oemTop;  // the OEM controller's largest value as the bridge scales it, 0 for none
  };
  const Peer peers[] = {
      {s.lowVoltageLimit, "LowVoltageLimit", 135, 100, 255 * 100},
      {s.highVoltageLimit, "HighVoltageLimit", 136, 100, 255 * 100},
      {s.lowCurrentLimit, "LowCurrentLimit", 137, 100, 65535 * 10},
      {s.highCurrentLimit, "HighCurrentLimit", 138, 100, 65535 * 10},
      {s.nozzleSpacing, "NozzleSpacing", 122, 1, 65535},
      {s.pressureSensorMax, "PressureSensorMax", 123, 1, 0xFFFFFFFF},
      {s.minDutyCycle, "MinDutyCycle", 124, 10, 1000},  // 100 %: more is no duty cycle
      {s.maxDutyCycle, "MaxDutyCycle", 133, 10, 0},
      {s.controlHoldDelay, "ControlHoldDelay", 125, 100, 255 * 100},
      {s.proportionalGain, "ProportionalGain", 74, 1, 0},
      {s.pwmFrequency, "PWMFrequency", 127, 1000, 255 * 1000},
      {s.onPulseDuration, "OnPulseDuration", 128, 1, 0},
      {s.holdCurrentFreq, "HoldCurrentFreq", 129, 1, 0},
      {s.holdCurrentDutyCycle, "HoldCurrentDutyCycle", 130, 1, 0},
      {s.phaseOffset, "PhaseOffset", 131, 1, 0},
      {s.pwmOffTime, "PWMOffTime", 134, 1, 0},
      {s.jumpPoint, "JumpPoint", 132, 1, 0xFFFFFFFF},
      {s.fineGain, "FineGain", 0, 1, 255},
      {s.coarseGain, "CoarseGain", 0, 1, 255},
  };
  for (const Peer& p : peers) {
    CAPTURE(p.key);
    if (p.item != 0) {
      CHECK(p.setting.refusalOf(static_cast<uint32_t>(datastoreGetMin(p.item)) * p.units) == "");
      CHECK(p.setting.refusalOf(static_cast<uint32_t>(datastoreGetMax(p.item)) * p.units) == "");
    }
    if (p.oemTop != 0) {
      CHECK(p.setting.refusalOf(0) == "");
      CHECK(p.setting.refusalOf(p.oemTop) == "");
    }
    CHECK(p.setting.refusalOf(p.setting.defaultValue()) == "");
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
