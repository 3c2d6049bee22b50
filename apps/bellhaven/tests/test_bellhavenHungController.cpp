// The controller service stopped with SIGSTOP (its socket open, no word from it): the bridge takes
// it as the lost connection within the Dunmere client's silence limit, says so once, and on
// SIGCONT comes back as after a restart, with the OEM controller's set-up told again.
#include <doctest/doctest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "apps/bellhaven/tests/bridgeProcesses.h"

using namespace bridgetest;

TEST_SUITE("e2e") {

TEST_CASE("the controller service stopped and continued: the bridge says the loss once and restores the session") {
  TRoad road;
  REQUIRE(road.hub.running());
  REQUIRE(road.startAll());
  TOemController oem(road.home);
  INFO(road.out());
  oem.command("keepalive 1000");
  REQUIRE(road.bridge->waitForOutput("EV_isoFriendlyOem2ClientConnected\n"));
  oem.command("send SetOperatingMode 2");
  REQUIRE(waitFor([&] { return bridgetest::count(road.requests(), "1104 01") == 1; }, 10000));

  road.ardmoor->signal(SIGSTOP);
  const auto stopped = std::chrono::steady_clock::now();
  REQUIRE(road.bridge->waitForOutput("Lost the connection to Ard Moor: reconnecting", 15000));
  const double noticed = std::chrono::duration<double>(std::chrono::steady_clock::now() - stopped).count();
  CHECK(noticed >= 2.5);
  // Still stopped: the connection the kernel takes for it does not count, nothing more is said.
  REQUIRE(waitFor([&] { return std::chrono::steady_clock::now() - stopped > std::chrono::seconds(6); }, 10000));
  CHECK(bridgetest::count(road.out(), "\nLost the connection to Ard Moor") == 1);
  CHECK(bridgetest::count(road.out(), "Ard Moor is back after") == 0);
  stillAnswers(oem, "the controller service's hang");

  road.ardmoor->signal(SIGCONT);
  const auto continued = std::chrono::steady_clock::now();
  REQUIRE(road.bridge->waitForOutput("Ard Moor is back after", 10000));
  // The session told again: the capabilities, the start-up data and the OEM controller's mode.
  CHECK(waitFor([&] { return bridgetest::count(road.requests(), "1104 01") == 2; }, 10000));
  MESSAGE("loss said " << noticed << " s after SIGSTOP, the session restored "
                       << std::chrono::duration<double>(std::chrono::steady_clock::now() - continued).count()
                       << " s after SIGCONT");
  CHECK(bridgetest::count(road.out(), "\nLost the connection to Ard Moor") == 1);
  CHECK(bridgetest::count(road.out(), "\nArd Moor is back after") == 1);
  stillAnswers(oem, "the controller service's return");
  CHECK(oem.lines(" BAD ").empty());
}

}  // TEST_SUITE
