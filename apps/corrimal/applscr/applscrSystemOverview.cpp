// The System Overview: the overview page, one page per module with its driver selector, and the
// error navigator that steps through, ignores and resets the controller's errors.
#include <cstdint>

#include "apps/corrimal/applscr/applscrAlarmMasks.h"
#include "apps/corrimal/applscr/applscrAlarms.h"
#include "apps/corrimal/applscr/applscrDiagnosticPage.h"
#include "apps/corrimal/applscr/applscrOverviewValues.h"
#include "apps/corrimal/applscr/applscrResponse.h"
#include "apps/corrimal/applscr/applscrSeams.h"
#include "apps/corrimal/applscr/applscrState.h"
#include "apps/corrimal/applscr/applscrSystemOverview.h"
#include "base/src/alarm/alarm.h"
#include "base/src/datastore/datastore.h"
#include "base/src/serial/comselect.h"
#include "implment/pulsara/src/dunmere/dunmereClientEvents.h"
#include "protocol/ISO11783/UtWidget/diagnostics/page/DiagnosticPageUpdate.h"
#include "protocol/ISO11783/ecu/src/vtcmd/commands.h"

namespace {

using TErrorId = DiagnosticErrorData::TErrorId;

using TOverview = TApplscrOverviewState;

TOverview& ov() { return applscrState().overview; }

DiagnosticErrorData& errors() { return applscrErrorList(); }
void num(uint16_t id, uint32_t value) { commandChangeNumericValue(id, value); }
uint32_t position() { return static_cast<uint32_t>(errors().getCurrentIndex() + 1); }
uint32_t count() { return static_cast<uint32_t>(errors().size()); }
bool errorsPresent() { return datastoreGetBool(119) != 0 && errors().size() != 0; }

void markShow(const TErrorId& r, bool overview) { applscrApplyErrorRecord(r, true, overview); }
void markClear(const TErrorId& r) { applscrApplyErrorRecord(r, false, false); }
// The page's changed records go to the VT at once, not at the controller's next alarm report.
void updatePage() { applscrDiagnosticPageUpdate(); }
// The selected module or driver without an error: plain lines, the details of the module page.
void markNoError() { applscrDiagnosticPage().showNoError(); }

void navigationKeys() {
  num(27109, 5006);
  num(27107, 5028);
  num(27105, count() < 2 ? 5037 : 5036);
}

// The keys of the overview page: the module steps, no way back to the page it is, and the first
// error while errors are listed.
void overviewKeys() {
  num(27109, 5032);
  num(27107, 5006);
  num(27105, errorsPresent() ? 5036 : 5006);
}

void resetToOverview() {
  overviewKeys();
  num(27150, 27151);
  applscrPageSetMode(0);
  const int n = errors().size();
  TErrorId r = errors().getCurrentError(false);
  for (int i = 0; i < n; ++i) {
    comselectPrintf(0, "reset to overview=%u mIx=%d sIx=%d\n\r", static_cast<unsigned>(r.alarmId), r.moduleIx, r.solenoidIx);
    markShow(r, true);
    r = errors().getNextError(false);
  }
  if (n != 0 && errors().countIgnored() == static_cast<uint32_t>(n)) {
    comselectPrintf(0, "reset to overview (only ignored errors) aId=%u mIx=%d sIx=%d\n\r", static_cast<unsigned>(r.alarmId),
                    r.moduleIx, r.solenoidIx);
    applscrPageReset();
  }
  datastoreSetBool(118, 0);
  applscrPageSetModuleMode(false);
  updatePage();
}

// The driver id at a position (from 1) of the module's driver list; 65535 for 0 and beyond it.
uint32_t driverNumber(uint16_t page, uint16_t position) {
  if (position == 0) return 65535;
  return dunmereClientObj().getModuleData(0, page).getDriverId(position);
}

void clearPreviousMark() {
  TOverview& o = ov();
  if (o.previousPage == TOverview::kNoPage) return;
  const TErrorId& r = o.previousRecord;
  comselectPrintf(0, "Clear prev Driver/ECS driver=%u dPage=%u ecsIx=%u alarmId=%u errorIx=%u\n\r",
                  static_cast<unsigned>(driverNumber(o.previousPage, o.previousDriver)), o.previousPage, o.previousDriver,
                  static_cast<unsigned>(r.alarmId), position());
  switch (r.alarmId) {
    case 0: markNoError(); break;
    case 3: case 4: case 5: case 6: case 7: case 11: case 19: case 21: markClear(r); break;
    default: break;
  }
}

void modulePage(bool moduleChanged) {
  TOverview& o = ov();
  clearPreviousMark();
  const TErrorId r = errors().getErrorInfo(o.page, o.driver, -1);
  comselectPrintf(0, "Driver/ECS changed driver=%u dPage=%u ecsIx=%u alarmId=%u errorIx=%u\n\r",
                  static_cast<unsigned>(driverNumber(o.page, o.driver)), o.page, o.driver, static_cast<unsigned>(r.alarmId),
                  position());
  bool shown = false;
  switch (r.alarmId) {
    case 0: markNoError(); break;
    case 3:
    case 19:
      shown = (moduleChanged && r.moduleIx == o.page && r.relativeSolenoidIx == o.driver) ||
              (!moduleChanged && r.relativeSolenoidIx == o.driver);
      break;
    case 4: case 5: case 11: case 21: shown = r.moduleIx == o.page; break;
    case 6: case 7: shown = r.relativeSolenoidIx == o.driver; break;
    default: break;
  }
  if (shown) markShow(r, false);
  o.previousModuleChanged = moduleChanged;
  o.previousPage = o.page;
  o.previousDriver = o.driver;
  o.previousRecord = r;
  updatePage();
  num(21091, position());
  num(27150, o.page != 0 ? 3510 : 27151);
  num(21312, o.page);
  num(21313, driverNumber(o.page, o.driver));
  num(27105, o.page != 0 ? 5034 : errorsPresent() ? 5036 : 5006);
}

void moduleStep(bool up) {
  TOverview& o = ov();
  const uint32_t m = dunmereClientObj().getBoomModuleCount(0);
  if (up) o.page = o.page < m ? static_cast<uint16_t>(o.page + 1) : 0;
  else o.page = o.page > 0 ? static_cast<uint16_t>(o.page - 1) : static_cast<uint16_t>(m > 0xFFFF ? 0xFFFF : m);
  if (o.page == 0) resetToOverview();
  applscrPageSetMode(o.page == 0 ? 0 : 1);
  o.driver = 1;
  modulePage(true);
}

void nextDriver() {
  TOverview& o = ov();
  const Dunmere::DunmereClient& d = dunmereClientObj();
  const uint32_t drivers = d.getModuleData(0, o.page).getDriverCount();
  comselectPrintf(0, "NextECS NDD=%u DMD=%u ECS=%u\n\r", static_cast<unsigned>(d.getBoomDriverCount(0)),
                  static_cast<unsigned>(d.getBoomModuleCount(0)), static_cast<unsigned>(drivers));
  o.driver = o.driver >= drivers ? 1 : static_cast<uint16_t>(o.driver + 1);
  modulePage(false);
}

void logRecord(const char* prefix, const TErrorId& r) {
  const Dunmere::DunmereClient& d = dunmereClientObj();
  const unsigned long volts = d.getModuleData(0, static_cast<uint16_t>(r.moduleIx < 0 ? 0 : r.moduleIx)).getDiagValue();
  const unsigned long amps = d.getDriverData(0, static_cast<uint16_t>(r.solenoidIx < 0 ? 0 : r.solenoidIx)).getDiagValue();
  comselectPrintf(0, "nextError %saId=%u %semIx=%d %sesIx=%d %sV=%lu %sA=%lu\n\r", prefix, static_cast<unsigned>(r.alarmId),
                  prefix, r.moduleIx, prefix, r.solenoidIx, prefix, volts, prefix, amps);
}

void nextError() {
  TErrorId r = errors().getCurrentError(false);
  markClear(r);
  if (datastoreGetBool(118) == 0) {
    navigationKeys();
    r = errors().getNextError(false);
    comselectPrintf(0, "firstError aId=%u emIx=%d esIx=%d erIx%d\n\r", static_cast<unsigned>(r.alarmId), r.moduleIx,
                    r.solenoidIx, r.relativeSolenoidIx);
    datastoreSetBool(118, 1);
    applscrPageSetModuleMode(true);
  } else {
    logRecord("c", r);
    r = errors().getNextError(false);
    logRecord("n", r);
  }
  num(21091, position());
  num(21092, count());
  applscrPageSetMode(1);
  markShow(r, false);
  updatePage();
}

void ignoreError() {
  TErrorId r = errors().getCurrentError(false);
  comselectPrintf(0, "ignoreError\n\r");
  if (r.alarmId == 3) applscrSolenoidErrorIgnored() = true;
  markClear(r);
  errors().ignoreCurrent();
  r = errors().getCurrentError(false);
  const uint32_t ignored = errors().countIgnored();
  num(21306, count() - ignored);
  num(21307, ignored);
  num(21091, position());
  num(21092, count());
  markShow(r, false);
  comselectPrintf(0, "Errors=%d Ignored=%d\n\r", errors().size(), static_cast<int>(ignored));
  num(27105, count() == 0 ? 5006 : count() == 1 ? 5037 : 5036);
  if (count() == 0) {
    comselectPrintf(0, "ignoreError no more errors\n\r");
    num(27108, 5031);
    num(27109, 5032);
    num(27107, 5006);
    datastoreSetBool(118, 0);
    applscrPageSetMode(0);
    applscrPageSetModuleMode(false);
    applscrPageReset();
  }
  updatePage();
  TErrorId solenoid;
  if (errors().findFirst(3, solenoid) && solenoid.ignored) handleAlarmsVsWorkMode();
}

// The application slot a reset clears for an error kind, and whether the driver bus is reset.
bool resetRow(int32_t kind, uint8_t& slot, bool& bus) {
  bus = kind == 1 || kind == 2 || kind == 11 || kind == 21;
  switch (kind) {
    case 1: slot = 5; return true;
    case 2: slot = 6; return true;
    case 4: slot = 8; return true;
    case 5: slot = 9; return true;
    case 6: slot = 10; return true;
    case 7: slot = 11; return true;
    case 8: slot = 12; return true;
    case 9: slot = 13; return true;
    case 10: slot = 14; return true;
    case 11: slot = 15; return true;
    case 19: slot = 29; return true;
    case 20: slot = 34; return true;
    case 21: slot = 35; return true;
    default: slot = 0; return false;
  }
}

void resetAlarms() {
  comselectPrintf(0, "setResetAlarms\n\r");
  dunmereClientObj().resetAlarms(0);
  applscrPageSetMode(0);
  applscrSolenoidErrorIgnored() = false;
  uint32_t kept = 0;
  bool busReset = false;
  while (count() != kept) {
    const TErrorId r = errors().getCurrentError(false);
    comselectPrintf(0, "reset aId=%u mIx=%d sIx=%d i=%u nE=%d nIE=%d eTCBC=%d\n\r", static_cast<unsigned>(r.alarmId),
                    r.moduleIx, r.solenoidIx, r.ignored ? 1u : 0u, errors().size(), static_cast<int>(errors().countIgnored()),
                    static_cast<int>(kept));
    markClear(r);
    if (r.alarmId == 3) {
      // Missing solenoids stay listed until the controller no longer reports them.
      errors().unignoreError(r);
      markShow(errors().getCurrentError(false), false);
      num(27105, errorsPresent() ? 5036 : 5006);
      ++kept;
      errors().getNextError(false);
      continue;
    }
    uint8_t slot = 0;
    bool bus = false;
    if (resetRow(r.alarmId, slot, bus)) alarmClear(slot);
    busReset = busReset || bus;
    errors().removeError(r);
  }
  if (busReset) dunmereClientObj().resetDriverBus(0);
  updatePage();
  applscrResetNewErrorCount();
  const uint32_t ignored = errors().countIgnored();
  num(21306, count() - ignored);
  num(21307, ignored);
  num(21092, count());
  if (kept == 0) {
    num(27104, 5006);
    num(27105, 5006);
    num(27108, 5031);
    num(27109, 5032);
    num(27107, 5006);
    datastoreSetBool(119, 0);
  }
  handleAlarmsVsWorkMode();
  // The reset cleared the modules' alarms in the client as at the controller, which reports again
  // what still holds: the counts follow the drivers that answer now.
  applscrShowDriverCounts();
}

void enter() {
  TOverview& o = ov();
  for (uint8_t slot : {25, 27, 28}) alarmEnable(slot, false);
  o.page = 0;
  o.driver = 1;
  TErrorId r = errors().getCurrentError(false);
  // From an alarm the screen opens on the error only while errors are listed.
  datastoreSetBool(118, applscrEnteredFromAlarm() && datastoreGetBool(119) != 0 ? 1 : 0);
  applscrPageSetModuleMode(datastoreGetBool(118) != 0);
  // The keys left from the last visit (or the pool's first ones) would offer what does nothing
  // here: the next driver of no module page, the overview it is. The reset only while errors are
  // listed.
  num(27104, count() != 0 ? 5033 : 5006);
  num(21092, count());
  comselectPrintf(0, "System Overview errorCount=%u\n\r", count());
  if (datastoreGetBool(118) != 0) {
    comselectPrintf(0, "diagPage entry id=%u\n\r", static_cast<unsigned>(r.alarmId));
    num(21091, position());
    applscrPageSetMode(1);
    markShow(r, false);
    updatePage();
    navigationKeys();
    return;
  }
  comselectPrintf(0, "Overview only\n\r");
  overviewKeys();
  num(27108, 5031);
  applscrPageSetMode(0);
  const int n = errors().size();
  for (int i = 0; i < n; ++i) {
    comselectPrintf(0, "Overview only id=%u mIx=%d sIx=%d\n\r", static_cast<unsigned>(r.alarmId), r.moduleIx, r.solenoidIx);
    markShow(r, true);
    r = errors().getNextError(false);
  }
  updatePage();
}

void refresh() {
  const uint16_t page = ov().page;
  Dunmere::DunmereClient& d = dunmereClientObj();
  const uint32_t m = d.getBoomModuleCount(0);
  d.requestModuleVersion(0, page);
  d.requestModuleVersion(0, static_cast<uint16_t>(page + 1));
  d.requestModuleVersion(0, static_cast<uint16_t>(page == 0 ? m : page - 1u));
  applscrNozzleDiagValues();
  updatePage();
}

bool handle(TApplscrResponse& r) {
  if (r.kind == kApplscrMaskHook) {
    switch (r.phase) {
      case kApplscrPhaseEnter: enter(); break;
      case kApplscrPhaseLeave:
        comselectPrintf(0, "Overview exit\n\r");
        for (uint8_t slot : {25, 27, 28}) alarmEnable(slot, true);
        applscrEnteredFromAlarm() = false;
        resetToOverview();
        break;
      case kApplscrPhaseRefresh: refresh(); break;
      default: break;
    }
    return true;
  }
  if (r.kind != kApplscrSoftKey) return false;
  const bool up = r.activationCode == 0;
  switch (r.objectId) {
    case 5007: if (up) commandChangeActiveMask(1002); return true;
    case 5015: if (up) commandShowPreviousMask(); return true;
    case 5028:
      if (up) {
        ov().page = 0;
        ov().driver = 1;
        resetToOverview();
      }
      return true;
    case 5031: if (up) moduleStep(true); return true;
    case 5032: if (up) moduleStep(false); return true;
    case 5033: if (up) resetAlarms(); return true;
    case 5034: if (up) nextDriver(); return true;
    case 5035: if (up) ignoreError(); return true;
    case 5036: if (up) nextError(); return true;
    case 5037:
    case 5041: return true;  // shown in place of a key that has nothing to do
    default: return !up;
  }
}

}  // namespace

bool responseHandler_Data_Mask_System_Overview(TApplscrResponse& r) {
  TOverview& o = ov();
  o.page = datastoreGetUint16(117);
  o.driver = datastoreGetUint16(120);
  const bool taken = handle(r);
  if (o.page != datastoreGetUint16(117) || o.driver != datastoreGetUint16(120)) {
    comselectPrintf(0, "diagPage or ecsIndex changed to d=%u e=%u\n\r", o.page, o.driver);
    datastoreSetUint16(117, o.page);
    datastoreSetUint16(120, o.driver);
    applscrNozzleLabel();
    updatePage();
  }
  return taken;
}

uint16_t applscrOverviewPage() { return ov().page; }
