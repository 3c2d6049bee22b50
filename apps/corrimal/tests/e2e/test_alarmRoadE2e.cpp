// A controller alarm over the bus: the controller reports a module's voltage too high, corrimal
// shows its alarm mask with the alarm's code and returns to the data mask when it is gone; and
// the same from a fault of a nozzle module on the boom bus through Ardmoor.
#include <doctest/doctest.h>

#include <string>

#include "apps/corrimal/tests/e2e/corrimalE2eAlarms.h"
#include "apps/corrimal/tests/e2e/corrimalE2eRig.h"

using corrimale2e::TProgram;
using corrimale2e::TRoad;
using corrimale2e::waitUntil;

namespace {

// After the start (each wait gives up after 10 s) and Home's replacing the start screen: alarm
// 1145 of kind 4 (voltage too high) for module 7, present; eight seconds later gone. This kind
// leaves the work mode alone, so no work-mode alarm comes before it.
const char* const kAlarmScript =
    "push\nwait 1188 2\nwait 1188 2\nwait 1188 2\nwait 1188 2\nwait 1188 2\nwait 1188 2\nsleep 7000\n"
    "send 1145 000400030700\nsleep 8000\nsend 1145 000400010700\n";

}  // namespace

TEST_SUITE("e2e") {

TEST_CASE("a controller alarm shows its alarm mask with its code and its end returns to the data mask") {
  TRoad road;
  road.startStacks();
  road.startVt({"--mask", "480", "--graphic", "256", "--softkey", "64x64", "--physical-keys", "6"});
  road.startDunmere(kAlarmScript);
  road.startCorrimal();
  INFO(road.out());
  REQUIRE(road.waitOut("ApplscrInit done()", 90000));
  CHECK(waitUntil([&] { return road.shownMask() == 1002; }, 20000));
  // Voltage Too High: alarm mask 2008, code 3005.
  REQUIRE(waitUntil([&] { return road.shownMask() == 2008; }, 30000));
  CHECK(road.waitVtValue(21001, 3005));
  CHECK(road.out().find(" HiVLim s=") != std::string::npos);
  CHECK(waitUntil([&] { return road.shownMask() == 1002; }, 30000));
}

TEST_CASE("a nozzle module's voltage fault on the boom bus reaches corrimal through Ardmoor as its alarm mask, and 5028 leads to the error") {
  TRoad road;
  road.startStacks();
  road.startVt({"--mask", "480", "--graphic", "256", "--softkey", "64x64", "--physical-keys", "6"});
  // Four modules of eight drivers on the left boom network: the 32 locations Ardmoor's boom has.
  TProgram chain("sim-nozzlechain", {"-i", "can1", "-m", "4", "-n", "8"}, road.folder / "chain", road.folder / "chain.out",
                 {}, true);
  road.startArdmoor();
  road.startCorrimal();
  INFO(road.out());
  INFO(road.ardmoor->output());
  REQUIRE(road.waitOut("ApplscrInit done()", 90000));
  REQUIRE(waitUntil([&] { return road.shownMask() == corrimale2e::kHomeMask; }, 60000));
  // The second boom network has no modules and the boom no pressure sensor: Ardmoor reports the
  // terminators and the sensor missing at its start, and the initialisation alarm (2027, class 5)
  // comes first. Its acknowledge key (5001, key code 0) clears it.
  REQUIRE(waitUntil([&] { return road.shownMask() == 2027; }, 30000));
  CHECK(road.waitVtValue(21001, 3028));
  REQUIRE(road.vtDo("softkey 5001 click"));
  REQUIRE(waitUntil([&] { return road.shownMask() == corrimale2e::kHomeMask; }, 20000));
  // Module 2 reports its supply at 31.0 V (in tenths of a volt, too high).
  REQUIRE(chain.send("error 2 4 0 0 0 310"));
  REQUIRE(waitUntil([&] { return road.shownMask() == 2008; }, 30000));
  CHECK(road.waitVtValue(21001, 3005));
  CHECK(road.out().find(" HiVLim s=1") != std::string::npos);
  CHECK(road.out().find("eId=2 mId=2") != std::string::npos);
  // The mask's key acknowledges it and opens the System Overview on that error.
  REQUIRE(road.vtDo("softkey 5028 click"));
  CHECK(waitUntil([&] { return road.shownMask() == 1005; }, 20000));
  CHECK(road.waitVtValue(27107, 5028));
  CHECK(road.waitVtValue(21092, 4));
}

}  // TEST_SUITE
