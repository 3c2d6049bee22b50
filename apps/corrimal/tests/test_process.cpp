// The application process's own events: the speed sources, the capability mask of request 1165,
// the partners' user-data folders and the configuration file on a USB stick, all below a device
// root of the test's own.
#include <doctest/doctest.h>

#include <filesystem>

#include "apps/corrimal/process/process.h"
#include "apps/corrimal/tests/corrimalAppRig.h"
#include "base/src/datastore/datastore.h"
#include "base/src/events/eventNames.h"
#include "implment/pulsara/src/config/configfile.h"
#include "platform/linux/base/src/files/deviceRoot.h"
#include "protocol/ISO11783/base/src/tecu/tecudata.h"
#include "tests/support/testFolder.h"

using corrimaltest::controller;
using corrimaltest::request32;
using corrimaltest::TAppRig;

namespace {

// The device root pointed at a fresh folder, the real one back afterwards.
struct TDeviceRoot {
  TDeviceRoot() { filefunc::setDeviceRootForTest(folder.path()); }
  ~TDeviceRoot() { filefunc::setDeviceRootForTest(""); }
  std::string path(const std::string& absolute) const { return folder.path() + absolute; }
  TestFolder folder;
};

}  // namespace

TEST_SUITE("app") {

TEST_CASE("speed source 6 simulates below the threshold on the measured source and 3 ends the simulation") {
  TAppRig rig;
  datastoreSetUint8(26, 6);
  processExecuteEvents(EV_SpeedSourceChanged, 0);
  CHECK(tecuIsSimulationActive());
  datastoreSetUint8(26, 3);
  processExecuteEvents(EV_SpeedSourceChanged, 0);
  CHECK_FALSE(tecuIsSimulationActive());
}

TEST_CASE("request 1165 carries what the client can and what the configuration file allows") {
  struct Case {
    bool rate, location, pressure, rateEnabled;
    uint32_t mask;
  };
  for (const Case& c : {Case{false, false, false, true, 3}, Case{true, false, false, true, 7},
                        Case{true, false, false, false, 3}, Case{false, true, false, true, 11},
                        Case{false, false, true, true, 19}, Case{true, true, true, true, 31}}) {
    CAPTURE(c.mask);
    CHECK(processClientCapabilityMask(c.rate, c.location, c.pressure, c.rateEnabled) == c.mask);
  }

  TAppRig rig;
  TDeviceRoot root;
  auto& ardmoor = controller();
  // The configuration file switches rate adjustment off: without a client only the two task bits.
  processExecuteEvents(EV_pulsaraConfigfileEnableRateAdjust, 0);
  CHECK(ardmoor.waitFor(request32(1165, 3)));
  processExecuteEvents(EV_pulsaraConfigfileEnableRateAdjust, 1);
  CHECK(corrimaltest::waitUntil([&] { return ardmoor.requests(1165).size() == 2; }, 5000));
}

TEST_CASE("the partners' user data is made active below the device root") {
  TAppRig rig;
  TDeviceRoot root;
  std::filesystem::create_directories(root.path("/usr/local/userdata"));
  std::filesystem::create_directories(root.path("/usr/local/userdata-inactive"));
  writeText(root.path("/usr/local/userdata-inactive/quillon"), "partner data");
  writeText(root.path("/usr/local/userdata-inactive/unrelated"), "someone else's");
  processExecuteEvents(EV_isobusPropPulsaraClientCapabilities, 0);
  CHECK(readText(root.path("/usr/local/userdata/quillon")) == "partner data");
  CHECK_FALSE(pathExists(root.path("/usr/local/userdata-inactive/quillon")));
  CHECK(pathExists(root.path("/usr/local/userdata-inactive/unrelated")));
  CHECK(controller().waitFor(request32(1165, 3)));
}

TEST_CASE("the USB stick's configuration file is merged when it appears and not when it goes") {
  TAppRig rig;
  TDeviceRoot root;
  std::filesystem::create_directories(root.path("/media/sda1"));
  writeText(root.path(kProcessUsbConfigFile), "accept man code=1234\n");
  processExecuteEvents(EV_ThumbDrive_pulsaraconf_StatusChanged, 0);
  CHECK(configfileGetAcceptManCode() != 1234);
  processExecuteEvents(EV_ThumbDrive_pulsaraconf_StatusChanged, 1);
  CHECK(configfileGetAcceptManCode() == 1234);
  const auto events = rig.pump();
  CHECK(std::count(events.begin(), events.end(), std::make_pair<uint32_t, uint32_t>(EV_pulsaraConfigfileAcceptManCode, 0)) == 1);
}

}  // TEST_SUITE
