// Firmware uploads of one network through a flasher-server stand-in started as the real server is
// started: a good, a failing, a silent and a late server, and the modules they leave behind.
#include <doctest/doctest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "Hardware/tests/hexRecords.h"
#include "controller/boom/src/boom/sprayBoom.h"
#include "controller/boom/tests/boomRig.h"
#include "controller/hardware/tests/observerProbe.h"
#include "platform/linux/base/src/files/pathHelpers.h"
#include "platform/linux/base/src/files/storageDirs.h"
#include "platform/linux/base/src/util/applicationName.h"
#include "sim/can/canHubFixture.h"
#include "tests/support/freePort.h"

using namespace Ardmoor;
using boomtest::Peer;
using boomtest::waitFor;

namespace {

// A free loopback port for the flasher server of this test.
int freePort() { return testport::freeTcpPort(); }

// The firmware folder with one type-1 file of version 2.06, the stand-in as the server program,
// and the flasher ports handed out afresh from the case's own pool (an interface keeps the port it
// got first in the process); all of it goes at the end, so that the later cases of the process
// find no firmware to upload and no port of this case.
struct UploadSetup {
  explicit UploadSetup(const std::string& program) {
    setApplicationName("ardmoor");
    firmware = combinePath(clHexfileDir(), "tarbeck.APPL-Ver-2_06.hex");
    server = combinePath(clBinDir(), "fenwold");
    makeDirectoryPath(clHexfileDir());
    writeText(firmware, hextest::image(4096));
    makeDirectoryPath(clBinDir());
    ::unlink(server.c_str());
    REQUIRE(::symlink(boomtest::binPath(program).c_str(), server.c_str()) == 0);
    PulsaraDriver::resetCanFlasherPortsForTest();
    PulsaraDriver::setCanFlasherPortPool({freePort()});
  }
  ~UploadSetup() {
    ::unlink(firmware.c_str());
    ::unlink(server.c_str());
    PulsaraDriver::resetCanFlasherPortsForTest();
  }
  UploadSetup(const UploadSetup&) = delete;
  UploadSetup& operator=(const UploadSetup&) = delete;

  std::string firmware;
  std::string server;
};

void finish(Peer& chain, const std::string& log, int module) {
  // The stand-in programs nothing: once its flash request was seen, the module reports the version.
  if (waitFor([&] { return readText(log).find("flash " + std::to_string(module) + " ") != std::string::npos; }, 15000)) {
    chain.command("appl " + std::to_string(module) + " 2.06");
  }
}

// Two modules through a stand-in of the given mode; failed: the modules it leaves failed; stallMs:
// how long an upload may show no change before it counts as failed.
void uploadThrough(const char* mode, uint8_t failed, int stallMs) {
  SimCanHub hub({"can1"});
  REQUIRE(hub.running());
  TestFolder folder;
  const std::string log = folder / "flasher.log";
  ::setenv("SIM_FLASHER_LOG", log.c_str(), 1);
  ::setenv("SIM_FLASHER_MODE", mode, 1);
  UploadSetup setup("sim-flasherstub");
  Peer chain("sim-nozzlechain", {"-i", "can1", "-m", "2", "-n", "1", "-a", "2.05"}, folder / "chain.out");
  REQUIRE(chain.waitForOutput("ready"));
  ObserverProbe probe;
  PulsaraDriver driver(&probe, "can1");
  driver.setUploadLimits(stallMs, 3000);
  auto seen = [&](int module) { return readText(log).find("flash " + std::to_string(module) + " ") != std::string::npos; };
  REQUIRE(waitFor([&] { return seen(1); }, 15000));
  const auto first = std::chrono::steady_clock::now();
  REQUIRE(waitFor([&] { return seen(2); }, 20000));
  const auto second = std::chrono::steady_clock::now();
  if (std::string(mode) == "late") {
    // The stale Done that the late server sends first does not start module 2: its own upload
    // takes the server 1.5 s of delay plus 1.4 s of work.
    CHECK(std::chrono::duration_cast<std::chrono::milliseconds>(second - first).count() >= 2500);
  }
  TUploadStatus status;
  REQUIRE(waitFor([&] { driver.getUploadStatus(status); return status.finished == 1; }, 30000));
  CHECK(status.modulesToUpload == 2);
  CHECK(status.modulesFailed == failed);
  CHECK(driver.givenUpModules().size() == failed);
  // The server is gone, a silent one after SIGTERM was ignored and SIGKILL followed.
  REQUIRE(waitFor([&] { return !driver.flasher().isServerRunning(); }, 15000));
  ::unsetenv("SIM_FLASHER_LOG");
  ::unsetenv("SIM_FLASHER_MODE");
}

}  // namespace

TEST_SUITE("e2e") {
  TEST_CASE("uploads run one module after the other and end with the server stopped") {
    SimCanHub hub({"can1"});
    REQUIRE(hub.running());
    TestFolder folder;
    const std::string log = folder / "flasher.log";
    ::setenv("SIM_FLASHER_LOG", log.c_str(), 1);
    ::setenv("SIM_FLASHER_MODE", "good", 1);
    UploadSetup setup("sim-flasherstub");
    Peer chain("sim-nozzlechain", {"-i", "can1", "-m", "2", "-n", "2", "-a", "2.05"}, folder / "chain.out");
    REQUIRE(chain.waitForOutput("ready"));
    ObserverProbe probe;
    PulsaraDriver driver(&probe, "can1");
    finish(chain, log, 1);
    finish(chain, log, 2);
    TUploadStatus status;
    REQUIRE(waitFor([&] { driver.getUploadStatus(status); return status.finished == 1; }, 20000));
    CHECK(status.modulesToUpload == 2);
    CHECK(status.modulesStarted == 2);
    CHECK(status.modulesFailed == 0);
    CHECK(status.progress == 1000);
    CHECK(status.bytesUploaded == status.bytesTotal);
    const std::string flashed = readText(log);
    CHECK(flashed.find("flash 1 ") < flashed.find("flash 2 "));
    CHECK(flashed.find(clHexfileDir()) != std::string::npos);
    REQUIRE(waitFor([&] { return !driver.flasher().isServerRunning(); }));
    CHECK(driver.givenUpModules().empty());
    ::unsetenv("SIM_FLASHER_LOG");
  }

  TEST_CASE("a failing server leaves both modules failed and the phase ends") { uploadThrough("fail", 2, 2000); }
  TEST_CASE("a silent server is given up per module and killed at the end") { uploadThrough("silent", 2, 2000); }
  TEST_CASE("a late server's stale Done does not start the next module") { uploadThrough("late", 0, 8000); }

  TEST_CASE("an unreachable server ends the upload phase with the modules failed") {
    SimCanHub hub({"can1"});
    REQUIRE(hub.running());
    TestFolder folder;
    UploadSetup setup("no-such-flasher-server");  // a server program that cannot start
    Peer chain("sim-nozzlechain", {"-i", "can1", "-m", "1", "-n", "1", "-a", "2.05"}, folder / "chain.out");
    REQUIRE(chain.waitForOutput("ready"));
    ObserverProbe probe;
    PulsaraDriver driver(&probe, "can1");
    driver.setUploadLimits(2000, 1500);
    TUploadStatus status;
    REQUIRE(waitFor([&] { driver.getUploadStatus(status); return status.finished == 1; }, 20000));
    CHECK(status.modulesToUpload == 1);
    CHECK(status.modulesFailed == 1);
    CHECK(driver.givenUpModules() == std::set<int>{1});
  }
}

TEST_SUITE("e2e") {
  TEST_CASE("a boom uploads one network at a time and probes after the new versions") {
    SimCanHub hub({"can1", "can2"});
    REQUIRE(hub.running());
    TestFolder folder;
    const std::string log = folder / "flasher.log";
    ::setenv("SIM_FLASHER_LOG", log.c_str(), 1);
    ::setenv("SIM_FLASHER_MODE", "good", 1);
    UploadSetup setup("sim-flasherstub");
    PulsaraDriver::setCanFlasherPortPool({freePort(), freePort()});
    Peer left("sim-nozzlechain", {"-i", "can1", "-m", "1", "-n", "2", "-a", "2.05"}, folder / "left.out");
    Peer right("sim-nozzlechain", {"-i", "can2", "-m", "1", "-n", "2", "-a", "2.05"}, folder / "right.out");
    REQUIRE(left.waitForOutput("ready"));
    REQUIRE(right.waitForOutput("ready"));
    ObserverProbe probe;
    SprayBoom boom(&probe, "Spray Boom One");
    boom.addBoomNetwork("can1", "");
    boom.addBoomNetwork("can2", "");
    boom.addPulsaraDriver("can1");
    boom.addPulsaraDriver("can2");
    boom.resetUploadOrder();
    finish(left, log, 1);
    // The second network waits until the first one's record is finished.
    REQUIRE(waitFor([&] { return readText(log).find(" on 2") != std::string::npos; }, 20000));
    const std::string order = readText(log);
    CHECK(order.find(" on 1") < order.find(" on 2"));
    right.command("appl 1 2.06");
    // Both finished: a bus reset, the new versions, no further upload, then the probe.
    REQUIRE(waitFor([&] {
      for (int event; (event = boom.popEvent()) != 0;) {
        if (event == SprayBoom::EventInitDone) return true;
      }
      return false;
    }, 30000));
    std::map<uint16_t, Pulsara::TModuleInfo> modules;
    std::map<uint16_t, Pulsara::TDriverInfo> drivers;
    boom.getModuleAndDriverData(modules, drivers);
    REQUIRE(modules.size() == 2);
    CHECK(modules.at(1).getApplVersion() == TVersion(2, 6, 0).toString(false));
    CHECK(modules.at(2).getApplVersion() == TVersion(2, 6, 0).toString(false));
    const std::string flashed = readText(log);
    CHECK(std::count(flashed.begin(), flashed.end(), '\n') == 2);
    ::unsetenv("SIM_FLASHER_LOG");
  }

  TEST_CASE("the flasher server program updates a module through its bootloader") {
    SimCanHub hub({"can1"});
    REQUIRE(hub.running());
    TestFolder folder;
    UploadSetup setup("fenwold");
    Peer chain("sim-nozzlechain", {"-i", "can1", "-m", "1", "-n", "1", "-a", "2.05", "-f", "2.06"}, folder / "chain.out");
    Peer module("sim-bootloader", {"--address", "1", "can1"}, folder / "bootloader.out");
    REQUIRE(chain.waitForOutput("ready"));
    REQUIRE(module.waitForOutput("sim-bootloader on can1"));
    ObserverProbe probe;
    PulsaraDriver driver(&probe, "can1");
    TUploadStatus status;
    REQUIRE(waitFor([&] { driver.getUploadStatus(status); return status.finished == 1; }, 60000));
    CHECK(status.modulesToUpload == 1);
    CHECK(status.modulesFailed == 0);
    CHECK(status.bytesUploaded == status.bytesTotal);
    CHECK(driver.givenUpModules().empty());
    REQUIRE(waitFor([&] { return !driver.flasher().isServerRunning(); }, 15000));
    // After a bus reset the module reports the version it was given.
    driver.restartModuleScan(true);
    REQUIRE(waitFor([&] {
      std::map<uint16_t, Pulsara::TModuleInfo> modules;
      std::map<uint16_t, Pulsara::TDriverInfo> drivers;
      driver.getModuleAndDriverData(modules, drivers, 1, 0, 0, 0);
      return modules.count(1) == 1 && modules.at(1).getApplVersion() == TVersion(2, 6, 0).toString(false);
    }, 15000));
  }
}
