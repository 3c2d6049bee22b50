// The nozzle driver against sim-nozzlechain on the simulated bus: discovery, the probe, location
// states, supervision and the peer's scripted faults.
#include <doctest/doctest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "controller/boom/src/driver/pulsaraDriver.h"
#include "controller/boom/tests/boomRig.h"
#include "controller/hardware/tests/observerProbe.h"
#include "sim/can/canHubFixture.h"

using namespace Ardmoor;
using boomtest::Peer;
using boomtest::Recorder;
using boomtest::waitFor;

namespace {

// Takes the driver's events as an observer would, until the wanted one came.
bool waitForEvent(PulsaraDriver& driver, int wanted, int timeoutMs = 10000) {
  return waitFor([&] {
    for (int event; (event = driver.popEvent()) != 0;) {
      if (event == wanted) return true;
    }
    return false;
  }, timeoutMs);
}

PulsaraError waitForError(PulsaraDriver& driver, int timeoutMs = 10000) {
  PulsaraError error;
  waitFor([&] { return !(error = driver.popError()).isEmpty(); }, timeoutMs);
  return error;
}

}  // namespace

TEST_SUITE("e2e") {
  TEST_CASE("only the bus reset and the numbering reach a bus whose end is unknown") {
    SimCanHub hub({"can1"});
    REQUIRE(hub.running());
    Recorder recorder("can1");
    ObserverProbe probe;
    PulsaraDriver driver(&probe, "can1");
    REQUIRE(recorder.waitForCount(0xF8, 6, 1));
    driver.resetAlarms();
    driver.setPWMFrequency(10000, true);
    driver.setLowVoltageLimit(1200);
    driver.requestModuleVersion(1);
    driver.resetDriverBus();
    REQUIRE(recorder.waitForCount(0xF8, 5, 2));
    REQUIRE(recorder.waitForCount(0xF8, 6, 2));
    for (const can_frame& frame : recorder.frames()) {
      CAPTURE(frame.data[0]);
      CHECK((frame.data[0] == 5 || frame.data[0] == 6));
    }
    CHECK_FALSE(driver.busEndSeen());
  }

  TEST_CASE("discovery probe location states and supervision against the chain") {
    SimCanHub hub({"can1"});
    REQUIRE(hub.running());
    TestFolder folder;
    Peer chain("sim-nozzlechain", {"-i", "can1", "-m", "2", "-n", "4"}, folder / "chain.out");
    REQUIRE(chain.waitForOutput("sim-nozzlechain ready"));
    Recorder recorder("can1");
    ObserverProbe probe;
    PulsaraDriver driver(&probe, "can1");

    REQUIRE(waitFor([&] { return driver.busEndSeen() && driver.getNumberOfLocations() == 8; }));
    CHECK(driver.getNumberOfModules() == 2);
    CHECK(driver.lastNode() == 8);
    CHECK(driver.lastModule() == 2);
    CHECK(driver.numberingSeen());
    // Numbering went out as 6/1 .. 6/8; the bus end is acknowledged by commands 4 and 20.
    REQUIRE(recorder.waitForCount(0xF8, 20, 1));
    CHECK(recorder.count(0xF8, 6) == 8);
    CHECK(recorder.count(0xF8, 4) == 1);

    // No firmware folder: the discovery settles without a probe.
    REQUIRE(waitForEvent(driver, PulsaraDriver::EventDiscoveryTimeout));
    CHECK(driver.listComplete());
    driver.restartModuleScan(false);
    REQUIRE(waitForEvent(driver, PulsaraDriver::EventProbeDone));
    CHECK(driver.locationCount() == 8);
    CHECK(recorder.count(0xF8, 18) == 8);
    REQUIRE(recorder.waitForCount(0xF8, 2, 1));  // the settings after the probe
    CHECK(recorder.count(0xF8, 14) >= 1);
    CHECK(recorder.count(0xF8, 15) >= 1);

    BitArray states;
    states.set(0, true);
    states.set(5, true);
    recorder.clear();
    driver.setLocationStatus(states);
    REQUIRE(waitFor([&] {
      for (const can_frame& f : recorder.frames()) {
        if ((f.can_id & 0xFF) == 0xF8 && f.data[0] == 1 && f.can_dlc == 8 && f.data[1] == 0 && f.data[2] == 0x21) return true;
      }
      return false;
    }));
    REQUIRE(recorder.waitForCount(0xF8, 0, 1));  // all off to some on
    // Repeated every second without a new call; command 0 only once.
    REQUIRE(recorder.waitForCount(0xF8, 1, 3, 6000));
    CHECK(recorder.count(0xF8, 0) == 1);

    // A module whose heartbeat stops is reported lost once.
    CHECK(driver.popError().isEmpty());
    REQUIRE(chain.command("silence 2"));
    const PulsaraError lost = waitForError(driver, 8000);
    CHECK(lost.code == 4);
    CHECK(lost.module == 2);
    CHECK(lost.kind == 1);
    threadfunc::sleep(500);
    CHECK(driver.popError().isEmpty());
  }

  TEST_CASE("scripted faults: error replies and wrong DLC and stray senders") {
    SimCanHub hub({"can1"});
    REQUIRE(hub.running());
    TestFolder folder;
    Peer chain("sim-nozzlechain", {"-i", "can1", "-m", "2", "-n", "2", "-d", "2"}, folder / "chain.out");
    REQUIRE(chain.waitForOutput("sim-nozzlechain ready"));
    ObserverProbe probe;
    PulsaraDriver driver(&probe, "can1");
    REQUIRE(waitForEvent(driver, PulsaraDriver::EventDiscoveryTimeout));
    driver.restartModuleScan(false);
    REQUIRE(waitForEvent(driver, PulsaraDriver::EventProbeDone));
    CHECK(driver.locationCount() == 2);

    REQUIRE(chain.command("raw 01 0704010000000C"));  // reply 7 with DLC 7: ignored
    REQUIRE(chain.command("raw 50 040909000701"));    // version from a node that is not module 1's first
    REQUIRE(chain.command("error 1 4 0 0 0 12"));
    const PulsaraError error = waitForError(driver);
    CHECK(error.code == 8);
    CHECK(error.value == 1200);
    CHECK(error.module == 1);
    std::map<uint16_t, Pulsara::TModuleInfo> modules;
    std::map<uint16_t, Pulsara::TDriverInfo> drivers;
    driver.getModuleAndDriverData(modules, drivers, 1, 0, 0, 0);
    REQUIRE(modules.count(1) == 1);
    CHECK(modules.at(1).getApplVersion() == TVersion(2, 5, 0).toString(false));
    CHECK(drivers.size() == 4);
    CHECK(drivers.at(2).getLetter() == 2);
    CHECK(driver.getNumberOfModules() == 2);

    // Status values: reply 13 for every node after getStatusValues.
    std::map<uint16_t, TStatusPair> moduleValues, nodeValues;
    driver.getStatusValues(moduleValues, nodeValues, 0, 0);
    REQUIRE(waitForEvent(driver, PulsaraDriver::EventStatus));
    TStatusPair module, node;
    const uint16_t address = driver.getModuleAndDriverInfo(module, node, 0);
    CHECK(address >= 1);
    CHECK(module.number >= 1);
  }
}

TEST_SUITE("e2e") {
  TEST_CASE("settings are clamped and the frames carry the stored values") {
    SimCanHub hub({"can1"});
    REQUIRE(hub.running());
    TestFolder folder;
    Peer chain("sim-nozzlechain", {"-i", "can1", "-m", "1", "-n", "2"}, folder / "chain.out");
    REQUIRE(chain.waitForOutput("sim-nozzlechain ready"));
    Recorder recorder("can1");
    ObserverProbe probe;
    PulsaraDriver driver(&probe, "can1");
    REQUIRE(waitForEvent(driver, PulsaraDriver::EventDiscoveryTimeout));
    driver.restartModuleScan(false);
    REQUIRE(waitForEvent(driver, PulsaraDriver::EventProbeDone));
    REQUIRE(recorder.waitForCount(0xF8, 2, 1));

    auto last = [&](uint8_t command) {
      can_frame found{};
      for (const can_frame& f : recorder.frames()) {
        if ((f.can_id & 0xFF) == 0xF8 && f.data[0] == command) found = f;
      }
      return std::vector<uint8_t>(found.data, found.data + found.can_dlc);
    };
    recorder.clear();
    driver.setPWMFrequency(7500, true);  // 7 Hz
    REQUIRE(recorder.waitForCount(0xF8, 2, 1));
    CHECK(last(2) == std::vector<uint8_t>{2, 0xFD, 0x18, 17, 10, 5, 128, 20});
    recorder.clear();
    driver.setPWMFrequency(30000, false);  // 25 Hz, not sent
    driver.setOnPulseDuration(200, true);  // 128: 25 x 128 / 10 does not fit its byte
    REQUIRE(recorder.waitForCount(0xF8, 2, 1));
    CHECK(recorder.count(0xF8, 2) == 1);
    CHECK(last(2) == std::vector<uint8_t>{2, 0xFF, 0x30, 255, 10, 5, 128, 20});

    Pulsara::TPwmRangeProfile profile;
    profile.setPwm(1, 2, 1000, 500);
    driver.setPwmParameters(profile);
    driver.setMaxDutyCycle(0);  // 30 per mille
    // The two calls may share one frame: it carries the newest values either way.
    REQUIRE(waitFor([&] { return last(24) == std::vector<uint8_t>{24, 1, 2, 0x00, 0x1E, 0x00, 0x0F}; }));
    driver.setLowVoltageLimit(99);
    driver.setHighVoltageLimit(1450);
    driver.setHighCurrentLimit(12345);
    driver.setLowCurrentLimit(9999999);
    REQUIRE(waitFor([&] { return last(15) == std::vector<uint8_t>{15, 14, 0, 0x04, 0xD2, 0xFF, 0xFF}; }));
    driver.setSolenoidNotOpenMode(7);
    REQUIRE(recorder.waitForCount(0xF8, 25, 1));
    CHECK(last(25) == std::vector<uint8_t>{25, 1});
    recorder.clear();
    driver.requestModuleVersion(1);
    driver.requestModuleVersion(2);
    REQUIRE(recorder.waitForCount(0xF8, 16, 2));
    const std::vector<can_frame> frames = recorder.frames();
    size_t toOne = 0, toTwo = 0;
    for (const can_frame& f : frames) {
      if ((f.can_id & 0xFF) != 0xF8 || f.data[0] != 16) continue;
      toOne += ((f.can_id >> 8) & 0xFF) == 1;
      toTwo += ((f.can_id >> 8) & 0xFF) == 2;
    }
    CHECK(toOne == 1);
    CHECK(toTwo == 1);
  }
}

TEST_SUITE("e2e") {
  TEST_CASE("a stalled bus holds no caller and the current state goes out first when it returns") {
    SimCanHub hub({"can1"}, {"--no-pacing"});
    REQUIRE(hub.running());
    TestFolder folder;
    Peer chain("sim-nozzlechain", {"-i", "can1", "-m", "2", "-n", "4"}, folder / "chain.out");
    REQUIRE(chain.waitForOutput("sim-nozzlechain ready"));
    Recorder recorder("can1");
    ObserverProbe probe;
    auto driver = std::make_unique<PulsaraDriver>(&probe, "can1");
    REQUIRE(waitForEvent(*driver, PulsaraDriver::EventDiscoveryTimeout));
    driver->restartModuleScan(false);
    REQUIRE(waitForEvent(*driver, PulsaraDriver::EventProbeDone));

    // The cable is pulled: nothing leaves the driver's socket any more (ENOBUFS once it is full).
    REQUIRE(hub.command("can1", "pause"));
    // More regulation steps than the task queue holds (at 20 steps a second, well over an hour):
    // each changes the location states and the PWM profile.
    const int steps = static_cast<int>(PulsaraDriver::kQueueSize) + 20000;
    auto statesOf = [](int location) {
      BitArray states;
      states.setSize(8);
      states.set(static_cast<uint32_t>(location), true);
      return states;
    };
    std::atomic<int> done{0};
    std::atomic<bool> giveUp{false};  // a held caller stops once it is let go
    std::thread worker([&] {
      for (int step = 0; step < steps && !giveUp.load(); ++step) {
        driver->setLocationStatus(statesOf(step + 1 == steps ? 5 : step % 3));
        Pulsara::TPwmRangeProfile profile;
        profile.setPwm(1, 8, 100 + step % 800, 100 + step % 800);
        driver->setPwmParameters(profile);
        done.store(step + 1);
      }
    });
    const bool returned = waitFor([&] { return done.load() == steps; }, 60000);
    CHECK_MESSAGE(returned, "the caller was held after " << done.load() << " steps");
    giveUp.store(true);
    CHECK(driver->queuedTasks() < 20);
    threadfunc::sleep(300);

    recorder.clear();
    REQUIRE(hub.command("can1", "resume"));
    worker.join();
    // The last state (location 5 alone) arrives at once, behind at most what the socket held.
    auto lastStates = [&] {
      int value = -1;
      for (const can_frame& f : recorder.frames()) {
        if ((f.can_id & 0xFF) == 0xF8 && f.can_dlc == 8 && f.data[0] == 1 && f.data[1] == 0) value = f.data[2];
      }
      return value;
    };
    REQUIRE(waitFor([&] { return lastStates() == 0x20; }, 5000));
    CHECK(recorder.count(0xF8, 1) < 2000);
    CHECK(recorder.count(0xF8, 24) < 2000);

    // Shutdown takes bounded time also right after a stall.
    REQUIRE(hub.command("can1", "pause"));
    for (int i = 0; i < 1000; ++i) driver->setLocationStatus(statesOf(i % 8));
    const auto before = std::chrono::steady_clock::now();
    driver.reset();
    CHECK(std::chrono::steady_clock::now() - before < std::chrono::seconds(10));
  }
}
