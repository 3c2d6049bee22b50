// The bridge's peers killed and started again: the controller service (the bridge connects to the
// new one and sends it the capabilities and what the OEM controller had set up) and glenrick (both
// control functions register and claim again and the OEM controller is served again), each loss
// and return said once.
#include <doctest/doctest.h>

#include <signal.h>

#include <algorithm>
#include <string>
#include <vector>

#include "apps/bellhaven/tests/bridgeProcesses.h"

using namespace bridgetest;

namespace {

// The OEM controller's set-up: a boom of three sections of four nozzles, its manual PWM mode at
// 50 %, sections 1 and 3 on (kControllerSetUp at the controller service).
const std::vector<std::string> kOemSetUp = {"parts boom 3 4", "send SetOperatingMode 2", "send SetTargetPWM_HiRes u16:500",
                                            "send SetExtendedBoomStatus 0 0x05"};

}  // namespace

TEST_SUITE("e2e") {

TEST_CASE("the controller service killed and started again: the bridge joins the new one with the capabilities and the OEM controller's set-up") {
  TRoad road;
  REQUIRE(road.hub.running());
  REQUIRE(road.startAll());
  TOemController oem(road.home);
  INFO(road.out());
  oem.command("keepalive 1000");
  REQUIRE(road.bridge->waitForOutput("EV_isoFriendlyOem2ClientConnected\n"));
  for (const std::string& command : kOemSetUp) oem.command(command);
  REQUIRE(waitFor([&] { return holdsInOrder(road.requestLines(), kControllerSetUp); }, 10000));

  road.ardmoor->signal(SIGKILL);
  REQUIRE(road.ardmoor->wait(5000) == 128 + SIGKILL);
  REQUIRE(road.bridge->waitForOutput("Lost the connection to Ard Moor: reconnecting", 5000));
  // The OEM controller is still served while the controller service is away.
  stillAnswers(oem, "the controller service's loss");

  road.startArdmoor();  // a new record: what the new controller service is told
  REQUIRE(road.bridge->waitForOutput("Ard Moor is back after", 10000));
  CHECK(waitFor([&] { return holdsInOrder(road.requestLines(), kControllerSetUp); }, 10000));
  const std::vector<std::string> lines = road.requestLines();
  CHECK(std::count(lines.begin(), lines.end(), "1165 07000000") == 1);
  CHECK(std::count(lines.begin(), lines.end(), "1001") >= 1);
  CHECK(bridgetest::count(road.out(), "\nLost the connection to Ard Moor") == 1);
  CHECK(bridgetest::count(road.out(), "\nArd Moor is back after") == 1);
  CHECK(bridgetest::count(road.out(), "Ard Moor not initialized yet") <= 1);
  stillAnswers(oem, "the controller service's return");
  CHECK(oem.lines(" BAD ").empty());
}

TEST_CASE("glenrick killed and started again: both control functions register and claim again and the OEM controller is served again") {
  TRoad road;
  REQUIRE(road.hub.running());
  REQUIRE(road.startAll());
  TOemController oem(road.home);
  INFO(road.out());
  REQUIRE(oem.waitLines("claim C0 name=200C8000", 1));
  REQUIRE(oem.waitLines("claim F8 name=200C8200", 1));
  oem.command("keepalive 1000");
  REQUIRE(road.bridge->waitForOutput("EV_isoFriendlyOem2ClientConnected\n"));

  road.glenrick->signal(SIGKILL);
  REQUIRE(road.glenrick->wait(5000) == 128 + SIGKILL);
  REQUIRE(road.bridge->waitForOutput("Lost the connection to glenrick: reconnecting", 5000));
  // Without glenrick the OEM controller's keep-alives stay away from the bridge.
  REQUIRE(road.bridge->waitForOutput("EV_isoFriendlyOem2ClientDisconnected\n", 8000));

  road.startGlenrick();
  REQUIRE(road.bridge->waitForOutput("glenrick is back after", 15000));
  CHECK(oem.waitLines("claim C0 name=200C8000", 2, 10000));
  CHECK(oem.waitLines("claim F8 name=200C8200", 2, 10000));
  // Its next keep-alive connects the OEM controller again (the line of its own, not the log's).
  CHECK(waitFor([&] { return bridgetest::count(road.out(), "\nEV_isoFriendlyOem2ClientConnected\n") == 2; }, 10000));
  stillAnswers(oem, "glenrick's return");
  CHECK(bridgetest::count(road.out(), "\nLost the connection to glenrick") == 1);
  CHECK(bridgetest::count(road.out(), "\nglenrick is back after") == 1);
  CHECK(oem.lines(" BAD ").empty());
}

}  // TEST_SUITE
