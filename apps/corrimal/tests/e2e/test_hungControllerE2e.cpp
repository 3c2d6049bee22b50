// The controller service stopped with SIGSTOP (its sockets open, no word from it): the terminal
// takes it as the lost connection within the Dunmere client's silence limit (the start screen
// says "Nozzle control offline", the loss said once) and, on SIGCONT, joins it again as after a
// restart (said once), without a restart of corrimal.
#include <doctest/doctest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "apps/corrimal/tests/e2e/corrimalE2eRig.h"
#include "apps/corrimal/tests/e2e/corrimalVtTree.h"

using corrimale2e::occurrences;
using corrimale2e::secondsSince;
using corrimale2e::TProgram;
using corrimale2e::TRoad;
using corrimale2e::waitUntil;

namespace hungcontrollere2e {

std::string trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace hungcontrollere2e

using namespace hungcontrollere2e;

TEST_SUITE("e2e") {

TEST_CASE("the controller service stopped and continued: the start screen says it is offline within the limit and the terminal joins it again") {
  TRoad road;
  road.startStacks();
  road.startVt({"--mask", "200", "--graphic", "mono"});
  // sim-dunmere as the rig starts it, but with time for the whole case: a stop, a continue and a
  // second start completion.
  writeText(road.folder / "dunmere.script", "push\n");
  road.dunmere.reset(new TProgram("sim-dunmere",
                                  {"--port", std::to_string(road.controllerPort), "--record", road.folder / "dunmere.record",
                                   "--script", road.folder / "dunmere.script", "--exit-after", "200000"},
                                  road.folder / "dunmere", road.folder / "dunmere.out"));
  REQUIRE(road.dunmere->waitOutput("sim-dunmere: port "));
  road.startCorrimal();
  INFO(road.out());
  REQUIRE(road.waitOut("processInit DONE", 90000));
  REQUIRE(waitUntil([&] { return occurrences(road.out(), "ApplscrInit done()") >= 1; }, 120000));
  REQUIRE(waitUntil([&] { return road.shownMask() == corrimale2e::kHomeMask; }, 60000));
  const auto startLine = [&] {
    const std::string line = corrimale2e::vtDumpLine(road, 11016);
    const size_t at = line.find("variable=");
    return at == std::string::npos ? std::string()
                                   : trimmed(road.vtText(static_cast<uint16_t>(std::atoi(line.c_str() + at + 9))));
  };

  road.dunmere->signal(SIGSTOP);
  const auto stopped = std::chrono::steady_clock::now();
  const std::string lost = "the connection to Ardmoor at 127.0.0.1:" + std::to_string(road.controllerPort) + " is lost";
  REQUIRE(road.waitOut(lost, 15000));
  const double noticed = secondsSince(stopped);
  CHECK(road.out().find("no reply from the controller service") != std::string::npos);
  REQUIRE(waitUntil([&] { return road.shownMask() == corrimale2e::kStartMask; }, 10000));
  CHECK(waitUntil([&] { return startLine() == "Nozzle control offline"; }, 5000));
  const double offline = secondsSince(stopped);

  // The terminal tries again while the controller stays stopped: the connection the kernel takes
  // for it does not count, and nothing more is said.
  REQUIRE(waitUntil([&] { return occurrences(road.out(), "Dunmere client: no reply") == 1 && secondsSince(stopped) > 5; },
                    10000));
  CHECK(occurrences(road.out(), lost) == 1);
  CHECK(occurrences(road.out(), "Ardmoor is back after") == 0);

  road.dunmere->signal(SIGCONT);
  const auto continued = std::chrono::steady_clock::now();
  REQUIRE(road.waitOut("Ardmoor is back after", 30000));
  const double back = secondsSince(continued);
  // Restoring the session as after a restart: the start screen waits for the start completion.
  CHECK(waitUntil([&] { return startLine() != "Nozzle control offline"; }, 10000));
  MESSAGE("loss said " << noticed << " s and the start screen offline " << offline << " s after SIGSTOP; back "
                       << back << " s after SIGCONT");
  CHECK(occurrences(road.out(), lost) == 1);
  CHECK(occurrences(road.out(), "Ardmoor is back after") == 1);
  CHECK(occurrences(road.out(), "processInit DONE") == 1);
}

}  // TEST_SUITE
