// A controller alarm over the bus: the controller reports a module's voltage too high, corrimal
// shows its alarm mask with the alarm's code and returns to the data mask when it is gone.
#include <doctest/doctest.h>

#include <string>

#include "apps/corrimal/tests/e2e/corrimalE2eRig.h"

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

}  // TEST_SUITE
