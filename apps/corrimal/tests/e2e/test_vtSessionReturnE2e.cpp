// The pool back on the VT after a return that the pool control used to miss: the terminal's glenrick killed during the first upload, and a VT that restarts and is quiet for less than its time-out.
#include <doctest/doctest.h>

#include <signal.h>

#include <chrono>
#include <string>
#include <thread>

#include "apps/corrimal/tests/e2e/corrimalE2eRig.h"

using corrimale2e::occurrences;
using corrimale2e::TProgram;
using corrimale2e::TRoad;
using corrimale2e::waitUntil;

namespace {

double secondsSinceReturn(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The VT log from a point on.
std::string logFrom(TRoad& road, size_t from) {
  const std::string log = road.vtLog();
  return from < log.size() ? log.substr(from) : std::string();
}

void reachHome(TRoad& road, size_t starts, int timeoutMs) {
  REQUIRE(waitUntil([&] { return occurrences(road.out(), "ApplscrInit done()") >= starts; }, timeoutMs));
  REQUIRE(waitUntil([&] { return road.shownMask() == corrimale2e::kHomeMask; }, 60000));
}

}  // namespace

TEST_SUITE("e2e") {

TEST_CASE("glenrick killed during the first pool upload and started again: Home comes back with each pool part sent once") {
  TRoad road;
  road.startStacks();
  road.startVt({"--mask", "200", "--graphic", "mono"});
  road.startDunmere("push\n");
  road.startCorrimal();
  INFO(road.out());
  // The VT granted the memory: the main pool is on its way.
  REQUIRE(waitUntil([&] { return occurrences(road.vtLog(), "fc=192 Get Memory") >= 1; }, 90000));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const bool cut = occurrences(road.vtLog(), "fc=17 Object Pool Transfer") == 0;
  road.terminal->signal(SIGKILL);
  REQUIRE(road.terminal->wait(10000) == 128 + SIGKILL);
  const std::string lost = "the connection to glenrick at 127.0.0.1:" + std::to_string(road.muxPort) + " is lost";
  REQUIRE(road.waitOut(lost, 10000));
  REQUIRE(waitUntil([&] { return occurrences(road.vtLog(), "no maintenance for 3 s") >= 1; }, 10000));

  const size_t from = road.vtLog().size();
  const auto restarted = std::chrono::steady_clock::now();
  road.terminal.reset(new TProgram("glenrick", {"-n", "-i", "0", "-p", std::to_string(road.muxPort)},
                                   road.folder / "glenrick", road.folder / "glenrick-again.out"));
  REQUIRE(road.terminal->waitOutput("DOREZU Dezez is running\n"));
  REQUIRE(road.waitOut("glenrick is back after", 30000));
  // Far below the watchdog of a transfer of the whole pool (some 115 s).
  reachHome(road, 1, 60000);
  const double seconds = secondsSinceReturn(restarted);
  MESSAGE("Home " << seconds << " s after glenrick was started again (transfer cut: " << std::string(cut ? "yes" : "no")
                   << ")");
  // The upload up to its End of Object Pool (sub pools follow later): the main pool and its
  // language part, each once.
  const std::string after = logFrom(road, from);
  const std::string upload = after.substr(0, after.find("fc=18 End of Object Pool"));
  CHECK(occurrences(upload, "fc=17 Object Pool Transfer") <= 2);
  CHECK(occurrences(upload, "fc=17 Object Pool Transfer") >= 1);
  CHECK(occurrences(after, "fc=18 End of Object Pool") >= 1);
  CHECK(occurrences(road.out(), "glenrick is back after") == 1);
}

TEST_CASE("a VT restarted and quiet for a second: the pool is back on it and Home shown") {
  TRoad road;
  road.startStacks();
  road.startVt({"--mask", "200", "--graphic", "mono"});
  road.startDunmere("push\n");
  road.startCorrimal();
  INFO(road.out());
  REQUIRE(road.waitOut("processInit DONE", 90000));
  reachHome(road, 1, 120000);
  REQUIRE(occurrences(road.vtLog(), "fc=208 Store Version") == 1);

  const size_t from = road.vtLog().size();
  const auto restarted = std::chrono::steady_clock::now();
  REQUIRE(road.vtDo("restart 1000"));
  // The VT names the working set again without its pool...
  REQUIRE(waitUntil([&] { return occurrences(logFrom(road, from), "announced") >= 1; }, 10000));
  // ...and gets it back from its stored version.
  REQUIRE(waitUntil([&] { return occurrences(logFrom(road, from), "fc=209 Load Version") >= 1; }, 30000));
  REQUIRE(waitUntil([&] { return road.shownMask() == corrimale2e::kHomeMask; }, 30000));
  MESSAGE("Home " << secondsSinceReturn(restarted) << " s after the VT's restart");
  const std::vector<std::string> status = road.vtAsk("status");
  REQUIRE_FALSE(status.empty());
  CHECK(status[0].find("pool none") == std::string::npos);
  CHECK(occurrences(road.out(), "processInit DONE") == 1);
}

}  // TEST_SUITE
