// The controller service lost while the bridge still starts (connected, waiting for the claims):
// the loss is taken up once the bridge runs, said once, and the bridge joins the controller
// service started again as after any later loss.
#include <doctest/doctest.h>

#include <signal.h>

#include <algorithm>
#include <string>
#include <vector>

#include "apps/bellhaven/tests/bridgeProcesses.h"

TEST_SUITE("e2e") {

TEST_CASE("the controller service killed in the bridge's first seconds: the loss is said and the bridge joins the next one") {
  bridgetest::TRoad road;
  REQUIRE(road.hub.running());
  road.startGlenrick();
  road.startArdmoor();
  road.startBridge();
  INFO(road.out());
  // Connected to the bridge, which now waits for the claims before it runs.
  REQUIRE(road.ardmoor->waitForOutput("sim-dunmere: client 0 connected", 20000));
  CHECK(road.out().find("local  ECU id: ") == std::string::npos);
  road.ardmoor->signal(SIGKILL);
  REQUIRE(road.ardmoor->wait(5000) == 128 + SIGKILL);
  road.startArdmoor();  // a new record: what the new controller service is told

  REQUIRE(road.bridge->waitForOutput("Lost the connection to Ard Moor: reconnecting", 20000));
  REQUIRE(road.bridge->waitForOutput("Ard Moor is back after", 10000));
  CHECK(bridgetest::waitFor(
      [&] {
        const std::vector<std::string> lines = road.requestLines();
        return std::count(lines.begin(), lines.end(), "1001") >= 1 &&
               std::count(lines.begin(), lines.end(), "1165 07000000") == 1;
      },
      10000));
  CHECK(bridgetest::count(road.out(), "\nLost the connection to Ard Moor") == 1);
  CHECK(bridgetest::count(road.out(), "\nArd Moor is back after") == 1);
  bridgetest::TOemController oem(road.home);
  oem.command("keepalive 1000");
  CHECK(road.bridge->waitForOutput("EV_isoFriendlyOem2ClientConnected\n"));
  bridgetest::stillAnswers(oem, "the controller service's early return");
}

}  // TEST_SUITE
