// The service worker: alarms from scripted module faults, the masks of usable locations,
// readiness, notifications that wait for the first client, LEDs and watchdogs on GPIO files, and
// a camera taking and releasing control.
#include <doctest/doctest.h>

#include <fstream>
#include <iostream>

#include "tests/support/programs.h"
#include "controller/service/tests/serviceFixture.h"
#include "implment/pulsara/src/dunmere/dunmereMessages.h"
#include "platform/linux/base/src/files/deviceRoot.h"
#include "tests/support/testFolder.h"

using namespace servicetest;
namespace Msg = Dunmere::Msg;

// Lists of payloads print in failure reports, one hex text each.
namespace doctest {
template <>
struct StringMaker<std::vector<Bytes>> {
  static String convert(const std::vector<Bytes>& payloads) {
    std::string text = "{";
    for (const Bytes& payload : payloads) {
      text += " \"";
      for (const uint8_t byte : payload) {
        static const char* const kHex = "0123456789ABCDEF";
        text += kHex[byte >> 4];
        text += kHex[byte & 15];
      }
      text += "\"";
    }
    return (text + " }").c_str();
  }
};
}  // namespace doctest

namespace {

Bytes alarmBytes(uint16_t code, int id = -1, int64_t value = -1) {
  Bytes b = {0, uint8_t(code), uint8_t(code >> 8), 3};
  if (id >= 0) {
    b.push_back(uint8_t(id));
    b.push_back(uint8_t(id >> 8));
    if (value >= 0)
      for (int i = 0; i < 4; ++i) b.push_back(uint8_t(uint32_t(value) >> (8 * i)));
  }
  return b;
}

// A service serving one client, with a boom of 24 locations.
struct Served {
  Service s;
  Client client;
  FakeBoom& boom;
  explicit Served(int32_t testCase = 0) : s(testCase), client(s.port()), boom(s.boom("Spray Boom One")) {
    boom.locations = 24;
    REQUIRE(waitUntil([&] { return s->getClientCount() == 1; }));
  }
  bool alarm(const Bytes& expected) {
    return client.waitFor(Msg::AlarmStatus, [&](const Bytes& p) { return p == expected; }, 5000);
  }
};

// The alarms (1145 payloads, in order) that a client connecting now is told. Each must come after
// the 1000 that closes its start-up data and after the application information, which a client
// needs first to tell a controller process from the one before.
std::vector<Bytes> alarmsToldOnConnection(Service& s) {
  Client late(s.port());
  REQUIRE(late.valid());
  // Answered after everything its connection was sent.
  REQUIRE(late.send(Msg::requestPulsaraReady, {}));
  REQUIRE(waitUntil([&] { return late.count(Msg::PulsaraReady) == 2; }));
  bool ready = false;
  bool announced = false;
  std::vector<Bytes> alarms;
  for (const Frame& frame : late.all()) {
    if (frame.command == Msg::PulsaraReady) ready = true;
    if (frame.command == 2 && ready) announced = true;  // the application information
    if (frame.command != Msg::AlarmStatus) continue;
    CHECK(ready);
    CHECK(announced);
    alarms.push_back(frame.payload);
  }
  return alarms;
}

// The device root in a folder of the test, with the three LED value files.
struct GpioTree {
  TestFolder folder;
  GpioTree() {
    for (const char* line : {"gpio96", "gpio97", "gpio100"}) {
      const std::string dir = folder / (std::string("sys/class/gpio/") + line);
      std::filesystem::create_directories(dir);
      std::ofstream(dir + "/value") << "x";
    }
    filefunc::setDeviceRootForTest(folder.path());
  }
  ~GpioTree() { filefunc::setDeviceRootForTest(""); }
  std::string value(const char* line) { return readText(folder / (std::string("sys/class/gpio/") + line + "/value")); }
};

}  // namespace

TEST_SUITE("ctrl") {

TEST_CASE("Status records of the boom become alarms with their ids and values") {
  Served t;
  struct Row {
    PulsaraError record;
    Bytes alarm;
  };
  PulsaraError offset = FakeBoom::record(4, 2, 0);
  offset.spare1 = 10;  // the module offset of the record's network
  const std::vector<Row> rows = {
      {FakeBoom::record(1, 3, 0, 0, 2), alarmBytes(9, 2)},  // the device number, not the module
      {FakeBoom::record(2, 1, 5, 1300), alarmBytes(6, 5, 1300)},
      {FakeBoom::record(3, 1, 5, 300), alarmBytes(7, 5, 300)},
      {FakeBoom::record(4, 2, 0), alarmBytes(11, 2)},
      {offset, alarmBytes(11, 12)},
      {FakeBoom::record(5, 0, 0), alarmBytes(10)},
      {FakeBoom::record(6, 0, 0), alarmBytes(8)},
      {FakeBoom::record(7, 1, 7), alarmBytes(3, 7)},
      {FakeBoom::record(8, 1, 0, 16000), alarmBytes(4, 1, 16000)},
      {FakeBoom::record(9, 1, 0, 9000), alarmBytes(5, 1, 9000)},
      {FakeBoom::record(10, 1, 3), alarmBytes(19, 3)},
      {FakeBoom::record(11, 4, 0), alarmBytes(21, 4)},
  };
  for (const Row& row : rows) {
    CAPTURE(row.record.code);
    t.boom.raise(4, row.record);
    CHECK(t.alarm(row.alarm));
  }
}

TEST_CASE("A client that connects later is told the alarms that stand and none the service forgot") {
  Served t;
  const auto raise = [&](const PulsaraError& record, const Bytes& alarm) {
    t.client.clear();
    t.boom.raise(4, record);
    REQUIRE(t.alarm(alarm));
  };
  raise(FakeBoom::record(4, 2, 0), alarmBytes(11, 2));  // module 2 silent
  raise(FakeBoom::record(8, 1, 0, 16000), alarmBytes(4, 1, 16000));
  raise(FakeBoom::record(7, 1, 7), alarmBytes(3, 7));
  raise(FakeBoom::record(6, 0, 0), alarmBytes(8));
  raise(FakeBoom::record(8, 1, 0, 17000), alarmBytes(4, 1, 17000));  // the same alarm, its latest value
  CHECK(alarmsToldOnConnection(t.s) ==
        std::vector<Bytes>{alarmBytes(11, 2), alarmBytes(4, 1, 17000), alarmBytes(3, 7), alarmBytes(8)});

  // A numbering that ends forgets the modules' faults and silences, found again after it when they
  // stand; the missing solenoid came with the numbering.
  t.client.clear();
  t.boom.raise(2);
  REQUIRE(t.client.waitFor(Msg::PulsaraReady));
  CHECK(alarmsToldOnConnection(t.s) == std::vector<Bytes>{alarmBytes(3, 7), alarmBytes(8)});

  // The driver bus reset forgets every module and solenoid alarm at once.
  raise(FakeBoom::record(4, 2, 0), alarmBytes(11, 2));
  t.s->resetDriverBus(0);
  CHECK(alarmsToldOnConnection(t.s) == std::vector<Bytes>{alarmBytes(8)});

  // The alarms' reset forgets all of them; what stands is raised again: here at once the missing
  // pressure sensor, as the service has no pressure source.
  raise(FakeBoom::record(4, 2, 0), alarmBytes(11, 2));
  t.s->resetAlarms(0);
  CHECK(alarmsToldOnConnection(t.s) == std::vector<Bytes>{alarmBytes(8)});
}

TEST_CASE("Missing solenoids and low currents narrow the usable mask") {
  Served t;  // test case 0: ready at once, every mask all ones
  CHECK(t.s->usableMask().isAll(true));
  t.boom.raise(4, FakeBoom::record(3, 1, 5, 300));
  REQUIRE(t.alarm(alarmBytes(7, 5, 300)));
  t.boom.raise(4, FakeBoom::record(7, 1, 7));
  REQUIRE(t.alarm(alarmBytes(3, 7)));
  CHECK_FALSE(t.s->currentMask().get(4));
  CHECK(t.s->solenoidMask().get(4));
  CHECK_FALSE(t.s->solenoidMask().get(6));
  CHECK(t.s->currentMask().get(6));
  CHECK_FALSE(t.s->usableMask().get(4));
  CHECK_FALSE(t.s->usableMask().get(6));
  CHECK(t.s->usableMask().get(5));

  // A record for location 0 or one beyond the boom's 24 changes no mask and raises nothing.
  const BitArray before = t.s->usableMask();
  t.boom.raise(4, FakeBoom::record(7, 1, 0));
  t.boom.raise(4, FakeBoom::record(3, 1, 60000));
  t.boom.raise(4, FakeBoom::record(10, 1, 9));  // a later record still goes through
  REQUIRE(t.alarm(alarmBytes(19, 9)));
  CHECK(t.s->usableMask() == before);
  CHECK_FALSE(t.alarm(alarmBytes(3, 0)));
  CHECK(t.s->usableMask().words().size() <= 2);
}

TEST_CASE("Readiness with and without errors") {
  Service s(1);  // one nozzle-driver harness on the left network
  FakeBoom& boom = s.boom("Spray Boom One");
  boom.startTerminators = 0;  // the start terminator was not found
  boom.endTerminators = 1;
  Client c(s.port());
  REQUIRE(waitUntil([&] { return s->getClientCount() == 1; }));
  CHECK_FALSE(s->isNetworkReady());
  boom.raise(3);
  CHECK(c.waitFor(Msg::PulsaraReady, [](const Bytes& p) { return p == Bytes{2}; }));
  CHECK(c.waitFor(Msg::AlarmStatus, [](const Bytes& p) { return p == alarmBytes(1, 0); }));
  CHECK(c.waitFor(Msg::NumberOfSections));  // part of the start-up data
  CHECK_FALSE(c.waitFor(Msg::AlarmStatus, [](const Bytes& p) { return readU16(p, 1) == 2; }, 300));
  CHECK(s->isNetworkReadyWithErrors());
  CHECK(s->watchdogFactor() == 5);
  boom.raise(2);
  CHECK(c.waitFor(Msg::PulsaraReady, [](const Bytes& p) { return p == Bytes{1}; }));
  CHECK(s->usableMask().isAll(true));
}

TEST_CASE("A readiness report after the service said ready sets mode 0 before its start-up data go again") {
  // A boom whose two networks end their start at once reports it twice, and every new numbering
  // of the nozzle network (a driver-bus reset by any client) reports it again: each time the
  // operation mode a client had set goes to 0. A client that wants its mode to stand sets it again
  // after the start-up data that follow, which come only after the 0.
  Service s(1);
  FakeBoom& boom = s.boom("Spray Boom One");
  Client c(s.port());
  REQUIRE(waitUntil([&] { return s->getClientCount() == 1; }));
  boom.raise(2);
  REQUIRE(c.waitFor(Msg::PulsaraReady, [](const Bytes& p) { return p == Bytes{1}; }));
  REQUIRE(c.send(Msg::setOperationMode, {1}));
  REQUIRE(c.waitFor(Msg::OperationMode, [](const Bytes& p) { return p == Bytes{1}; }));

  c.clear();
  boom.raise(2);
  REQUIRE(c.waitFor(Msg::PulsaraReady));
  CHECK(s->getOperationMode() == 0);
  int modeZero = -1, push = -1, ready = -1;
  const std::vector<Frame> frames = c.all();
  for (int i = 0; i < static_cast<int>(frames.size()); ++i) {
    const Frame& f = frames[static_cast<size_t>(i)];
    if (f.command == Msg::OperationMode && f.payload == Bytes{0} && modeZero < 0) modeZero = i;
    if (f.command == Msg::ServerSerialNumber && push < 0) push = i;
    if (f.command == Msg::PulsaraReady) ready = i;
  }
  CHECK(modeZero >= 0);
  CHECK(modeZero < push);
  CHECK(push < ready);
}

TEST_CASE("Notifications wait for the first client and never block their subject") {
  Service s(4);  // a nozzle driver that has not started: the client gets no start-up data
  FakeBoom& boom = s.boom("Spray Boom One");
  for (int i = 0; i < 3; ++i) boom.raise(6);
  // Far more notifications than a queue of 100000 would take, with nobody being served.
  for (int i = 0; i < 250000; ++i) s->update(&boom);
  Client c(s.port());
  CHECK(c.waitFor(Msg::NoOfBoomInterfaceModules));
  CHECK(waitUntil([&] { return c.count(Msg::NoOfBoomInterfaceModules) == 3; }));
  REQUIRE(c.send(Msg::requestOperationMode, {}));
  CHECK(c.waitFor(Msg::OperationMode));
}

TEST_CASE("A pressure count of the boom becomes the measured pressure") {
  Served t(1);  // an input/output module: pressure source 1
  t.boom.pressureCount = 3674;
  t.boom.raise(5);
  CHECK(t.client.waitFor(Msg::ActualPressure, [](const Bytes& p) { return readU32(p, 0) == 10000; }));
  CHECK(t.s->measuredPressure() == 10000);
}

TEST_CASE("Every regulation step hands the first boom its profile and reports it") {
  Served t;
  t.s->setNumberOfSections(0, 1);
  t.s->setLocationsPerSection(0, 0, 10);
  BitArray open;
  open.setRange(0, 10, true);
  open.setSize(10);
  t.s->setSectionStates(0, open);
  t.s->setTargetDutyCycle(600);
  REQUIRE(t.client.send(Msg::setOperationMode, {1}));
  // 1123: boom, one segment 1..10 at 600 at both ends, no limited segment.
  const Bytes expected = {0, 1, 0, 1, 0, 10, 0, 0x58, 0x02, 0x58, 0x02, 0, 0};
  CHECK(t.client.waitFor(Msg::ActualPwmProfile, [&](const Bytes& p) { return p == expected; }));
  CHECK(waitUntil([&] {
    const Pulsara::TPwmRangeProfile p = t.boom.pwm();
    return p.getSegmentCount() == 1 && p.getFirstPwm() == 600 && p.getLastNozzle() == 10;
  }));
  CHECK(t.client.waitFor(Msg::ActualPWMDutyCycle));
  CHECK(t.client.waitFor(Msg::ServerFlowRate));
  CHECK(t.client.waitFor(Msg::ActualApplRateProfile));
  CHECK(t.s->getFlowPermille() == 600);

  // Mode 0: the profile report stops, the flow report goes on.
  REQUIRE(t.client.send(Msg::setOperationMode, {0}));
  REQUIRE(t.client.waitFor(Msg::OperationMode, [](const Bytes& p) { return p == Bytes{0}; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const size_t reports = t.client.count(Msg::ActualPwmProfile);
  const size_t flows = t.client.count(Msg::ServerFlowRate);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  CHECK(t.client.count(Msg::ActualPwmProfile) == reports);
  CHECK(t.client.count(Msg::ServerFlowRate) > flows);
}

TEST_CASE("Command tasks drive the LEDs on their GPIO files") {
  GpioTree gpio;
  Served t;
  CHECK(t.s->taskAliveWatchdog(static_cast<Ardmoor::Ardmoor::ArdmoorTask>(7)));
  // The alive LED blinks green from the worker's start on.
  CHECK(waitUntil([&] { return gpio.value("gpio97") == "1"; }, 5000));
  CHECK(waitUntil([&] { return gpio.value("gpio97") == "0"; }, 5000));
  CHECK(t.s->aliveLedTimerRunning());
  // A stalled worker: steady red, no more blinking.
  t.s->taskAliveWatchdog(Ardmoor::Ardmoor::TaskAliveWatchdog);
  CHECK(gpio.value("gpio96") == "1");
  CHECK(gpio.value("gpio97") == "0");
  CHECK_FALSE(t.s->aliveLedTimerRunning());
  // A missing line says so and changes nothing else.
  std::filesystem::remove(gpio.folder / "sys/class/gpio/gpio100/value");
  sockettest::Capture err(std::cerr);
  t.s->taskAliveWatchdog(Ardmoor::Ardmoor::TaskEthernetLed);
  CHECK(err.text().find("Ardmoor::setEthernet1LED() reports open error (gpio100): ") != std::string::npos);
  CHECK_FALSE(t.s->taskAliveWatchdog(Ardmoor::Ardmoor::TaskStop));
}

TEST_CASE("A camera narrows the locations - takes control with PWM values and releases it") {
  GpioTree gpio;
  Served t;  // test case 0: ready and location states wanted, so the camera server runs
  REQUIRE(t.s->tcpServerStarted());
  t.s->setNumberOfSections(0, 1);
  t.s->setLocationsPerSection(0, 0, 15);
  t.s->tcpServer().setNumberOfLocations(15);
  t.s->tcpServer().setPwmValuesAccepted(true);
  BitArray open;
  open.setRange(0, 15, true);
  open.setSize(15);
  t.s->setSectionStates(0, open);

  TestFolder folder;
  const std::string port = std::to_string(t.s->tcpServer().getPort());
  {
    Program camera("sim-camera",
                   {"--port", port, "-e", "caps 1 0", "-e", "states 0f00", "-e", "expect 1008 0", "-e", "sleep 300",
                    "-e", "quit"},
                   folder / "camera1.log");
    CHECK(waitUntil([&] { return t.s->locationStates().count(true) == 4; }));
    CHECK(camera.wait() == 0);
  }
  CHECK(t.client.waitFor(Msg::CameraConnection));
  CHECK(t.alarm(alarmBytes(20)));  // the camera went, and its states with it
  CHECK(waitUntil([&] { return t.s->locationStates().count(true) == 15; }));

  t.s->setSectionStates(0, open);
  {
    Program camera("sim-camera",
                   {"--port", port, "-e", "caps 3 0", "-e", "pwm 0,0,0,0,0,0,600,600,600,600,600,600,600,600,600",
                    "-e", "expect 1009 0", "-e", "sleep 300", "-e", "quit"},
                   folder / "camera2.log");
    // Zones of one location each: the first six get 0 and are closed, the rest 600.
    CHECK(waitUntil([&] {
      const Pulsara::TPwmRangeProfile p = t.s->tcpPwmProfile();
      return p.getSegmentCount() == 15 && p.getPwm(7) == 600 && p.getPwm(1) == 0;
    }));
    CHECK(waitUntil([&] { return t.s->locationStates().count(true) == 9; }));
    CHECK(camera.wait() == 0);
  }
  CHECK(waitUntil([&] { return !t.s->tcpPwmProfile().hasSegments(); }));  // released on disconnect
  CHECK_FALSE(t.s->ethernetLedTimerRunning());
  CHECK(gpio.value("gpio100") == "0");  // switched off when the last camera went
  // Still answering.
  REQUIRE(t.client.send(Msg::requestOperationMode, {}));
  CHECK(t.client.waitFor(Msg::OperationMode));
}

}  // TEST_SUITE
