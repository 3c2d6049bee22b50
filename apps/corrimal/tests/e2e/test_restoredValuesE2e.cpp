// The values the screens send only on a change, after a peer restarted: Home's all-sections key
// once glenrick is back with sections spraying, and the run screen's droplet swatch once Ardmoor
// is back, each as the system has it and not as the stored pool or the start left it.
#include <doctest/doctest.h>

#include <signal.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "apps/corrimal/tests/e2e/corrimalE2eAlarms.h"
#include "apps/corrimal/tests/e2e/corrimalE2eRig.h"
#include "apps/corrimal/tests/e2e/corrimalVtTree.h"
#include "implment/pulsara/src/dunmere/dunmereLayouts.h"

using corrimale2e::hexOf;
using corrimale2e::occurrences;
using corrimale2e::TProgram;
using corrimale2e::TRoad;
using corrimale2e::waitUntil;

namespace restorede2e {

// Home, with the start completion done for the given time.
void reachHomeAgain(TRoad& road, size_t starts) {
  REQUIRE(waitUntil([&] { return occurrences(road.out(), "ApplscrInit done()") >= starts; }, 120000));
  REQUIRE(road.reachHomeAnsweringAlarms(60000));
}

// sim-dunmere that pushes its start-up state and then takes its lines from the test.
void startDrivenDunmere(TRoad& road) {
  writeText(road.folder / "dunmere.script", "push\nstdin\n");
  road.dunmere.reset(new TProgram("sim-dunmere",
                                  {"--port", std::to_string(road.controllerPort), "--record", road.folder / "dunmere.record",
                                   "--script", road.folder / "dunmere.script", "--exit-after", "170000"},
                                  road.folder / "dunmere", road.folder / "dunmere.out", {}, true));
  REQUIRE(road.dunmere->waitOutput("sim-dunmere: port "));
}

// What the swatch (14044) shows against what the class's name (27161) says: the fill attributes
// of that class (none for no class), and those the swatch has.
struct TSwatch {
  std::string wanted;
  std::string shown;
};
TSwatch swatch(TRoad& road) {
  TSwatch s;
  const int64_t name = road.vtValue(27161);
  if (name == 11378) s.wanted = "none";
  else if (name >= 11370 && name < 11378) s.wanted = std::to_string(25050 + (name - 11370));
  const std::string line = corrimale2e::vtDumpLine(road, 14044);
  const std::string field = "fill attributes=";
  const size_t at = line.find(field);
  if (at != std::string::npos) s.shown = line.substr(at + field.size(), line.find(' ', at + field.size()) - at - field.size());
  return s;
}

}  // namespace restorede2e

using namespace restorede2e;

TEST_SUITE("e2e") {

TEST_CASE("glenrick killed and started again while sections spray: Home's all-sections key offers their switch-off") {
  TRoad road;
  road.startStacks();
  road.startVt({"--mask", "200", "--graphic", "mono"});
  startDrivenDunmere(road);
  road.startCorrimal();
  INFO(road.out());
  REQUIRE(road.waitOut("processInit DONE", 90000));
  reachHomeAgain(road, 1);
  // Sections 1 and 3 of three spray.
  Dunmere::TSectionStatus sections;
  sections.boom = 0;
  sections.sectionCount = 3;
  sections.words = {0xFFFFFFC0u | 0x11u};
  REQUIRE(road.dunmere->send("send 1137 " + hexOf(sections.encode())));
  REQUIRE(road.waitOut(" SPRAYING FIRST TIME"));
  REQUIRE(road.waitVtValue(27131, 5021));

  road.terminal->signal(SIGKILL);
  REQUIRE(road.terminal->wait(10000) == 128 + SIGKILL);
  REQUIRE(road.waitOut("the connection to glenrick at 127.0.0.1:" + std::to_string(road.muxPort) + " is lost", 10000));
  REQUIRE(waitUntil([&] { return occurrences(road.vtLog(), "pool dropped (working set lost)") == 1; }, 10000));
  road.terminal.reset(new TProgram("glenrick", {"-n", "-i", "0", "-p", std::to_string(road.muxPort)},
                                   road.folder / "glenrick", road.folder / "glenrick-again.out"));
  REQUIRE(road.terminal->waitOutput("DOREZU Dezez is running\n"));
  REQUIRE(road.waitOut("glenrick is back after", 30000));
  reachHomeAgain(road, 2);
  // The loaded pool shows its stored Disengage key (5012) until the sections' key goes out.
  CHECK(road.waitVtValue(27131, 5021, 10000));
  CHECK(occurrences(road.out(), " SPRAYING FIRST TIME") == 1);
}

TEST_CASE("Ardmoor killed and started again: the run screen's droplet swatch shows the class its name says") {
  TRoad road;
  road.startStacks();
  road.startVt({"--mask", "200", "--graphic", "mono"});
  road.startArdmoor();
  road.startCorrimal();
  INFO(road.out());
  REQUIRE(road.waitOut("processInit DONE", 90000));
  reachHomeAgain(road, 1);
  const auto agrees = [&] {
    const TSwatch s = swatch(road);
    return !s.wanted.empty() && s.wanted == s.shown;
  };
  REQUIRE(waitUntil(agrees, 10000));

  road.ardmoor->signal(SIGKILL);
  REQUIRE(road.ardmoor->wait(10000) == 128 + SIGKILL);
  REQUIRE(road.waitOut("the connection to Ardmoor at 127.0.0.1:" + std::to_string(road.controllerPort) + " is lost", 10000));
  road.startArdmoor();
  REQUIRE(road.waitOut("Ardmoor is back after", 30000));
  reachHomeAgain(road, 2);
  // The start completion set the first class's colour; the refresh puts the class's own back.
  CHECK(waitUntil(agrees, 10000));
  const TSwatch s = swatch(road);
  CHECK(s.shown == s.wanted);
}

}  // TEST_SUITE
