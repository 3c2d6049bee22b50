// The System Overview: entering from Home, from an alarm or from Home's limited-work key, the keys
// it offers on entering, stepping through errors, ignoring them, the module steps without
// modules, and the reset of every listed error.
#include <doctest/doctest.h>

#include "apps/corrimal/applscr/applscrAlarmMasks.h"
#include "apps/corrimal/applscr/applscrAlarms.h"
#include "apps/corrimal/applscr/applscrDiagnosticPage.h"
#include "apps/corrimal/applscr/applscrInput.h"
#include "apps/corrimal/applscr/applscrResponse.h"
#include "apps/corrimal/applscr/applscrSeams.h"
#include "apps/corrimal/applscr/applscrState.h"
#include "apps/corrimal/applscr/applscrSystemOverview.h"
#include "apps/corrimal/process/dsvcappl.h"
#include "apps/corrimal/tests/corrimalAppRig.h"
#include "protocol/ISO11783/ecu/src/vtcmd/commands.h"
#include "base/src/alarm/alarm.h"
#include "base/src/datastore/datastore.h"
#include "implment/pulsara/src/dunmere/dunmereMessages.h"

using corrimaltest::TAppRig;
namespace Msg = Dunmere::Msg;

namespace {

void controllerError(uint16_t kind, uint16_t id) {
  Dunmere::TAlarmStatus report;
  report.alarm = kind;
  report.flags = 3;
  report.id = id;
  corrimaltest::feed(Msg::AlarmStatus, report.encode());
  hSysAl(static_cast<uint32_t>(id) << 16 | kind);
}

bool overview(uint8_t kind, uint16_t object = 0xFFFF, int32_t phase = 0) {
  TApplscrResponse r;
  r.kind = kind;
  r.objectId = object;
  r.activationCode = 0;
  r.maskId = 1005;
  r.phase = phase;
  return applscrResponseDispatcher(1005, r);
}
bool key(uint16_t object) { return overview(kApplscrSoftKey, object); }
bool phase(int32_t p) { return overview(kApplscrMaskHook, 0xFFFF, p); }

struct TOverviewRig : TAppRig {
  TOverviewRig() {
    corrimaltest::controller();
    processInitAlarms();
    datastoreSetUint16(117, 0);
    datastoreSetUint16(120, 1);
    // Three errors before the start screen was left: a start terminator of module 1, a missing
    // solenoid 12, a high voltage of module 2.
    controllerError(1, 1);
    controllerError(3, 12);
    controllerError(4, 2);
    applscrState().mainScreenShown = true;
    datastoreSetBool(119, 1);
    for (uint8_t slot : {5, 7, 8}) alarmSet(slot);
  }
};

}  // namespace

TEST_SUITE("app") {

TEST_CASE("System Overview from Home shows every error on the overview, from an alarm it opens on the current one") {
  {
    TOverviewRig rig;
    CHECK(phase(kApplscrPhaseEnter));
    CHECK(rig.link().lastNumber(21092) == 3);
    CHECK(datastoreGetBool(118) == 0);
    CHECK(rig.link().lastNumber(27108) == 5031);  // marked as overview lines
    CHECK(applscrPageLine(kPageStartTerminator).active == 1);
    CHECK(applscrPageLine(kPageModuleLine).a == 2);
    // Without modules both steps stay on the overview page.
    CHECK(key(5032));
    CHECK(applscrOverviewPage() == 0);
    CHECK(key(5031));
    CHECK(applscrOverviewPage() == 0);
    CHECK(rig.link().lastNumber(27150) == 27151);
  }
  {
    TOverviewRig rig;
    applscrEnteredFromAlarm() = true;
    CHECK(phase(kApplscrPhaseEnter));
    CHECK(datastoreGetBool(118) != 0);
    CHECK(rig.link().lastNumber(21091) == 1);
    CHECK(rig.link().lastNumber(27105) == 5036);
    CHECK(rig.link().lastNumber(27107) == 5028);
    // Leaving ends the navigation and the alarm road.
    CHECK(phase(kApplscrPhaseLeave));
    CHECK(datastoreGetBool(118) == 0);
    CHECK_FALSE(applscrEnteredFromAlarm());
  }
}

TEST_CASE("next error steps round the list and ignoring keeps the error listed as ignored") {
  TOverviewRig rig;
  phase(kApplscrPhaseEnter);
  CHECK(key(5036));  // the first use starts the navigation on the next record
  CHECK(datastoreGetBool(118) != 0);
  CHECK(rig.link().lastNumber(21091) == 2);
  key(5036);
  CHECK(rig.link().lastNumber(21091) == 3);
  key(5036);
  CHECK(rig.link().lastNumber(21091) == 1);
  CHECK(key(5035));  // ignore the start-terminator error
  CHECK(rig.link().lastNumber(21306) == 2);
  CHECK(rig.link().lastNumber(21307) == 1);
  CHECK(rig.link().lastNumber(21092) == 3);
  CHECK(applscrErrorList().countIgnored() == 1);
  // Keys without an action and foreign kinds.
  CHECK(key(5037));
  CHECK_FALSE(key(4711));
  CHECK_FALSE(overview(kApplscrNumericValue, 21091));
}

TEST_CASE("reset alarms keeps only the missing solenoids, clears the other slots and resets the driver bus once") {
  TOverviewRig rig;
  auto& ardmoor = corrimaltest::controller();
  phase(kApplscrPhaseEnter);
  ardmoor.clear();
  CHECK(key(5033));
  CHECK(ardmoor.waitFor("1147 00"));
  CHECK(ardmoor.waitFor("1144 00"));
  REQUIRE(applscrErrorList().size() == 1);
  CHECK(applscrErrorList().getCurrentError(false).alarmId == 3);
  CHECK_FALSE(alarmIsActive(5));
  CHECK_FALSE(alarmIsActive(8));
  CHECK(alarmIsActive(7));
  CHECK(applscrNewErrorCount() == 0);
  CHECK(rig.link().lastNumber(21092) == 1);
  // A list without a bus error asks for no bus reset.
  ardmoor.clear();
  key(5033);
  CHECK(ardmoor.waitFor("1147 00"));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  CHECK(ardmoor.requests(Msg::resetDriverBus).empty());
}

TEST_CASE("entering the screen and stepping to the next error or resetting bring the diagnostic page up to date at once") {
  TOverviewRig rig;
  applscrShowDiagnosticPage();
  applscrDiagnosticPageUpdate();
  auto& vt = rig.link();
  // The page's commands: the title, the error position and the marks of the rows.
  const auto pageCommands = [&] {
    size_t n = 0;
    for (const auto& c : vt.commands)
      n += c.object == 27151 || c.object == 3401 || c.object == 3411 || c.object == 3413 || c.object == 3513 ? 1 : 0;
    return n;
  };
  applscrEnteredFromAlarm() = true;
  vt.commands.clear();
  phase(kApplscrPhaseEnter);  // opens on the start terminator's error
  CHECK(vt.lastShown(3401) == 1);
  CHECK(vt.lastNumber(27151) == 11501);
  vt.commands.clear();
  key(5036);
  CHECK(pageCommands() != 0);
  vt.commands.clear();
  key(5033);  // the reset leaves the overview with only the missing solenoid
  CHECK(vt.lastShown(3401) == 0);
  CHECK(vt.lastNumber(27151) == 11019);
  applscrHideDiagnosticPage();
}

TEST_CASE("a driver without an error shows the plain lines of the page in the error navigation") {
  TOverviewRig rig;
  applscrShowDiagnosticPage();
  auto& vt = rig.link();
  applscrEnteredFromAlarm() = true;
  phase(kApplscrPhaseEnter);  // the error navigation, with the error's position shown
  REQUIRE(vt.lastShown(3401) == 1);
  vt.commands.clear();
  key(5034);  // the next driver has no error: its page state is that of page 0
  CHECK(vt.lastShown(3401) == 0);
  applscrHideDiagnosticPage();
}

TEST_CASE("an alarm mask's key opens the error navigation only while errors are listed") {
  TOverviewRig rig;
  datastoreSetBool(119, 0);
  applscrEnteredFromAlarm() = true;
  phase(kApplscrPhaseEnter);
  CHECK(datastoreGetBool(118) == 0);
  CHECK(rig.link().lastNumber(27108) == 5031);  // the overview's marks
}

TEST_CASE("entering the overview offers only keys that act there: the first error and the reset while errors are listed") {
  {
    TOverviewRig rig;
    CHECK(phase(kApplscrPhaseEnter));
    CHECK(rig.link().lastNumber(27105) == 5036);  // not the next driver: no driver page is shown
    CHECK(rig.link().lastNumber(27107) == 5006);  // not Overview: it is shown
    CHECK(rig.link().lastNumber(27104) == 5033);
  }
  {
    TAppRig rig;
    corrimaltest::controller();
    processInitAlarms();
    applscrState().mainScreenShown = true;
    datastoreSetUint16(117, 0);
    datastoreSetUint16(120, 1);
    CHECK(phase(kApplscrPhaseEnter));
    for (uint16_t slot : {27104, 27105, 27107}) {
      CAPTURE(slot);
      CHECK(rig.link().lastNumber(slot) == 5006);
    }
    CHECK(rig.link().lastNumber(27108) == 5031);
    CHECK(rig.link().lastNumber(27109) == 5032);
  }
}

TEST_CASE("Home's key in place of Run while the work is limited opens the overview on the first error") {
  TOverviewRig rig;
  TApplscrResponse r;
  r.kind = kApplscrSoftKey;
  r.objectId = 5008;
  r.maskId = 1002;
  r.activationCode = 1;
  CHECK(applscrResponseDispatcher(1002, r));  // pressed: nothing yet
  CHECK(commandGetActiveMask() != 1005);
  r.activationCode = 0;
  CHECK(applscrResponseDispatcher(1002, r));
  CHECK(commandGetActiveMask() == 1005);
  CHECK(phase(kApplscrPhaseEnter));
  CHECK(datastoreGetBool(118) != 0);
  CHECK(rig.link().lastNumber(21091) == 1);
}

}  // TEST_SUITE
