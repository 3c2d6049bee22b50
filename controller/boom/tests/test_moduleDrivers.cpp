// The boom interface, input/output and angular-rate module drivers: decoding of their replies,
// events, records and section counts, also without their threads; the boom network's GPIO file and
// its devices' defaults.
#include <doctest/doctest.h>

#include <algorithm>

#include "controller/boom/src/network/boomNetwork.h"
#include "controller/boom/tests/boomRig.h"
#include "controller/hardware/src/modules/angularRateSimulator.h"
#include "controller/hardware/src/modules/boomInterfaceModule.h"
#include "controller/hardware/src/modules/inputOutputModule.h"
#include "controller/hardware/tests/observerProbe.h"
#include "platform/linux/base/src/files/deviceRoot.h"
#include "sim/can/canHubFixture.h"

using namespace Ardmoor;

namespace {

can_frame frame(std::initializer_list<uint8_t> bytes) {
  can_frame f{};
  for (uint8_t b : bytes) f.data[f.can_dlc++] = b;
  return f;
}

// The events queued since the last call, without the loss events of a bus that has no module.
template <typename Module>
std::vector<int32_t> events(Module& module) {
  std::vector<int32_t> codes;
  for (int32_t code; (code = module.popEvent()) != 0;) {
    if (code != 1) codes.push_back(code);
  }
  return codes;
}

}  // namespace

TEST_SUITE("ctrl") {
  TEST_CASE("boom interface module: versions and section states") {
    SimCanHub hub({"can1"});
    REQUIRE(hub.running());
    ObserverProbe probe;
    BoomInterfaceModule bim(&probe, "can1", 2, 20);
    CHECK(bim.moduleAddress() == 0xFB);
    // No module answers: right after the first loss the thread waits a whole second for the next
    // reply, the time these checks have to themselves.
    REQUIRE(probe.waitForCount(1));
    std::vector<bool> states;
    CHECK_FALSE(bim.getSectionStates(states));
    CHECK(states.empty());
    CHECK(bim.handleFrame(frame({0x27, 0x00, 0x65})) == BoomInterfaceModule::REQUEST_VERSION_SOFTWARE);
    CHECK(bim.getProtocolVersionMajor() == 1);
    CHECK(bim.getProtocolVersionMinor() == 1);
    CHECK(bim.handleFrame(frame({0x26, 0x01, 0x2C, 'b'})) == BoomInterfaceModule::REQUEST_BOOM_STATUS);
    CHECK(bim.getSoftwareVersionText() == " 3.00b");
    CHECK(events(bim) == std::vector<int32_t>{2});
    bim.handleFrame(frame({0x26, 0x01, 0x2C, 0x41}));
    CHECK(bim.getSoftwareVersionText() == " 3.00 ");

    CHECK(bim.setNumberOfSections(10) == 0);
    CHECK(bim.handleFrame(frame({0x25, 0x81, 0x05})) == BoomInterfaceModule::REQUEST_BOOM_STATUS);
    CHECK(events(bim) == std::vector<int32_t>{2, 3});
    REQUIRE(bim.getSectionStates(states));
    CHECK(states == std::vector<bool>{true, false, true, false, false, false, false, false, true, false});
    CHECK(bim.getStatusFlag());
    bim.handleFrame(frame({0x25, 0x81, 0x05}));
    CHECK(events(bim).empty());  // unchanged: nothing
    CHECK(bim.setNumberOfSections(20) == 5);
    bim.handleFrame(frame({0x25, 0x81, 0x05}));
    CHECK(events(bim) == std::vector<int32_t>{3});  // the new count is reported even when unchanged
    CHECK(bim.setNumberOfSections(4) == 0);
    // Wrong lengths and unknown messages are dropped and ask nothing.
    CHECK(bim.handleFrame(frame({0x25, 0x00, 0x00, 0x00})) == 0);
    CHECK(bim.handleFrame(frame({0x30, 0x00, 0x00})) == 0);
    CHECK(events(bim).empty());
  }

  TEST_CASE("boom interface module: a silent module is lost once until the alarm reset") {
    SimCanHub hub({"can1"});
    REQUIRE(hub.running());
    ObserverProbe probe;
    BoomInterfaceModule bim(&probe, "can1", 3, 3);
    CHECK(bim.moduleAddress() == 0xFD);
    REQUIRE(probe.waitForCount(1));
    CHECK(bim.popEvent() == 1);
    const PulsaraError error = bim.popError();
    CHECK(error.code == 1);
    CHECK(error.kind == 3);
    CHECK_FALSE(bim.isCommunicating());
    threadfunc::sleep(1500);
    CHECK(bim.popEvent() == 0);
    CHECK(bim.popError().isEmpty());
    bim.resetAlarms();
    REQUIRE(boomtest::waitFor([&] { return bim.popEvent() == 1; }, 5000));
  }

  TEST_CASE("input output module: configuration and pressure supervision") {
    SimCanHub hub({"can1"});
    REQUIRE(hub.running());
    ObserverProbe probe;
    InputOutputModule iom(&probe, "can1", 0xA2, 0xC0);
    REQUIRE(probe.waitForCount(1));  // see the boom interface module's test
    CHECK(iom.handleFrame(frame({0xFD, 0x00, 0x65})) == InputOutputModule::IOMsoftwareVersionRequest);
    CHECK(iom.handleFrame(frame({0x01, 0x01, 0x2D, 'c'})) == InputOutputModule::IOMconfigure);
    CHECK(iom.getSoftwareVersionMajor() == 3);
    CHECK(iom.getSoftwareVersionMinor() == 1);
    CHECK(iom.getSoftwareVersionLetter() == 'c');
    CHECK(iom.handleFrame(frame({0xFE, 0x03, 0x00})) == -1);  // not the configuration: no polling
    CHECK(iom.handleFrame(frame({0xFE, 0x02, 0x00})) == InputOutputModule::IOMdataRequest);
    const struct {
      uint8_t high, low;
      std::vector<int32_t> events;
      uint32_t error;
    } table[] = {
        {0x05, 0xDC, {2}, 0},  // 1500
        {0x05, 0xDC, {}, 0},   // unchanged
        {0x01, 0x6E, {3}, 6},  // 366: no sensor
        {0x01, 0x6D, {3}, 0},  // lower still: the record is there already
        {0x01, 0x6F, {2}, 0},  // 367
    };
    iom.resetAlarms();
    events(iom);
    for (const auto& row : table) {
      CAPTURE(int(row.low));
      CHECK(iom.handleFrame(frame({0x00, 0x00, row.high, row.low})) == (0x100 | InputOutputModule::IOMdataRequest));
      CHECK(events(iom) == row.events);
      CHECK(iom.getPressureCount() == (row.high << 8 | row.low));
      const PulsaraError error = iom.popError();
      if (error.code == 5) continue;  // the module counted as lost in between (no module on the bus)
      CHECK(error.code == row.error);
      if (row.error != 0) CHECK(error.kind == 4);
    }
    CHECK(iom.handleFrame(frame({0x00, 0x01, 0x00, 0x00})) == -1);  // data identifier 1
    CHECK(iom.handleFrame(frame({0x00, 0x00, 0x00})) == -1);        // wrong length
    CHECK(iom.getPressureCount() == 367);
  }

  TEST_CASE("module drivers without their threads keep what they decoded where there is no bus") {
    ObserverProbe probe;
    InputOutputModule iom(&probe, "can1", 0xA2, 0xC0, kWithoutThread);
    BoomInterfaceModule bim(&probe, "can1", 2, 3, kWithoutThread);
    CHECK(iom.handleFrame(frame({0x00, 0x00, 0x05, 0xDC})) == (0x100 | InputOutputModule::IOMdataRequest));
    bim.handleFrame(frame({0x25, 0x81, 0x05}));
    // A driver's thread fails its requests on a machine without the bus and, every 50 or 100 ms,
    // counts the module as lost and forgets its values.
    threadfunc::sleep(300);
    CHECK(iom.getPressureCount() == 1500);
    CHECK(iom.popEvent() == InputOutputModule::EventPressure);
    CHECK(iom.popEvent() == 0);
    CHECK(iom.popError().isEmpty());
    std::vector<bool> states;
    CHECK(bim.getSectionStates(states));
    CHECK(states == std::vector<bool>{true, false, true});
    CHECK(bim.popError().isEmpty());
  }

  TEST_CASE("angular-rate simulator: rates and rejected messages") {
    SimCanHub hub({"can1"});
    REQUIRE(hub.running());
    ObserverProbe probe;
    AngularRateSimulator ars(&probe, "can1", 0xD2, 0xC0);
    CHECK_FALSE(ars.hasAngularRate());
    CHECK(ars.getAngularRate() == 0.0f);
    const struct {
      std::vector<uint8_t> bytes;
      bool taken;
      float rate;
    } table[] = {
        {{0x01, 0x01, 0x04, 0xD2}, true, 12.34f},
        {{0x01, 0x00, 0x04, 0xD2}, true, -12.34f},
        {{0x01, 0x7F, 0x00, 0x00}, true, 0.0f},
        {{0x01, 0x01, 0xFF, 0xFF}, true, 655.35f},
        {{0x02, 0x01, 0x04, 0xD2}, false, 655.35f},
        {{0x01, 0x01, 0x04}, false, 655.35f},
    };
    for (const auto& row : table) {
      can_frame f{};
      for (uint8_t b : row.bytes) f.data[f.can_dlc++] = b;
      CHECK(ars.handleFrame(f) == row.taken);
      CHECK(ars.getAngularRate() == doctest::Approx(row.rate));
    }
    CHECK(ars.hasAngularRate());
    CHECK(probe.count() == 0);  // it never notifies
  }

  TEST_CASE("boom network: devices absent and present and the GPIO value file") {
    SimCanHub hub({"can1"});
    REQUIRE(hub.running());
    TestFolder root;
    filefunc::setDeviceRootForTest(root.path());
    const std::string value = root.path() + "/sys/class/gpio/gpio64/value";
    std::filesystem::create_directories(root.path() + "/sys/class/gpio/gpio64");
    writeText(value, "x");
    {
      ObserverProbe probe;
      BoomNetwork network(&probe, "can1", "/sys/class/gpio/gpio64/value");
      CHECK(readText(value) == "1");
      // Without a nozzle driver every nozzle getter answers 0 or false and setters do nothing.
      network.setPWMFrequency(10000, true);
      network.setLocationStatus(BitArray(true));
      CHECK(network.getNumberOfLocations() == 0);
      CHECK(network.getNumberOfModules() == 0);
      CHECK_FALSE(network.getStartTerminator());
      CHECK_FALSE(network.isInitialising());
      TUploadStatus status;
      CHECK_FALSE(network.getUploadStatus(status));
      TStatusPair module, node;
      CHECK(network.getModuleAndDriverInfo(module, node, 0) == 0);
      float rate = 1;
      CHECK_FALSE(network.getAngularRate(rate));
      // Twenty sections over two boom interface modules: 15 and 5.
      network.addBoomInterfaceModule(2, 3);
      network.addBoomInterfaceModule(3, 3);
      CHECK(network.setNumberOfSections(20) == 0);
      CHECK(network.setNumberOfSections(40) == 10);
      CHECK(network.getNumberOfBoomInterfaceModules() == 0);
      std::vector<std::string> versions;
      network.getBoomInterfaceVersions(versions);
      CHECK(versions.size() == 2);
    }
    CHECK(readText(value) == "0");
    filefunc::setDeviceRootForTest("");
  }
}
