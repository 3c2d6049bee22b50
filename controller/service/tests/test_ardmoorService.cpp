// The service object: its machine model from a test case, the settings handlers, the way a set
// reaches every client, the nozzle outputs of the regulation steps and the mended faults.
#include <doctest/doctest.h>

#include <fstream>
#include <functional>

#include "controller/service/src/settings/serviceSettings.h"
#include "controller/service/tests/serviceFixture.h"
#include "implment/pulsara/src/dunmere/dunmereMessages.h"
#include "platform/linux/base/src/files/filefunc.h"
#include "platform/linux/base/src/files/storageDirs.h"

using namespace servicetest;
namespace Msg = Dunmere::Msg;

TEST_SUITE("ctrl") {

TEST_CASE("Test cases build the booms and the platform - ready at once when no nozzle driver is to start") {
  struct Row {
    int32_t testCase;
    std::vector<std::string> booms;   // in vector order
    std::vector<std::string> networksOfOne;
    int drivers;
    uint32_t pressureSource;
  };
  const std::vector<Row> rows = {
      {0, {"Spray Boom One"}, {}, 0, 0},
      {1, {"Spray Boom One"}, {"vcan0", "vcan1"}, 1, 1},
      {3, {"Spray Boom Two", "Spray Boom One"}, {"vcan0"}, 0, 0},
      {5, {"Spray Boom One"}, {"vcan1"}, 1, 1},
      {-1, {"Spray Boom One"}, {}, 0, 0},  // nothing stored: no networks
  };
  for (const Row& row : rows) {
    CAPTURE(row.testCase);
    Service s(row.testCase);
    REQUIRE(s->boomCount() == row.booms.size());
    for (size_t i = 0; i < row.booms.size(); ++i) CHECK(s->boom(i)->getName() == row.booms[i]);
    FakeBoom& one = s.boom("Spray Boom One");
    CHECK(one.networks == row.networksOfOne);
    CHECK(one.drivers == row.drivers);
    CHECK(s->pressureSource() == row.pressureSource);
    CHECK(s->hardwarePlatform() != nullptr);
    CHECK(s->gyroResetInterval() == 10000);  // no gyroscope on the desktop: 2 x 5 s
    // Only a nozzle driver reports the nozzle network's start: without one it is ready as it is.
    CHECK(s->isNetworkReady() == (row.drivers == 0));
  }
}

TEST_CASE("A setting from a client is stored and reported to every client - never answered alone") {
  Service s(0);
  Client a(s.port()), b(s.port());
  REQUIRE(a.valid());
  REQUIRE(b.valid());
  REQUIRE(waitUntil([&] { return s->getClientCount() == 2; }));
  REQUIRE(a.send(Msg::setNozzleSpacing, u32(75)));
  const auto is75 = [](const Bytes& p) { return readU32(p, 0) == 75; };
  CHECK(a.waitFor(Msg::NozzleSpacing, is75));
  CHECK(b.waitFor(Msg::NozzleSpacing, is75));
  CHECK(s->settings().nozzleSpacing.get() == 75);
  CHECK(s->getNozzleSpacing() == 75);

  // A short payload is dropped; the service keeps answering.
  REQUIRE(a.send(Msg::setNozzleSpacing, {1, 2}));
  REQUIRE(a.send(Msg::requestOperationMode, {}));
  CHECK(a.waitFor(Msg::OperationMode));
  CHECK(s->getNozzleSpacing() == 75);
}

TEST_CASE("A set its setting holds is stored and one it does not hold is refused with the report of the value in force") {
  Service s(0);
  Client c(s.port());
  REQUIRE(waitUntil([&] { return s->getClientCount() == 1; }));
  // The connection's own data (the settings among them) come before a request's answer: only the
  // reports after it are counted.
  REQUIRE(c.send(Msg::requestPulsaraReady, {}));
  REQUIRE(waitUntil([&] { return c.count(Msg::PulsaraReady) == 2; }));
  FakeBoom& boom = s.boom("Spray Boom One");
  struct Row {
    const char* what;
    std::function<void()> set;
    uint16_t report;
    std::function<uint32_t()> stored;
    uint32_t expected;
  };
  Ardmoor::ServiceSettings& settings = s->settings();
  const auto pwm = [&] { return settings.pwmFrequency.get(); };
  const auto minDuty = [&] { return settings.minDutyCycle.get(); };
  const auto hold = [&] { return settings.controlHoldDelay.get(); };
  const auto highVolts = [&] { return settings.highVoltageLimit.get(); };
  const auto gain = [&] { return settings.proportionalGain.get(); };
  const std::vector<Row> rows = {
      // The OEM controller's values as the bridge scales them.
      {"30 kHz", [&] { s->setPWMFrequency(30000); }, Msg::PWMFrequency, pwm, 30000},
      {"300 kHz", [&] { s->setPWMFrequency(300000); }, Msg::PWMFrequency, pwm, 30000},
      {"15 %", [&] { s->setMinDutyCycle(150); }, Msg::MinDutyCycle, minDuty, 150},
      {"above a whole duty cycle", [&] { s->setMinDutyCycle(1010); }, Msg::MinDutyCycle, minDuty, 150},
      {"12 s", [&] { s->setControlHoldDelay(12000); }, Msg::ControlHoldDelay, hold, 12000},
      {"25.6 s", [&] { s->setControlHoldDelay(25600); }, Msg::ControlHoldDelay, hold, 12000},
      {"jump point 250", [&] { s->setJumpPoint(2500); }, Msg::JumpPoint, [&] { return settings.jumpPoint.get(); }, 2500},
      {"24 V", [&] { s->setHighVoltageLimit(24000); }, Msg::HighVoltageLimit, highVolts, 24000},
      {"25.6 V", [&] { s->setHighVoltageLimit(25600); }, Msg::HighVoltageLimit, highVolts, 24000},
      {"a low limit above the high one", [&] { s->setLowVoltageLimit(25000); }, Msg::LowVoltageLimit,
       [&] { return settings.lowVoltageLimit.get(); }, 25000},
      {"a maximum duty of 90 %", [&] { s->setMaxDutyCycle(900); }, Msg::MaxDutyCycle,
       [&] { return settings.maxDutyCycle.get(); }, 900},
      {"no maximum duty", [&] { s->setMaxDutyCycle(0); }, Msg::MaxDutyCycle, [&] { return settings.maxDutyCycle.get(); },
       900},
      {"gain 26", [&] { s->setProportionalGain(26); }, Msg::ProportionalGain, gain, 4},
      {"a pressure range upside down", [&] { s->setTargetPressureRange(4000, 2000); }, Msg::TargetPressureRange,
       [&] { return settings.pressureRangeMin.get() * 10000 + settings.pressureRangeMax.get(); }, 2000 * 10000 + 4000},
  };
  for (const Row& row : rows) {
    CAPTURE(row.what);
    const size_t before = c.count(row.report);
    row.set();
    CHECK(row.stored() == row.expected);
    // Every client hears the value in force, refused or not.
    REQUIRE(waitUntil([&] { return c.count(row.report) == before + 1; }));
    const Bytes last = c.frames(row.report).back().payload;
    CHECK(readU32(last, 0) == (row.report == Msg::TargetPressureRange ? 2000 : row.expected));
  }
  // A refused value reaches neither the nozzle drivers nor the regulation.
  CHECK(boom.pwmFrequency == 30000);
  CHECK(boom.maxDutyCycle == 900);
  s->setTargetPressureRange(2000, 4000);
  s->setOperationMode(3);
  s->setTargetPressureRange(5000, 1000);
  CHECK(s->getTargetPressure() == 3000);
  // The nozzle pressure range has no report; a 0 is no limit.
  s->setNozzlePressureRange(5000, 1000);
  CHECK(settings.nozzlePressureMin.get() == 600);
  CHECK(settings.nozzlePressureMax.get() == 6000);
  s->setNozzlePressureRange(700, 0);
  CHECK(settings.nozzlePressureMin.get() == 700);
  CHECK(settings.nozzlePressureMax.get() == 0);
}

TEST_CASE("Operation mode maps to the regulation mode and target") {
  Service s(0);
  struct Row {
    uint32_t mode;
    int32_t regulationMode;
    bool target;  // the range midpoint (3000 by default) is passed
  };
  const std::vector<Row> rows = {{3, 1, true}, {100, 0, false}, {12, 0, true}, {7, 3, true}, {11, 4, true}, {6, 5, true}};
  for (const Row& row : rows) {
    CAPTURE(row.mode);
    s->setTargetPressure(1234);
    s->setOperationMode(row.mode);
    CHECK(s->regulation().getState().mode == row.regulationMode);
    CHECK(s->getOperationMode() == row.mode);
    if (row.target) CHECK(s->getTargetPressure() == 3000);
  }
}

TEST_CASE("Rate segments set the regulation interval within its limits") {
  Service s(0);
  const std::vector<std::array<uint32_t, 3>> rows = {{0, 1, 50}, {30, 30, 150}, {300, 254, 500}, {10, 10, 50}};
  for (const auto& row : rows) {
    CAPTURE(row[0]);
    s->setRateSegments(static_cast<uint16_t>(row[0]));
    CHECK(s->getRateSegments() == row[1]);
    CHECK(s->regulation().getUpdateInterval() == row[2]);
  }
}

TEST_CASE("Sections and locations per section") {
  Service s(0);
  s->setNumberOfSections(0, 3);
  std::vector<uint16_t> locations;
  s->getLocationsPerSection(0, locations);
  CHECK(locations == std::vector<uint16_t>{0, 0, 0});
  s->setLocationsPerSection(0, 65535, 4);
  s->getLocationsPerSection(0, locations);
  CHECK(locations == std::vector<uint16_t>{4, 4, 4});
  CHECK(s->getBoomLocationCount(0) == 12);
  CHECK(s->turnCompensation().getNumberOfLocations() == 12);
  s->setLocationsPerSection(0, 5, 9);  // no section 5: unchanged
  s->getLocationsPerSection(0, locations);
  CHECK(locations == std::vector<uint16_t>{4, 4, 4});

  // The 2-bit location codes, 16 to a word, counted against the section count.
  BitArray states;
  states.set(0, true);
  states.set(1, false);
  states.set(2, true);
  states.set(3, true);
  states.set(4, false);
  states.setSize(5);
  s->setSectionStates(0, states);
  std::vector<uint32_t> words;
  s->getLocationStatus(0, words);
  REQUIRE(words.size() == 1);
  CHECK((words[0] & 0xFF) == (1u | 0u << 2 | 1u << 4 | 1u << 6));
  CHECK((words[0] >> 8) == 0xFFFFFFu);  // entries 4 to 15 are beyond the sections
  s->getLocationStatus(5, words);
  CHECK(words.empty());
}

TEST_CASE("The flow target of a regulation step comes from the application-rate profile") {
  Service s(0);
  s->setNumberOfSections(0, 1);
  s->setLocationsPerSection(0, 0, 10);
  BitArray open;
  open.setRange(0, 10, true);
  open.setSize(10);
  s->setSectionStates(0, open);
  Pulsara::TApplicationRateProfile profile;
  profile.setApplRate(1, 10, 100, 200);
  s->setApplicationRateProfile(profile);
  // Standing still the speed factor of location 0 is 0: no flow is asked for.
  s->notifyNow(&s->regulation());
  CHECK(s->regulation().getState().flowTargetPerNozzle == doctest::Approx(0.0));
}

TEST_CASE("Faults of the numbers: a maximum duty of 0 and large sensor counts") {
  Service s(0);
  s->setMaxDutyCycle(0);     // refused: the setting holds 700 to 1000
  s->setMinDutyCycle(300);  // must not divide by zero
  CHECK(s->scaleDutyCycle(300) == 300 * 1000 / 850);  // the last usable maximum stays
  s->setMaxDutyCycle(1000);
  CHECK(s->scaleDutyCycle(4000000000u) == 4000000000u);  // 64-bit product, no wrap

  struct Row {
    uint32_t count, maximum, pressure;
  };
  const std::vector<Row> rows = {{0, 10000, 0},     {734, 10000, 0},       {735, 10000, 0},
                                 {3674, 10000, 10000}, {4095, 10000, 11432}, {4095, 4000000000u, 4294967295u}};
  for (const Row& row : rows) {
    CAPTURE(row.count);
    s->setPressureSensorMax(row.maximum);
    CHECK(s->adcCountToPressure(row.count) == row.pressure);
  }
  // Still answering.
  Client c(s.port());
  REQUIRE(c.send(Msg::requestMaxDutyCycle, {}));
  CHECK(c.waitFor(Msg::MaxDutyCycle, [](const Bytes& p) { return readU32(p, 0) == 1000; }));
}

TEST_CASE("The external pressure raises the missing-sensor alarm once") {
  Service s(0);
  Client c(s.port());
  REQUIRE(waitUntil([&] { return s->getClientCount() == 1; }));
  // Once the connection's own data went (a request's answer comes after them): an alarm raised
  // while they go may reach the client twice, once to every client and once as standing.
  REQUIRE(c.send(Msg::requestPulsaraReady, {}));
  REQUIRE(waitUntil([&] { return c.count(Msg::PulsaraReady) == 2; }));
  c.clear();
  s->setClientCapabilities(16);  // external pressure: source 3, value 0
  CHECK(s->pressureSource() == 3);
  s->setClientCapabilities(0);
  s->setExternalPressure(65535);
  s->setExternalPressure(65535);
  const auto alarm8 = [](const Bytes& p) { return p.size() == 4 && readU16(p, 1) == 8; };
  CHECK(c.waitFor(Msg::AlarmStatus, alarm8));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  size_t alarms = 0;
  for (const Frame& f : c.frames(Msg::AlarmStatus)) alarms += alarm8(f.payload) ? 1 : 0;
  CHECK(alarms == 1);
  s->setExternalPressure(2500);
  CHECK(s->getActualPressure() == 2500);
}

TEST_CASE("Section counts follow the boom interface modules") {
  Service s(3);  // "Spray Boom One" has one boom interface module: it covers 15 sections
  s->setNumberOfSections(1, 20);
  CHECK(s->getSectionCount(1) == 15);
  Service plain(0);  // without one the count stands and the locations grow with zeros
  plain->setNumberOfSections(0, 20);
  CHECK(plain->getSectionCount(0) == 20);
  std::vector<uint16_t> locations;
  plain->getLocationsPerSection(0, locations);
  CHECK(locations == std::vector<uint16_t>(20, 0));
}

TEST_CASE("Pressure ranges - background spray - angular rate and the stored configuration") {
  Service s(0);
  Client c(s.port());
  REQUIRE(waitUntil([&] { return s->getClientCount() == 1; }));

  s->setOperationMode(4);
  s->setTargetPressure(2500);
  s->setTargetPressureRange(2000, 5000);  // mode 4: stored and reported, the regulation untouched
  CHECK(s->getTargetPressure() == 2500);
  CHECK(s->getTargetPressureRangeMax() == 5000);
  CHECK(c.waitFor(Msg::TargetPressureRange));
  s->setOperationMode(7);
  s->setTargetPressureRange(2000, 4000);
  CHECK(s->getTargetPressure() == 3000);
  s->setNozzlePressureRange(0, 6000);
  CHECK(s->getNozzlePressureMax() == 6000);

  // No camera sends location states: background spray stays off, and the clients hear so.
  s->setBackgroundSpray(500, true);
  CHECK_FALSE(s->getBackgroundSprayActive());
  CHECK(s->getBackgroundSprayValue() == 500);
  CHECK(c.waitFor(Msg::BackgroundSprayActive, [](const Bytes& p) { return p == Bytes{0}; }));

  s->setAngularRate(-2500);
  CHECK(s->getAngularRate() == doctest::Approx(-2.5));
  CHECK(s->getAngularRateAxis(3) == -250);

  // Missing pressure sensor: every alarm reset says so again. Counted once the connection's own
  // data went (a request's answer comes after them): an alarm raised while they go may reach the
  // client twice, once to every client and once as standing.
  REQUIRE(c.send(Msg::requestPulsaraReady, {}));
  REQUIRE(waitUntil([&] { return c.count(Msg::PulsaraReady) == 2; }));
  c.clear();
  s->resetAlarms(0);
  s->resetAlarms(0);
  CAPTURE(c.count(Msg::AlarmStatus));
  CHECK(waitUntil([&] { return c.count(Msg::AlarmStatus) == 2; }));

  s->setBoomNetworkConfig(0, 1, {1, 2});
  CHECK(s->settings().boomNetConfig1.size() == 2);
  CHECK(s->settings().boomNetConfig1.at(1) == 2);
  s->setBoomNetworkConfig(1, 1, {4});  // only boom 0 has a stored configuration
  s->setBoomNetworkConfig(0, 3, {4});
  CHECK(s->settings().boomNetConfig1.at(0) == 1);
  s->setPlatformDeviceConfig({1});
  CHECK(s->settings().platformDevConfig.size() == 1);
}

namespace {

// Writes a setting's file for the next service object, as a start would find it.
void storeForNextService(const std::string& key, const std::string& text) {
  filefunc::directoryCreate(clStorageCfgDir());
  std::ofstream(combinePath(clStorageCfgDir(), "Persistent" + Ardmoor::currentSettingsPrefix() + key),
                std::ios::binary | std::ios::trunc)
      << text;
}

const char kGarbage[] = "\x8f\x01zq\xff\x13 not a list of kinds";

}  // namespace

TEST_CASE("A boom-network file found damaged at the start is built again as a client stores it and only then") {
  // The left network stored whole with one harness, the right one's file unreadable: the start
  // builds the left network alone.
  storeForNextService("BoomNetConfig1", "1\n");
  storeForNextService("BoomNetConfig2", kGarbage);
  Service s(-1);
  FakeBoom& one = s.boom("Spray Boom One");
  REQUIRE(one.networks == std::vector<std::string>{"vcan0"});
  Client c(s.port());
  REQUIRE(waitUntil([&] { return s->getClientCount() == 1; }));
  struct Step {
    uint8_t network;
    std::vector<uint8_t> kinds;
    int removals;  // the boom's networks taken out so far
    std::vector<std::string> networks;
    int drivers;
    uint32_t pressureSource;
  };
  const std::vector<Step> steps = {
      {1, {1}, 0, {"vcan0"}, 1, 0},             // what the left network runs already
      {2, {1, 4}, 1, {"vcan0", "vcan1"}, 2, 1},  // in place of the damaged file: built again
      {2, {1}, 1, {"vcan0", "vcan1"}, 2, 1},     // any later change waits for the next start
      {1, {}, 1, {"vcan0", "vcan1"}, 2, 1},
  };
  for (const Step& step : steps) {
    CAPTURE(step.network);
    CAPTURE(step.kinds.size());
    s->setBoomNetworkConfig(0, step.network, step.kinds);
    CHECK(one.removals == step.removals);
    CHECK(one.networks == step.networks);
    CHECK(one.drivers == step.drivers);
    CHECK(s->pressureSource() == step.pressureSource);
  }
  CHECK(s->settings().boomNetConfig1.size() == 0);
  CHECK(s->settings().boomNetConfig2.size() == 1);

  // Both files damaged, and a client's external pressure in force: each network goes back as it
  // is stored, the external pressure stays the source, and a boom without a harness is ready at
  // once as at a start.
  storeForNextService("BoomNetConfig1", kGarbage);
  storeForNextService("BoomNetConfig2", kGarbage);
  Service both(-1);
  FakeBoom& two = both.boom("Spray Boom One");
  Client d(both.port());
  REQUIRE(waitUntil([&] { return both->getClientCount() == 1; }));
  both->setClientCapabilities(16);
  const uint32_t external = both->pressureSource();
  both->setBoomNetworkConfig(0, 1, {4});
  CHECK(two.removals == 1);
  CHECK(two.networks == std::vector<std::string>{"vcan0"});
  CHECK(both->pressureSource() == external);
  CHECK(d.waitFor(Msg::PulsaraReady, [](const Bytes& p) { return p == Bytes{1}; }));
  both->setBoomNetworkConfig(0, 2, {1});
  CHECK(two.removals == 2);
  CHECK(two.networks == std::vector<std::string>{"vcan0", "vcan1"});
  CHECK(two.drivers == 1);

  // Nothing damaged (nothing stored at all), or a test case's boom: a stored configuration takes
  // effect at the next start, the running boom stays as it was built.
  Service fresh(-1);
  FakeBoom& none = fresh.boom("Spray Boom One");
  fresh->setBoomNetworkConfig(0, 2, {1});
  CHECK(none.removals == 0);
  CHECK(none.networks.empty());
  CHECK(fresh->settings().boomNetConfig2.size() == 1);
  Service fixed(1);
  FakeBoom& built = fixed.boom("Spray Boom One");
  fixed->setBoomNetworkConfig(0, 2, {1});
  CHECK(built.removals == 0);
  CHECK(built.networks == std::vector<std::string>{"vcan0", "vcan1"});
}

TEST_CASE("Zones of the camera profile") {
  const auto counts = [](uint16_t n) {
    std::vector<uint16_t> v;
    for (const auto& zone : Ardmoor::Ardmoor::zonesFor(n)) v.push_back(zone.second);
    return v;
  };
  CHECK(counts(30) == std::vector<uint16_t>(15, 2));
  CHECK(counts(32) == std::vector<uint16_t>{2, 2, 2, 2, 2, 2, 3, 2, 3, 2, 2, 2, 2, 2, 2});
  CHECK(counts(33) == std::vector<uint16_t>{2, 2, 2, 2, 2, 3, 2, 3, 2, 3, 2, 2, 2, 2, 2});
  CHECK(counts(10) == std::vector<uint16_t>{0, 0, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 0, 0});
  Pulsara::TPwmRangeProfile profile;
  Ardmoor::Ardmoor::buildZoneSegments(Ardmoor::Ardmoor::zonesFor(10), profile);
  CHECK(profile.getSegmentCount() == 10);
  CHECK(profile.getLastNozzle() == 10);
}

}  // TEST_SUITE
