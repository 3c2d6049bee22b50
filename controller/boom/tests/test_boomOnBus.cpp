// A spray boom on two networks against two sim-nozzlechain peers: one numbering across the
// networks, cut location states, routed requests and error offsets; the boom interface,
// input/output and angular-rate modules on the same networks.
#include <doctest/doctest.h>

#include <memory>

#include "controller/boom/src/boom/sprayBoom.h"
#include "controller/boom/tests/boomRig.h"
#include "controller/hardware/tests/observerProbe.h"
#include "sim/can/canHubFixture.h"

using namespace Ardmoor;
using boomtest::Peer;
using boomtest::Recorder;
using boomtest::waitFor;

namespace {

bool waitForBoomEvent(SprayBoom& boom, int wanted, int timeoutMs = 20000) {
  return waitFor([&] {
    for (int event; (event = boom.popEvent()) != 0;) {
      if (event == wanted) return true;
    }
    return false;
  }, timeoutMs);
}

}  // namespace

TEST_SUITE("e2e") {
  TEST_CASE("a boom joins two networks into one numbering") {
    SimCanHub hub({"can1", "can2"});
    REQUIRE(hub.running());
    TestFolder folder;
    Peer left("sim-nozzlechain", {"-i", "can1", "-m", "2", "-n", "4"}, folder / "left.out");
    Peer right("sim-nozzlechain", {"-i", "can2", "-m", "1", "-n", "3"}, folder / "right.out");
    REQUIRE(left.waitForOutput("ready"));
    REQUIRE(right.waitForOutput("ready"));
    Recorder recorder("can2");
    ObserverProbe probe;
    SprayBoom boom(&probe, "Spray Boom One");
    boom.addBoomNetwork("can1", "");
    boom.addBoomNetwork("can2", "");
    boom.addPulsaraDriver("can1");
    boom.addPulsaraDriver("can2");
    boom.resetUploadOrder();
    CHECK(boom.isInitialising());

    REQUIRE(waitForBoomEvent(boom, SprayBoom::EventInitDone));
    CHECK_FALSE(boom.isInitialising());
    CHECK(boom.getNumberOfModules() == 3);
    CHECK(boom.getNumberOfLocations() == 11);
    CHECK(boom.getStartTerminator() == 2);
    CHECK(boom.getEndTerminator() == 2);
    std::vector<TUploadStatus> uploads;
    boom.getUploadStatusList(uploads);
    CHECK(uploads.size() == 2);

    std::map<uint16_t, Pulsara::TModuleInfo> modules;
    std::map<uint16_t, Pulsara::TDriverInfo> drivers;
    boom.getModuleAndDriverData(modules, drivers);
    REQUIRE(modules.size() == 3);
    CHECK(modules.at(3).getNetwork() == 2);
    CHECK(modules.at(3).getNumber() == 1);
    CHECK(modules.at(3).getDrivers() == std::vector<uint16_t>{9, 10, 11});
    REQUIRE(drivers.size() == 11);
    CHECK(drivers.at(9).getModuleId() == 3);
    CHECK(drivers.at(9).getLocation() == 9);
    CHECK(drivers.at(9).getSourceAddress() == 1);

    // Node 8 is the first network's last; node 9 is the second network's first.
    boom.requestModuleVersion(9);
    REQUIRE(waitFor([&] {
      for (const can_frame& f : recorder.frames()) {
        if ((f.can_id & 0xFFFF) == 0x01F8 && f.data[0] == 16) return true;
      }
      return false;
    }));

    BitArray states;
    states.set(9, true);  // the second location of the second network
    recorder.clear();
    boom.setLocationStatus(states);
    REQUIRE(waitFor([&] {
      for (const can_frame& f : recorder.frames()) {
        if ((f.can_id & 0xFF) == 0xF8 && f.data[0] == 1 && f.data[2] == 0x02) return true;
      }
      return false;
    }));

    // An error of the second network's module 1 carries the first network's counts as offsets.
    REQUIRE(right.command("error 1 5 0 0 0 3"));
    REQUIRE(waitForBoomEvent(boom, SprayBoom::EventError));
    PulsaraError error;
    boom.popError(error);
    CHECK(error.code == 9);
    CHECK(error.module == 1);
    CHECK(error.value == 300);
    CHECK(error.spare1 == 2);
    CHECK(error.spare2 == 8);
  }

  TEST_CASE("boom interface input output and angular-rate modules on a network") {
    SimCanHub hub({"can1"});
    REQUIRE(hub.running());
    TestFolder folder;
    Peer modules("sim-nozzlechain", {"-i", "can1", "-m", "0", "--bim", "2", "--sections", "8105", "--iom", "1500",
                                     "--ars", "-12.34"},
                 folder / "modules.out");
    REQUIRE(modules.waitForOutput("ready"));
    ObserverProbe probe;
    SprayBoom boom(&probe, "Spray Boom One");
    boom.addBoomNetwork("can1", "");
    boom.addBoomInterfaceModule("can1", 2, 10);
    boom.addInputOutputModule("can1", 0xA2, 0xC0);
    boom.addAngularRateSimulator("can1", 0xD2, 0xC0);
    CHECK_FALSE(boom.isInitialising());  // no nozzle driver

    REQUIRE(waitForBoomEvent(boom, SprayBoom::EventSectionStatus));
    std::vector<bool> sections;
    boom.getSectionStatus(sections);
    const std::vector<bool> expected{true, false, true, false, false, false, false, false, true, false};
    CHECK(sections == expected);
    REQUIRE(waitFor([&] { return boom.getNumberOfBoomInterfaceModules() == 1; }));
    std::vector<std::string> versions;
    boom.getBoomInterfaceVersions(versions);
    CHECK(versions == std::vector<std::string>{" 3.00b"});

    REQUIRE(waitFor([&] { return boom.getPressureCount() == 1500; }));
    float rate = 0;
    REQUIRE(waitFor([&] { return boom.getAngularRate(rate); }));
    CHECK(rate == doctest::Approx(-12.34));

    // A pressure count at the missing threshold raises the sensor alarm once.
    REQUIRE(modules.command("pressure 366"));
    REQUIRE(waitForBoomEvent(boom, SprayBoom::EventError));
    PulsaraError error;
    boom.popError(error);
    CHECK(error.code == 6);
    CHECK(error.kind == 4);
    // Section changes reach the boom.
    REQUIRE(modules.command("sections 0x0002"));
    REQUIRE(waitFor([&] {
      std::vector<bool> now;
      boom.getSectionStatus(now);
      return now.size() == 10 && now[1] && !now[0];
    }));
  }
}
