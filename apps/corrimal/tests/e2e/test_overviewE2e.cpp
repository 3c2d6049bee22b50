// The System Overview and Home with Ardmoor and a nozzle-module chain on the boom bus: the driver
// page shows what the modules measure, and the screens follow the drivers that answer when the
// boom bus is lost, comes back and the alarms are reset, and when it is lost again.
#include <doctest/doctest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "apps/corrimal/tests/e2e/corrimalE2eBoomRoad.h"
#include "apps/corrimal/tests/e2e/corrimalE2eRig.h"

using corrimale2e::occurrences;
using corrimale2e::TBoomRoad;
using corrimale2e::TProgram;
using corrimale2e::TRoad;
using corrimale2e::waitUntil;

namespace {

// One attribute of an object as sim-vt holds it ("name=N" in its dump); -1 without one.
int64_t overviewAttribute(TRoad& road, uint16_t id, const std::string& name) {
  const std::vector<std::string> answer = road.vtAsk("dump " + std::to_string(id));
  if (answer.empty()) return -1;
  const size_t at = answer[0].find(" " + name + "=");
  return at == std::string::npos ? -1 : std::strtoll(answer[0].c_str() + at + name.size() + 2, nullptr, 10);
}

// Acknowledges the alarm masks that the lost drivers raise (the missing drivers' one by its key
// to the System Overview, any other by its acknowledge key) until the System Overview shows and
// stays; false when it does not come.
bool overviewPastAlarms(TRoad& road) {
  int quiet = 0;
  return waitUntil(
      [&] {
        const uint32_t m = road.shownMask();
        if (m >= 2000 && m <= 2999) {
          road.vtDo(m == 2015 ? "softkey 5028 click" : "softkey 5001 click");
          quiet = 0;
        } else {
          quiet = m == 1005 ? quiet + 1 : 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return quiet >= 10;
      },
      60000);
}

}  // namespace

TEST_SUITE("e2e") {

TEST_CASE("with Ardmoor the driver page shows the module's supply in volts and the solenoid's current in amperes as measured") {
  TBoomRoad boom({"--supply", "13.8", "--current", "0.75"});
  TRoad& road = boom.road;
  INFO(road.out());
  INFO(road.ardmoor->output());
  REQUIRE(boom.home());
  REQUIRE(road.vtDo("softkey 5028 click"));
  REQUIRE(waitUntil([&] { return road.shownMask() == 1005; }, 20000));
  REQUIRE(road.vtDo("softkey 5031 click"));  // the first driver module's page, its first driver
  REQUIRE(road.waitVtValue(21312, 1));
  // Shown in hundredths: 13.80 V and 0.75 A.
  CHECK(road.waitVtValue(21301, 1380, 30000));
  CHECK(road.waitVtValue(21303, 75, 30000));
}

TEST_CASE("with Ardmoor Home and the System Overview follow the drivers that answer when the boom bus is lost, back and reset, and lost again") {
  TBoomRoad boom({});
  TRoad& road = boom.road;
  INFO(road.out());
  INFO(road.ardmoor->output());
  REQUIRE(boom.home());
  // 21041: the driver modules that answer, 21045: the solenoid drivers that work.
  REQUIRE(road.waitVtValue(21041, 4, 30000));
  REQUIRE(road.waitVtValue(21045, 32));
  CHECK(overviewAttribute(road, 3482, "hidden") == 1);  // Home's driver line without its cross

  // The bus falls silent: every module is lost, and the missing drivers' alarm leads to the
  // System Overview.
  REQUIRE(road.hub.command("can1", "pause"));
  CHECK(road.waitVtValue(21041, 0, 30000));
  CHECK(road.waitVtValue(21045, 0));
  CHECK(waitUntil([&] { return overviewAttribute(road, 3482, "hidden") == 0; }, 20000));
  REQUIRE(overviewPastAlarms(road));
  CHECK(overviewAttribute(road, 14022, "fill attributes") == 25017);  // the error's red title bar

  // Back, and the alarms reset: the screens count every driver again, the title shows no error.
  const size_t starts = occurrences(road.ardmoor->output(), "sendStartupData");
  REQUIRE(road.hub.command("can1", "resume"));
  REQUIRE(road.waitVtValue(27104, 5033));
  REQUIRE(road.vtDo("softkey 5033 click"));
  REQUIRE(road.ardmoor->waitOutput("resetAlarms 0"));
  CHECK(road.waitVtValue(21041, 4, 30000));
  CHECK(road.waitVtValue(21045, 32));
  CHECK(waitUntil([&] { return overviewAttribute(road, 14022, "fill attributes") == 25015; }, 20000));
  CHECK(waitUntil([&] { return overviewAttribute(road, 3482, "hidden") == 1; }, 20000));

  // Lost again once the bus is numbered anew (the reset asked for it; the controller then sends
  // its start-up data again): the controller reports it again, the counts drop.
  REQUIRE(waitUntil([&] { return occurrences(road.ardmoor->output(), "sendStartupData") > starts; }, 30000));
  REQUIRE(road.hub.command("can1", "pause"));
  CHECK(road.waitVtValue(21041, 0, 30000));
  CHECK(road.waitVtValue(21045, 0));
  REQUIRE(road.hub.command("can1", "resume"));
}

}  // TEST_SUITE
