// The System Overview's diagnostic page as the controller's alarms set it: each error kind's
// records reach the VT with the next refresh, once, and the page stays quiet from a new pool's
// finalisation until the start completion shows it; a finalisation starts a fresh id list.
#include <doctest/doctest.h>

#include <vector>

#include "apps/corrimal/applscr/applscrAlarms.h"
#include "apps/corrimal/applscr/applscrDiagnosticPage.h"
#include "apps/corrimal/applscr/applscrFinalizePool.h"
#include "apps/corrimal/applscr/applscrHooks.h"
#include "apps/corrimal/applscr/applscrSeams.h"
#include "apps/corrimal/applscr/applscrState.h"
#include "apps/corrimal/process/dsvcappl.h"
#include "apps/corrimal/tests/corrimalAppRig.h"
#include "base/src/alarm/alarm.h"
#include "implment/pulsara/src/dunmere/dunmereMessages.h"
#include "protocol/ISO11783/UtWidget/src/idlist/GuiObjectIdList.h"

using corrimaltest::feed;
using corrimaltest::TAppRig;
namespace Msg = Dunmere::Msg;

namespace {

struct TPageRig : TAppRig {
  TPageRig() {
    corrimaltest::controller();
    processInitAlarms();
    for (uint8_t slot = 1; slot < ALARM_SLOT_COUNT; ++slot) alarmEnable(slot, true);
    applscrState().mainScreenShown = true;
    applscrShowDiagnosticPage();
  }

  // The controller reports the alarm and the application handles its notification.
  void alarm(uint16_t kind, uint16_t id, bool active) {
    Dunmere::TAlarmStatus report;
    report.alarm = kind;
    report.flags = active ? 3 : 1;
    report.id = id;
    feed(Msg::AlarmStatus, report.encode());
    hSysAl(static_cast<uint32_t>(id) << 16 | kind);
  }

  // The last Hide/Show Object of the object: 1 shown, 0 hidden, -1 none sent.
  int shown(uint16_t id) {
    for (auto it = link().commands.rbegin(); it != link().commands.rend(); ++it)
      if (it->code == IsoVtCode::kHideShowObject && it->object == id) return static_cast<int>(it->value);
    return -1;
  }
};

}  // namespace

TEST_SUITE("app") {

TEST_CASE("each controller alarm kind shows its error on the diagnostic page once and hides it when gone") {
  TPageRig rig;
  struct TRow {
    uint16_t kind;
    uint16_t object;  // shown while the error is present
  };
  // Terminators, the controller's pressure information, the input/output module's pressure sensor.
  for (const TRow& r : std::vector<TRow>{{1, 3411}, {2, 3412}, {8, 3410}, {10, 3429}}) {
    CAPTURE(r.kind);
    rig.alarm(r.kind, 2, false);  // a known start, whatever an earlier case left
    rig.link().commands.clear();
    rig.alarm(r.kind, 2, true);
    CHECK(rig.shown(r.object) == 1);
    rig.link().commands.clear();
    applscrDiagnosticPageUpdate();
    CHECK(rig.shown(r.object) == -1);  // sent once
    rig.alarm(r.kind, 2, false);
    CHECK(rig.shown(r.object) == 0);
  }

  // Voltage too high and too low: the module view with the module's number and the title of
  // the variant (first or second network).
  struct TVoltage {
    uint16_t kind;
    uint16_t module;
    uint16_t title1, title2;
  };
  for (const TVoltage& v : std::vector<TVoltage>{{4, 5, 11505, 11506}, {5, 6, 11515, 11516}}) {
    CAPTURE(v.kind);
    rig.link().commands.clear();
    rig.alarm(v.kind, v.module, true);
    CHECK(rig.link().lastNumber(21308) == v.module);
    const int64_t title = rig.link().lastNumber(27151);
    CHECK((title == v.title1 || title == v.title2));
    rig.alarm(v.kind, v.module, false);
  }
}

TEST_CASE("a new pool's finalisation keeps the diagnostic page quiet until shown and starts an empty id list") {
  TPageRig rig;
  rig.alarm(1, 2, false);
  UtObjPool::GuiObjectIdList& ids = UtObjPool::GuiObjectIdList::instance();
  ids.setMaskId("OldPoolMask", 1234);
  REQUIRE(ids.getEntry("OldPoolMask", "mask") == "1234");

  CHECK(applscrFinalizePool());
  CHECK(ids.getEntry("OldPoolMask", "mask").empty());
  rig.link().commands.clear();
  rig.alarm(1, 2, true);
  CHECK(rig.shown(3411) == -1);  // nothing for a pool that is not on the VT yet
  applscrShowDiagnosticPage();
  applscrDiagnosticPageUpdate();
  CHECK(rig.shown(3411) == 1);  // the change was kept for the shown page
  rig.alarm(1, 2, false);
}

TEST_CASE("the diagnostic page sends nothing once its pool is lost and until the next pool shows it") {
  TPageRig rig;
  rig.alarm(1, 2, false);
  applscrPoolDeleted();  // the VT lost the pool; no stored pool is kept
  applscrState().mainScreenShown = true;  // the alarms still reach the page's records
  rig.link().commands.clear();
  rig.alarm(1, 2, true);
  applscrDiagnosticPageUpdate();
  CHECK(rig.shown(3411) == -1);  // no commands for objects the VT no longer holds
  applscrShowDiagnosticPage();
  applscrDiagnosticPageUpdate();
  CHECK(rig.shown(3411) == 1);
  rig.alarm(1, 2, false);
}

}  // TEST_SUITE
