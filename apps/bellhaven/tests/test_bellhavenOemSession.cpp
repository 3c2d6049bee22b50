// The OEM controller's session across an outage of the bridge's own link to glenrick: the OEM
// controller never left (its keep-alives only could not reach the bridge), so a controller service
// started afterwards is told its set-up and the capabilities it asked for, and its location status
// goes on.
#include <doctest/doctest.h>

#include <signal.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "apps/bellhaven/tests/bridgeProcesses.h"

using namespace bridgetest;

namespace oemsession {

const std::vector<std::string> kOemSetUp = {"parts boom 3 4", "send SetOperatingMode 2", "send SetTargetPWM_HiRes u16:500",
                                            "send SetExtendedBoomStatus 0 0x05",
                                            "send RequestCompressedNozzleLocationStatus 3"};
// The capabilities with the location status the OEM controller asked for.
const std::string kCapabilities = "1165 0F000000";

bool holds(const std::vector<std::string>& lines, const std::string& wanted) {
  return std::find(lines.begin(), lines.end(), wanted) != lines.end();
}

}  // namespace oemsession



TEST_SUITE("e2e") {

TEST_CASE("glenrick and then the controller service restarted: the OEM controller's set-up and location status go on") {
  TRoad road;
  REQUIRE(road.hub.running());
  REQUIRE(road.startAll());
  TOemController oem(road.home);
  INFO(road.out());
  oem.command("keepalive 1000");
  REQUIRE(road.bridge->waitForOutput("EV_isoFriendlyOem2ClientConnected\n"));
  for (const std::string& command : oemsession::kOemSetUp) oem.command(command);
  REQUIRE(waitFor([&] { return holdsInOrder(road.requestLines(), kControllerSetUp); }, 10000));
  REQUIRE(waitFor([&] { return oemsession::holds(road.requestLines(), oemsession::kCapabilities); }, 10000));

  road.glenrick->signal(SIGKILL);
  REQUIRE(road.glenrick->wait(5000) == 128 + SIGKILL);
  REQUIRE(road.bridge->waitForOutput("Lost the connection to glenrick: reconnecting", 5000));
  REQUIRE(road.bridge->waitForOutput("EV_isoFriendlyOem2ClientDisconnected\n", 8000));
  road.startGlenrick();
  REQUIRE(road.bridge->waitForOutput("glenrick is back after", 15000));
  REQUIRE(waitFor([&] { return bridgetest::count(road.out(), "\nEV_isoFriendlyOem2ClientConnected\n") == 2; }, 10000));
  // Said once (the line of its own, not the log's).
  CHECK(bridgetest::count(road.out(), "\nThe OEM controller is heard again: its session goes on") == 1);

  // A new controller service, which reports the sections once it knows the capabilities.
  road.ardmoor->signal(SIGKILL);
  REQUIRE(road.ardmoor->wait(5000) == 128 + SIGKILL);
  REQUIRE(road.bridge->waitForOutput("Lost the connection to Ard Moor: reconnecting", 5000));
  std::ofstream(road.home.file("dunmere.script")) << "push\nwait 1165\nsend 1137 00 03 00 05 00 00 00\n";
  road.startArdmoor();
  REQUIRE(road.bridge->waitForOutput("Ard Moor is back after", 10000));
  CHECK(waitFor([&] { return holdsInOrder(road.requestLines(), kControllerSetUp); }, 10000));
  CHECK(waitFor([&] { return oemsession::holds(road.requestLines(), oemsession::kCapabilities); }, 10000));
  // The sections the new controller reports go to the OEM controller's server as its location
  // status, which it asked for before glenrick's restart.
  CHECK(waitFor(
      [&] {
        const std::string out = road.out();
        return out.find("Got Location Status=0000 0003", out.rfind("Ard Moor is back after")) != std::string::npos;
      },
      10000));
  CHECK(bridgetest::count(road.out(), "did not come back after glenrick's return") == 0);
  CHECK(oem.lines(" BAD ").empty());
}

}  // TEST_SUITE
