// Ardmoor's replies: settings into the data store and onto the VT, readiness and the start
// completion, the operation mode's bookkeeping and status byte, angular rates and the camera.
#include <doctest/doctest.h>

#include "apps/corrimal/applscr/applscrController.h"
#include "apps/corrimal/applscr/applscrHooks.h"
#include "apps/corrimal/applscr/applscrState.h"
#include "apps/corrimal/tests/corrimalAppRig.h"
#include "base/src/datastore/datastore.h"
#include "implment/pulsara/src/dunmere/dunmereMessages.h"

using corrimaltest::controller;
using corrimaltest::feed;
using corrimaltest::feed32;
using corrimaltest::feedByte;
using corrimaltest::request32;
using corrimaltest::TAppRig;
namespace Msg = Dunmere::Msg;

TEST_SUITE("app") {

TEST_CASE("a setting's reply goes scaled into its item and onto the VT and one beyond 16 bits is refused") {
  TAppRig rig;
  applscrState().screensReady = true;
  struct Case {
    uint16_t report;
    uint32_t value;
    uint32_t item;
    uint32_t itemValue;
    uint16_t variable;
    uint32_t shown;
  };
  const Case cases[] = {
      {Msg::MaxDutyCycle, 850, 133, 85, 21056, 85},
      {Msg::MinDutyCycle, 300, 124, 30, 21032, 30},
      {Msg::PWMFrequency, 15000, 127, 15, 21050, 15},
      {Msg::LowVoltageLimit, 1100, 135, 11, 21058, 11},
      {Msg::PressureSensorMax, 10000, 123, 10000, 21031, 1000},  // display: bar x 100
      {Msg::NozzleSpacing, 500, 122, 500, 21036, 500},
      {Msg::JumpPoint, 1000, 132, 1000, 21055, 100},
      // 65636 would be 100 in 16 bits, inside the item's range: the item keeps 1000.
      {Msg::JumpPoint, 65636, 132, 1000, 21055, 100},
  };
  for (const Case& c : cases) {
    CAPTURE(c.report);
    CAPTURE(c.value);
    rig.link().commands.clear();
    feed32(c.report, c.value);
    rig.pump();
    CHECK(datastoreGetUint16(c.item) == c.itemValue);
    CHECK(rig.link().lastNumber(c.variable) == c.shown);
  }
  CHECK_FALSE(applscrSetItemChecked(133, 65536 + 85));
  CHECK(applscrSetItemChecked(133, 90));
  CHECK(datastoreGetUint16(133) == 90);
}

TEST_CASE("angular rates as offset numbers and the camera's words with their indicators") {
  TAppRig rig;
  applscrState().screensReady = true;
  Dunmere::TAxes rates;
  rates.axes[0] = -25;
  rates.axes[1] = 0;
  rates.axes[2] = 32767;
  feed(Msg::ActualAngularRate, rates.encode(Msg::ActualAngularRate));
  rig.pump();
  CHECK(rig.link().lastNumber(21291) == 2147483645u);
  CHECK(rig.link().lastNumber(21292) == 2147483647u);
  CHECK(rig.link().lastNumber(21293) == 2147483647u + 3276u);

  feedByte(Msg::CameraConnection, 1);
  feed32(Msg::CameraTxCapabilities, 0x20);
  feed32(Msg::CameraValueLocks, 0x5);
  rig.pump();
  CHECK(rig.link().lastNumber(27194) == 41002);
  CHECK(rig.link().lastText(41004) == "0x00000020");
  CHECK(rig.link().lastNumber(21806) == 0);
  CHECK(rig.link().lastNumber(21807) == 1);  // 0x20
  CHECK(rig.link().lastNumber(21808) == 1);  // 0x30 shares the bit
  CHECK(rig.link().lastNumber(21809) == 0);
  CHECK(rig.link().lastText(41041) == "0x00000005");
  CHECK(rig.link().lastNumber(21840) == 1);
  CHECK(rig.link().lastNumber(21841) == 0);
  CHECK(rig.link().lastNumber(21842) == 1);

  // Without a camera the words show as 0, whatever the controller last reported.
  feedByte(Msg::CameraConnection, 0);
  feed32(Msg::CameraTxCapabilities, 0x20);
  rig.pump();
  CHECK(rig.link().lastNumber(27194) == 41001);
  CHECK(rig.link().lastText(41004) == "0x00000000");
  CHECK(rig.link().lastNumber(21807) == 0);
}

TEST_CASE("the ready report: nothing while not ready then the status requests and the start completion once") {
  TAppRig rig;
  auto& ardmoor = controller();
  const std::vector<uint16_t> statusRequests = {
      Msg::requestRegulationLogStatus, Msg::requestNozzleVelocityCompensationLogStatus,
      Msg::requestGyroDataLogStatus,   Msg::requestAccelerometerLogStatus,
      Msg::requestSpotSprayLogStatus,  Msg::requestCDebugDebugStatus};
  datastoreSetBool(98, false);
  applscrState().finalizePending = true;

  feedByte(Msg::PulsaraReady, 0);
  rig.pump();
  CHECK(applscrState().finalizePending);
  feedByte(Msg::PulsaraReady, 3);  // not a state the controller has
  rig.pump();
  CHECK(applscrState().finalizePending);

  for (uint8_t ready : {1, 2}) {
    CAPTURE(ready);
    ardmoor.clear();
    rig.link().commands.clear();
    feedByte(Msg::PulsaraReady, ready);
    rig.pump();
    for (uint16_t id : statusRequests) CHECK(ardmoor.waitFor(std::to_string(id)));
    CHECK_FALSE(applscrState().finalizePending);
    // The start completion's first step ran with the first ready report only.
    CHECK((rig.link().lastNumber(12025) >= 0) == (ready == 1));  // its first command: the VT's version
  }

  // A changed data-store version sets the maximum duty cycle to 85 %.
  datastoreSetBool(98, true);
  feedByte(Msg::PulsaraReady, 1);
  rig.pump();
  CHECK(ardmoor.waitFor(request32(Msg::setMaxDutyCycle, 850)));
}

TEST_CASE("operation modes: the status byte and the kept mode and the cleared target pressure") {
  for (const auto& c : std::vector<std::pair<uint32_t, uint8_t>>{
           {0, 0}, {1, 1}, {2, 3}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}, {9, 3}, {10, 3}, {11, 7}}) {
    CAPTURE(c.first);
    CHECK(applscrStatusByteOfMode(c.first, 0xAA) == c.second);
  }
  CHECK(applscrStatusByteOfMode(12, 5) == 5);
  CHECK(applscrStatusByteOfMode(100, 6) == 6);

  TAppRig rig;
  auto& ardmoor = controller();
  struct Step {
    uint8_t mode;
    uint16_t item34, item41, item80;
  };
  struct Sequence {
    const char* name;
    std::vector<Step> steps;
  };
  // Item 41 holds 2500 before each step of a sequence unless a step cleared it.
  const Sequence sequences[] = {
      {"manual clears the target", {{2, 2, 0, 2}}},
      {"modes 4 and 5 are not kept", {{2, 2, 0, 2}, {4, 2, 0, 2}, {5, 2, 0, 2}}},
      {"3 after 5 keeps the target", {{5, 0, 2500, 0}, {3, 3, 2500, 3}}},
      {"3 after 2 clears it", {{2, 2, 0, 2}, {3, 3, 0, 3}}},
      {"the same mode again changes nothing", {{6, 6, 0, 6}, {6, 6, 0, 6}}},
      {"a mode beyond the table is kept without clearing", {{12, 12, 2500, 12}}},
  };
  for (const Sequence& s : sequences) {
    CAPTURE(s.name);
    applscrState().controllerOperationMode = 0;
    datastoreSetUint16(34, 0);
    datastoreSetUint16(80, 0);
    datastoreSetUint16(41, 2500);
    for (const Step& step : s.steps) {
      CAPTURE(step.mode);
      feedByte(Msg::OperationMode, step.mode);
      rig.pump();
      CHECK(datastoreGetUint16(34) == step.item34);
      CHECK(datastoreGetUint16(41) == step.item41);
      CHECK(datastoreGetUint16(80) == step.item80);
    }
  }
  // Mode 3 with a target pressure kept: the target goes to the controller again.
  CHECK(ardmoor.waitFor(request32(Msg::setTargetPressure, 2500)));
}

}  // TEST_SUITE
