// The boom's drivers as the screens count and draw them when modules fall silent or solenoids fail,
// and after the alarms' reset: the System Overview's and Home's counts and the nozzle row's
// working locations.
#include <doctest/doctest.h>

#include "apps/corrimal/applscr/applscrAlarms.h"
#include "apps/corrimal/applscr/applscrInput.h"
#include "apps/corrimal/applscr/applscrOverviewValues.h"
#include "apps/corrimal/applscr/applscrResponse.h"
#include "apps/corrimal/applscr/applscrSeams.h"
#include "apps/corrimal/applscr/applscrState.h"
#include "apps/corrimal/process/dsvcappl.h"
#include "apps/corrimal/tests/corrimalAppRig.h"
#include "base/src/alarm/alarm.h"
#include "implment/pulsara/src/dunmere/dunmereMessages.h"

using corrimaltest::feed;
namespace Msg = Dunmere::Msg;

namespace {

struct TDriversRig : corrimaltest::TAppRig {
  TDriversRig() {
    corrimaltest::controller();
    processInitAlarms();
    for (uint8_t slot = 1; slot < ALARM_SLOT_COUNT; ++slot) alarmEnable(slot, true);
    applscrState().mainScreenShown = true;
  }

  // The controller reports an alarm of a module or driver and the application takes it in.
  void alarm(uint16_t kind, uint16_t id, bool active) {
    Dunmere::TAlarmStatus report;
    report.alarm = kind;
    report.flags = active ? 3 : 1;
    report.id = id;
    feed(Msg::AlarmStatus, report.encode());
    pump();
  }

  // 21041 answering modules, 21047 known modules, 21045 working solenoid drivers.
  void counts(uint32_t answering, uint32_t known, uint32_t working) {
    CHECK(link().lastNumber(21041) == answering);
    CHECK(link().lastNumber(21047) == known);
    CHECK(link().lastNumber(21045) == working);
  }
};

// Reset (5033) on the System Overview, released.
void resetOnOverview() {
  TApplscrResponse r;
  r.kind = kApplscrSoftKey;
  r.objectId = 5033;
  r.maskId = 1005;
  REQUIRE(applscrResponseDispatcher(1005, r));
}

}  // namespace

TEST_SUITE("app") {

TEST_CASE("drivers that stop answering or lose their solenoid leave the counts and the working nozzles until a reset finds them back") {
  TDriversRig rig;
  // A boom of two sections; two modules of two drivers each, at the boom's locations 1 to 4.
  Dunmere::TBoomValue16 sections;
  sections.boom = 0;
  sections.value = 2;
  feed(Msg::NumberOfSections, sections.encode());
  Dunmere::TModuleAndDriverInfo info;
  info.boom = 0;
  for (uint16_t m = 1; m <= 2; ++m) {
    Pulsara::TModuleInfo module(m);
    module.setDriverId(1, static_cast<uint16_t>(10 + 2 * m - 1));
    module.setDriverId(2, static_cast<uint16_t>(10 + 2 * m));
    info.modules.push_back(module);
  }
  for (uint16_t k = 1; k <= 4; ++k)
    info.drivers.emplace_back(static_cast<uint16_t>(10 + k), static_cast<uint16_t>((k + 1) / 2), k,
                              static_cast<uint16_t>(2 - k % 2));
  feed(Msg::PulsaraModuleAndDriverInfo, info.encode());
  rig.pump();
  applscrShowDiagnosticPage();
  applscrShowDriverCounts();
  rig.counts(2, 2, 4);
  CHECK(applscrWorkingLocations().mid(0, 4).count(true) == 4);

  // The second module's bus falls silent: its drivers no longer count, nor spray on the screen.
  rig.alarm(11, 2, true);
  rig.counts(1, 2, 2);
  BitArray working = applscrWorkingLocations();
  CHECK(working.get(0));
  CHECK(working.get(1));
  CHECK_FALSE(working.get(2));
  CHECK_FALSE(working.get(3));
  CHECK(working.get(4));  // beyond the drivers described: not taken for silent

  // A solenoid of the first module fails as well.
  rig.alarm(3, 11, true);
  rig.counts(1, 2, 1);
  CHECK_FALSE(applscrWorkingLocations().get(0));

  // Home's driver line is crossed.
  CHECK(rig.link().lastShown(3482) == 1);

  // The bus is back. The controller reports no end of an alarm: the operator resets the alarms
  // on the System Overview, and the screens take the module as answering again; the missing
  // solenoid stays missing.
  resetOnOverview();
  rig.counts(2, 2, 3);
  working = applscrWorkingLocations();
  CHECK_FALSE(working.get(0));
  CHECK(working.get(2));
  CHECK(working.get(3));
  CHECK(rig.link().lastShown(3482) == 0);

  // Still silent after a reset, the controller reports the module lost again: the counts drop.
  rig.alarm(11, 2, true);
  rig.counts(1, 2, 1);
  CHECK_FALSE(applscrWorkingLocations().get(2));
  CHECK(rig.link().lastShown(3482) == 1);
  resetOnOverview();
  rig.alarm(3, 11, false);
  applscrHideDiagnosticPage();

  // The modules live in the process-wide client: a new application state starts without them.
  applscrResetState();
  CHECK(dunmereClientObj().getBoomModuleCount(0) == 0);
  CHECK(dunmereClientObj().getBoomDriverCount(0) == 0);
}

}  // TEST_SUITE
