// The controller service stopped with SIGSTOP (its sockets open, no word from it): the terminal
// takes it as the lost connection within the Dunmere client's silence limit (the start screen
// says "Nozzle control offline", the loss said once) and, on SIGCONT, joins it again as after a
// restart (said once), without a restart of corrimal, and shows Home again once the controller
// has told it its start.
#include <doctest/doctest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "apps/corrimal/tests/e2e/corrimalE2eBoomRoad.h"
#include "apps/corrimal/tests/e2e/corrimalE2eRig.h"
#include "apps/corrimal/tests/e2e/corrimalVtTree.h"

using corrimale2e::occurrences;
using corrimale2e::TBoomRoad;
using corrimale2e::TRoad;
using corrimale2e::waitUntil;

namespace hungcontrollere2e {

std::string trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace hungcontrollere2e

TEST_SUITE("e2e") {

TEST_CASE("with Ardmoor stopped and continued: the start screen says it is offline within the limit and Home comes back") {
  TBoomRoad boom({});
  TRoad& road = boom.road;
  INFO(road.out());
  INFO(road.ardmoor->output());
  REQUIRE(boom.home());
  const auto startLine = [&] {
    const std::string line = corrimale2e::vtDumpLine(road, 11016);
    const size_t at = line.find("variable=");
    return at == std::string::npos ? std::string()
                                   : hungcontrollere2e::trimmed(road.vtText(static_cast<uint16_t>(std::atoi(line.c_str() + at + 9))));
  };

  road.ardmoor->signal(SIGSTOP);
  const auto stopped = std::chrono::steady_clock::now();
  const std::string lost = "the connection to Ardmoor at 127.0.0.1:" + std::to_string(road.controllerPort) + " is lost";
  REQUIRE(road.waitOut(lost, 15000));
  const double noticed = corrimale2e::secondsSince(stopped);
  CHECK(road.out().find("no reply from the controller service") != std::string::npos);
  REQUIRE(waitUntil([&] { return road.shownMask() == corrimale2e::kStartMask; }, 10000));
  CHECK(waitUntil([&] { return startLine() == "Nozzle control offline"; }, 5000));
  const double offline = corrimale2e::secondsSince(stopped);

  // The terminal tries again while the controller stays stopped: the connection the kernel takes
  // for it does not count, and nothing more is said.
  REQUIRE(waitUntil([&] { return occurrences(road.out(), "Dunmere client: no reply") == 1 && corrimale2e::secondsSince(stopped) > 5; },
                    10000));
  CHECK(occurrences(road.out(), lost) == 1);
  CHECK(occurrences(road.out(), "Ardmoor is back after") == 0);

  road.ardmoor->signal(SIGCONT);
  const auto continued = std::chrono::steady_clock::now();
  REQUIRE(road.waitOut("Ardmoor is back after", 30000));
  const double back = corrimale2e::secondsSince(continued);
  // The session is restored as after a restart: the start screen waits for the controller's start
  // completion and then gives way to Home. The controller raises its drivers' communication
  // alarms on the continue (as after a lost boom bus); each is acknowledged on its way to Home.
  std::string masks;
  CHECK(waitUntil(
      [&] {
        const uint32_t m = road.shownMask();
        if (masks.empty() || masks.substr(masks.rfind(' ') + 1) != std::to_string(m)) masks += " " + std::to_string(m);
        if (m >= 2000 && m <= 2999) road.vtDo(m == 2015 ? "softkey 5028 click" : "softkey 5001 click");
        if (m == 1005) road.vtDo("softkey 5015 click");
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return m == corrimale2e::kHomeMask;
      },
      60000));
  const double home = corrimale2e::secondsSince(continued);
  MESSAGE("loss said " << noticed << " s and the start screen offline " << offline << " s after SIGSTOP; back "
                       << back << " s and Home " << home << " s after SIGCONT (masks:" << masks << ")");
  CHECK(startLine() != "Nozzle control offline");
  CHECK(occurrences(road.out(), lost) == 1);
  CHECK(occurrences(road.out(), "Ardmoor is back after") == 1);
  CHECK(occurrences(road.out(), "processInit DONE") == 1);
}

}  // TEST_SUITE
