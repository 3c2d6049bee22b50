// bellhaven on the whole road with two nozzle modules of eight drivers on each boom bus: after a
// boom bus was paused and resumed and the terminal reset the alarms (a Dunmere client stands in
// for it), the OEM controller's system status counts every driver and solenoid again and no
// longer the silent modules' errors, its operating mode stands, and an OEM controller started
// afresh, which waits for all of them before its set-up, gets them; a bridge that connects while
// Ardmoor holds modules lost counts them out.
#include <doctest/doctest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "apps/bellhaven/tests/bridgeProcesses.h"
#include "implment/pulsara/src/dunmere/dunmereClient.h"

namespace {

using bridgetest::TBridgeHome;
using bridgetest::TOemController;

class TTwoBoomBusRoad {
public:
  TTwoBoomBusRoad() {
    const std::string config = home.folder / ".velmora/storage/ardmoor/config";
    std::filesystem::create_directories(config);
    std::ofstream(config + "/PersistentArdmoor_A_BoomNetConfig1") << "1\n";
    std::ofstream(config + "/PersistentArdmoor_A_BoomNetConfig2") << "1\n";
    std::ofstream(config + "/PersistentArdmoor_A_SectionCount") << "1\n";
    std::ofstream(config + "/PersistentArdmoor_A_LocationsPerSection") << "32|\n";
    const std::string root = home.folder / "root";
    for (const char* line : {"gpio63", "gpio64", "gpio96", "gpio97", "gpio100"}) {
      std::filesystem::create_directories(root + "/sys/class/gpio/" + line);
      std::ofstream(root + "/sys/class/gpio/" + line + "/value") << "0\n";
    }
    left.reset(new Program("sim-nozzlechain", {"-i", "can1", "-m", "2", "-n", "8", "--no-script"}, home.file("left.out")));
    right.reset(new Program("sim-nozzlechain", {"-i", "can2", "-m", "2", "-n", "8", "--no-script"}, home.file("right.out")));
    glenrick.reset(new Program("glenrick", {"-n", "-i", "0", "-p", std::to_string(muxPort)}, home.file("glenrick.out"),
                               home.environment()));
    ardmoor.reset(new Program("ardmoor", {"-n", "-i", "l1", "-i", "r2", "-p", std::to_string(home.controllerPort)},
                              home.file("ardmoor.out"), {{"HOME", home.folder.path()}, {"NOZZLE_SYSROOT", root}}));
    startBridge();
    oem.reset(new TOemController(home));
  }
  void startBridge() {
    bridge.reset(new Program("bellhaven", {"-n", "-m", std::to_string(muxPort), "-l", std::to_string(home.controllerPort)},
                             home.file("bellhaven.out"), home.environment()));
  }
  ~TTwoBoomBusRoad() {
    // The bridge first, so that it sees no controller service go.
    if (bridge) bridge->stop();
  }

  SimCanHub hub{{"can0", "can1", "can2"}};
  TBridgeHome home;
  const int muxPort = bridgetest::freeTcpPort();
  std::unique_ptr<Program> left;
  std::unique_ptr<Program> right;
  std::unique_ptr<Program> glenrick;
  std::unique_ptr<Program> ardmoor;
  std::unique_ptr<Program> bridge;
  std::unique_ptr<TOemController> oem;
};

// Whether the last n messages of the kind (system statuses by default) the OEM controller received
// since the mark all hold the text: what it is told now, and not only for a moment.
bool toldSince(const TOemController& oem, const std::string& mark, const std::string& text, std::size_t n = 3,
               const std::string& kind = "| SystemStatus ") {
  std::vector<std::string> statuses;
  std::istringstream in(oem.since(mark));
  for (std::string line; std::getline(in, line);)
    if (line.find(kind) != std::string::npos) statuses.push_back(line);
  if (statuses.size() < n) return false;
  for (std::size_t i = statuses.size() - n; i < statuses.size(); ++i)
    if (statuses[i].find(text) == std::string::npos) return false;
  return true;
}

}  // namespace

TEST_SUITE("e2e") {

TEST_CASE("a boom bus paused and back and the terminal's reset under Ardmoor: the OEM controller is told every driver and solenoid again and keeps its mode") {
  TTwoBoomBusRoad road;
  REQUIRE(road.hub.running());
  INFO(road.bridge->output());
  // Connected by its keep-alive, which also has the bridge send its status periodically.
  road.oem->command("keepalive 1000");
  REQUIRE(road.oem->waitLines("drivers=4 solenoids=32", 1, 60000));
  road.oem->command("send SetOperatingMode 2");
  REQUIRE(road.oem->waitLines("| OperatingMode mode=2", 1, 10000));
  const auto replays = [&] { return bridgetest::count(road.bridge->output(), "The OEM controller's settings to Ard Moor again"); };
  const std::size_t replaysBefore = replays();

  REQUIRE(road.hub.command("can2", "pause"));
  REQUIRE(road.oem->waitLines("drivers=2 solenoids=16", 1, 30000));
  road.oem->mark("paused");
  REQUIRE(bridgetest::waitFor([&] { return toldSince(*road.oem, "paused", "drivers=2 solenoids=16"); }, 10000));
  REQUIRE(road.hub.command("can2", "resume"));
  // The terminal's Reset after the driver communication errors: the alarms, then the driver bus.
  road.oem->mark("reset");
  Dunmere::DunmereClient terminal(road.home.controllerPort);
  REQUIRE(bridgetest::waitFor([&] { return terminal.connectSocket(); }, 20000));
  terminal.resetAlarms(0);
  terminal.resetDriverBus(0);
  // Of the errors only the missing pressure sensor stands (the road has none and the OEM
  // controller gives no pressure): the silent modules' errors went with the new numbering.
  CHECK(bridgetest::waitFor([&] { return toldSince(*road.oem, "reset", "drivers=4 solenoids=32 active=1"); }, 30000));
  // The new numbering set Ardmoor's mode to 0; the OEM controller's own mode goes there again.
  CHECK(bridgetest::waitFor([&] { return replays() > replaysBefore; }, 30000));
  road.oem->mark("replayed");
  CHECK(bridgetest::waitFor([&] { return toldSince(*road.oem, "replayed", "| OperatingMode mode=2", 2, "| OperatingMode "); }, 10000));

  // An OEM controller started afresh waits for the whole nozzle system before its set-up.
  road.oem.reset();
  TOemController again(road.home, "again");
  again.command("keepalive 1000");
  again.command("until solenoids=32 30000");
  CHECK(again.waitLines("waited solenoids=32", 1, 40000));
  terminal.closeSocket(false);
}

TEST_CASE("a boom bus paused while the bridge was away under Ardmoor: the bridge started again tells the modules Ardmoor holds lost") {
  TTwoBoomBusRoad road;
  REQUIRE(road.hub.running());
  road.oem->command("keepalive 1000");
  REQUIRE(road.oem->waitLines("drivers=4 solenoids=32", 1, 60000));
  road.bridge->stop();
  REQUIRE(road.hub.command("can2", "pause"));
  // Ardmoor holds can2's two modules lost once their time-out ran out, as a client of its own sees.
  Dunmere::DunmereClient terminal(road.home.controllerPort);
  REQUIRE(bridgetest::waitFor([&] { return terminal.connectSocket(); }, 20000));
  REQUIRE(bridgetest::waitFor(
      [&] {
        return terminal.getModuleData(0, 3).getCommunicationAlarm() != 0 &&
               terminal.getModuleData(0, 4).getCommunicationAlarm() != 0;
      },
      30000));

  road.oem->mark("again");
  road.startBridge();
  INFO(road.bridge->output());
  CHECK(bridgetest::waitFor([&] { return toldSince(*road.oem, "again", "drivers=2 solenoids=16"); }, 30000));
  terminal.closeSocket(false);
}

}  // TEST_SUITE
