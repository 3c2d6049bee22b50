// The application's alarms: slot evaluation from the controller's values, the controller's alarm
// notifications as error records and slots, the diagnostic page's lines and the work-mode limits.
#include "apps/corrimal/applscr/applscrAlarms.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <set>
#include <vector>

#include "apps/corrimal/applscr/applscrDiagnosticPage.h"
#include "apps/corrimal/applscr/applscrEvents.h"
#include "apps/corrimal/applscr/applscrOverviewValues.h"
#include "apps/corrimal/applscr/applscrSeams.h"
#include "apps/corrimal/applscr/applscrState.h"
#include "base/src/alarm/alarm.h"
#include "base/src/datastore/datastore.h"
#include "base/src/debuglog/cdebug.h"
#include "base/src/serial/comselect.h"
#include "implment/pulsara/src/dunmere/dunmereClientEvents.h"
#include "protocol/ISO11783/Proprietary/src/pulsara/IsoPropPulsaraServerObject_VLevents.h"
#include "protocol/ISO11783/UtWidget/diagnostics/page/DiagnosticPageUpdate.h"
#include "protocol/ISO11783/ecu/src/vtcmd/commands.h"

namespace {

using TErrorId = DiagnosticErrorData::TErrorId;

// The controller keeps this many alarm kinds; a notification of another kind names nothing.
constexpr uint32_t kControllerAlarmKinds = 22;
constexpr uint8_t kFirstLatchedSlot = TApplscrAlarmState::kFirstLatchedSlot;
constexpr uint8_t kLastLatchedSlot = TApplscrAlarmState::kLastLatchedSlot;

using TAlarmData = TApplscrAlarmState;

TAlarmData& data() { return applscrState().alarms; }

bool& latchOf(uint8_t slot) { return data().latch[slot - kFirstLatchedSlot]; }

bool regulating(uint32_t mode) {
  switch (mode) {
    case 2: case 3: case 6: case 7: case 8: case 9: case 10: case 11: return true;
    default: return false;
  }
}

void show(uint16_t id, bool on) { commandHideShowObject(id, on ? 1 : 0); }

void setLine(TApplscrPageLine line, uint32_t active, uint32_t a = 0, uint32_t b = 0, uint32_t c = 0) {
  data().lines[line] = TApplscrPageLineState{true, active, a, b, c};
}

// The indicators of slots 18..24: warning (true) or normal (false).
void indicators(uint8_t slot, bool warning) {
  switch (slot) {
    case 18:
    case 19: show(3057, !warning); show(3059, warning); break;
    case 20:
    case 22: show(3058, !warning); show(3060, warning); break;
    case 21:
      commandChangeNumericValue(27163, warning ? 20069 : 20067);
      show(3056, !warning);
      show(3072, warning);
      break;
    case 23:
    case 24:
      show(3070, !warning);
      show(3071, warning);
      show(3058, !warning);
      show(3060, warning);
      break;
    default: break;
  }
}

// Precondition, raise and clear conditions of slots 18..24 from the current values.
struct TLatchedConditions {
  bool precondition;
  bool raise;
  bool clear;
};

TLatchedConditions conditionsOf(uint8_t slot) {
  const Dunmere::DunmereClient& d = dunmereClientObj();
  const uint32_t mode = applscrState().controllerOperationMode;
  const bool sectionsOn = datastoreGetBool(121) == 0;
  // Unsigned: 16-bit items against the client's 32-bit values.
  const uint32_t flow = static_cast<uint32_t>(d.getActualPWMDutyCycle());
  const uint32_t pressure = static_cast<uint32_t>(d.getActualPressure());
  const uint32_t minDuty = datastoreGetUint16(124);
  const uint32_t highLimit = datastoreGetUint16(30);
  // Signed: item 101 is in 0.1 bar, the others in mbar.
  const int32_t nozzle = datastoreGetAsInt(101) * 100;
  const int32_t windowLow = datastoreGetAsInt(104);
  const int32_t windowHigh = datastoreGetAsInt(105);
  const int32_t limitLow = datastoreGetAsInt(106);
  const int32_t limitHigh = datastoreGetAsInt(107);
  switch (slot) {
    case 18: return {sectionsOn && regulating(mode), minDuty >= flow / 10, minDuty < flow / 10};
    case 19: return {sectionsOn && regulating(mode), flow > 1000, flow <= 1000};
    case 20: return {regulating(mode), highLimit < pressure, highLimit >= pressure};
    case 21: {
      const bool outside = windowLow > nozzle || windowHigh < nozzle;
      return {sectionsOn && regulating(mode), outside, !outside};
    }
    case 22: return {mode == 1, highLimit < pressure, highLimit >= pressure};
    case 23: return {sectionsOn && mode == 1, limitLow > nozzle, limitLow <= nozzle};
    case 24: return {mode == 1, limitHigh < nozzle, limitHigh >= nozzle};
    default: return {false, false, false};
  }
}

void checkLatched(uint8_t slot) {
  const TLatchedConditions c = conditionsOf(slot);
  bool& latch = latchOf(slot);
  const bool raised = alarmIsActive(slot);
  if (!c.precondition) {
    if (raised || latch) {
      alarmClear(slot);
      latch = false;
      indicators(slot, false);
    }
    return;
  }
  if (!raised && !latch) {
    if (c.raise) {
      alarmSet(slot);  // a disabled slot stays down; its latch and indicators follow all the same
      latch = true;
      indicators(slot, true);
    }
    return;
  }
  if (c.clear) {
    alarmClear(slot);
    latch = false;
    indicators(slot, false);
    return;
  }
  // Still in force: a slot that was switched off when the condition came (latched, not raised)
  // is raised once it is on again, or the alarm would wait for the condition to end and return.
  if (!raised) alarmSet(slot);
}

void setOrClear(uint8_t slot, bool on) {
  if (on) alarmSet(slot);
  else alarmClear(slot);
}

bool clientConnected() {
  IsoProp::PulsaraServer_VLevents* server = pulsaraServerObjIfAny();
  return server != nullptr && server->isClientConnected(applscrState().proprietaryClientAddress);
}

// The first-interface flag of the boom-interface line.
uint32_t firstInterface(int32_t elementId) {
  return elementId == 2 || (dunmereClientObj().getNoOfBoomInterfaceModules(0) == 1 && elementId == 3) ? 1 : 0;
}

uint16_t idOf(int32_t value) { return value < 0 || value > 0xFFFF ? 0 : static_cast<uint16_t>(value); }

// The page line of a record's kind; false for a kind without one.
bool applyLine(int32_t kind, bool active, int32_t moduleId, int32_t solenoidId) {
  const uint32_t a = active ? 1 : 0;
  const uint16_t module = idOf(moduleId);
  const uint16_t solenoid = idOf(solenoidId);
  switch (kind) {
    case 1: applscrPageStartTerminator(a, applscrModuleNetworkFlag(module), 0, 0); return true;
    case 2: applscrPageEndTerminator(a, applscrModuleNetworkFlag(module), 0, 0); return true;
    case 3: applscrPageMissingSolenoid(a, solenoid, applscrSolenoidNetworkFlag(solenoid)); return true;
    case 4: applscrPageModuleLine(a, module, 0, applscrModuleNetworkFlag(module)); return true;
    case 5: applscrPageModuleLine(a, module, 1, applscrModuleNetworkFlag(module)); return true;
    case 6: applscrPageDriverLine(a, solenoid, 0, applscrSolenoidNetworkFlag(solenoid)); return true;
    case 7: applscrPageDriverLine(a, solenoid, 1, applscrSolenoidNetworkFlag(solenoid)); return true;
    case 8: applscrPagePressureSensor(a); return true;
    case 9: applscrPageBim(a, firstInterface(moduleId), 0, 0); return true;
    case 10: applscrPageIom(a); return true;
    // A mark that is cleared must go (with a constant 1 a reset left the title red and Home's
    // driver line crossed).
    case 11: applscrPageDriverComm(a, module, applscrModuleNetworkFlag(module)); return true;
    case 19: applscrPageSolNotOpen(a, solenoid, applscrSolenoidNetworkFlag(solenoid)); return true;
    case 20: applscrPageCamera(a); return true;
    case 21: applscrPageDriverSoftware(a, module, applscrModuleNetworkFlag(module)); return true;
    default: return false;
  }
}

// The application slot of a controller alarm kind and whether it limits the work mode.
struct TKindRow {
  uint8_t slot;
  bool workMode;
  const char* label;
};

bool kindRow(uint32_t kind, TKindRow& row) {
  switch (kind) {
    case 1: row = {5, true, " StartTerminator"}; return true;
    case 2: row = {6, true, " EndTerminator"}; return true;
    case 3: row = {7, true, " MissingSolenoid"}; return true;
    case 4: row = {8, false, " HiVLim"}; return true;
    case 5: row = {9, false, " LoVLim"}; return true;
    case 6: row = {10, false, " HiALim"}; return true;
    case 7: row = {11, false, " LoALim"}; return true;
    case 8: row = {12, true, ""}; return true;
    case 9: row = {13, true, " BIMCommunication"}; return true;
    case 10: row = {14, true, " IOMCommunication"}; return true;
    case 11: row = {15, true, " DriverCommunication"}; return true;
    case 19: row = {29, false, " SolNotOpen"}; return true;
    case 20: row = {34, false, " TcpClientDisconnected"}; return true;
    case 21: row = {35, true, " DriverSoftware"}; return true;
    default: return false;
  }
}

// The same error: the key of the list (kind, module and solenoid).
bool sameError(const TErrorId& a, const TErrorId& b) {
  return a.alarmId == b.alarmId && a.moduleIx == b.moduleIx && a.solenoidIx == b.solenoidIx;
}
bool listed(const std::vector<TErrorId>& list, const TErrorId& error) {
  return std::any_of(list.begin(), list.end(), [&](const TErrorId& e) { return sameError(e, error); });
}
void noteReported(const TErrorId& error) {
  std::vector<TErrorId>& reported = data().reported;
  if (!listed(reported, error)) reported.push_back(error);
}

// The records in list order from the current one; the position ends where it started.
std::vector<TErrorId> records(DiagnosticErrorData& list) {
  std::vector<TErrorId> out;
  if (list.size() == 0) return out;
  out.push_back(list.getCurrentError(false));
  for (int i = 1; i < list.size(); ++i) out.push_back(list.getNextError(false));
  list.getNextError(false);
  return out;
}

// The slots that mirror the controller's errors, and whether a record of the list holds one (a
// missing solenoid holds slot 11 too, which spraying raises for it).
constexpr uint8_t kErrorSlots[] = {5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 29, 34, 35};
uint8_t slotOfKind(int32_t kind) {
  TKindRow row{};
  return kind > 0 && kindRow(static_cast<uint32_t>(kind), row) ? row.slot : 0;
}
bool slotHeld(const std::vector<TErrorId>& list, uint8_t slot) {
  return std::any_of(list.begin(), list.end(),
                     [&](const TErrorId& e) { return slotOfKind(e.alarmId) == slot || (slot == 11 && e.alarmId == 3); });
}

uint32_t controllerProcess() { return dunmereClientObj().serverInfo().processId(); }

// The diagnostic soft keys and counters after the list changed.
void showListState() {
  TAlarmData& d = data();
  d.current = d.errors.getCurrentError(false);
  datastoreSetBool(119, d.current.isValid() ? 1 : 0);
  commandChangeNumericValue(21306, static_cast<uint32_t>(d.errors.size()));
  commandChangeNumericValue(27104, 5033);
  const bool moduleSelected = datastoreGetUint16(117) != 0;
  uint32_t key = 5006;
  if (moduleSelected) key = 5034;
  else if (datastoreGetBool(119) != 0 && d.errors.size() != 0) key = 5036;
  commandChangeNumericValue(27105, key);
  commandChangeNumericValue(27107, moduleSelected ? 5028 : 5006);
}

}  // namespace

DiagnosticErrorData& applscrErrorList() { return data().errors; }
DiagnosticErrorData::TErrorId& applscrCurrentError() { return data().current; }
uint32_t applscrNewErrorCount() { return data().newErrors; }
void applscrResetNewErrorCount() { data().newErrors = 0; }
bool& applscrSolenoidErrorIgnored() { return data().solenoidIgnored; }
uint32_t applscrMissingSolenoidCount() { return data().missingSolenoids; }
uint32_t applscrErrorCount() { return static_cast<uint32_t>(data().errors.size()); }
const TApplscrPageLineState& applscrPageLine(TApplscrPageLine line) { return data().lines[line]; }
uint32_t applscrPageMode() { return data().pageMode; }
void applscrPageSetMode(uint32_t mode) {
  data().pageMode = mode;
  applscrDiagnosticPage().setOverview(mode == 0);
}
bool applscrPageModuleMode() { return data().pageModuleMode; }
void applscrPageSetModuleMode(bool on) {
  data().pageModuleMode = on;
  applscrDiagnosticPage().setDetails(on);
}
void applscrPageReset() {
  data().lines = {};
  applscrDiagnosticPage().reset();
}
void applscrShowDiagnosticPage() {
  data().pageVisible = true;
  applscrDiagnosticPage().setUpdatesEnabled(true);
}
void applscrHideDiagnosticPage() {
  data().pageVisible = false;
  applscrDiagnosticPage().setUpdatesEnabled(false);
}


// ---- the page-line forwarders: each keeps what its line takes, drops the rest and sets the
// page's records of that error (a network flag of 1 is the first network) ----
namespace {
DiagnosticPageUpdate& page() { return applscrDiagnosticPage(); }
int ix(uint32_t id) { return static_cast<int>(id & 0xFFFFu); }
}  // namespace

void applscrPageStartTerminator(uint32_t active, uint32_t networkFlag, uint32_t, uint32_t) {
  setLine(kPageStartTerminator, active, networkFlag);
  page().setStartTerminatorError(active != 0, networkFlag == 1, false);
}
void applscrPageEndTerminator(uint32_t active, uint32_t networkFlag, uint32_t, uint32_t) {
  setLine(kPageEndTerminator, active, networkFlag);
  page().setEndTerminatorError(active != 0, networkFlag == 1, false);
}
void applscrPageBim(uint32_t active, uint32_t firstInterfaceFlag, uint32_t, uint32_t) {
  setLine(kPageBim, active, firstInterfaceFlag);
  page().setBimMissing(active != 0, firstInterfaceFlag != 0, false);
}
void applscrPageMissingSolenoid(uint32_t active, uint32_t solenoidId, uint32_t networkFlag) {
  setLine(kPageMissingSolenoid, active, solenoidId, networkFlag);
  page().setMissingSolenoid(active != 0, ix(solenoidId), networkFlag == 1);
}
void applscrPageModuleLine(uint32_t active, uint32_t moduleId, uint32_t variant, uint32_t networkFlag) {
  setLine(kPageModuleLine, active, moduleId, variant, networkFlag);
  page().setVoltageError(active != 0, ix(moduleId), variant == 1, networkFlag == 1);
}
void applscrPageDriverLine(uint32_t active, uint32_t solenoidId, uint32_t variant, uint32_t networkFlag) {
  setLine(kPageDriverLine, active, solenoidId, variant, networkFlag);
  page().setCurrentError(active != 0, ix(solenoidId), variant == 1, networkFlag == 1);
}
// The controller's pressure line is the missing pressure information; the input/output module's
// is its missing pressure sensor.
void applscrPagePressureSensor(uint32_t active) {
  setLine(kPagePressureSensor, active);
  page().setPressureInfoMissing(active != 0);
}
void applscrPageIom(uint32_t active) {
  setLine(kPageIom, active);
  page().setPressureSensorMissing(active != 0);
}
void applscrPageDriverComm(uint32_t active, uint32_t moduleId, uint32_t networkFlag) {
  setLine(kPageDriverComm, active, moduleId, networkFlag);
  page().setMissingDriver(active != 0, ix(moduleId), networkFlag == 1);
}
void applscrPageSolNotOpen(uint32_t active, uint32_t solenoidId, uint32_t networkFlag) {
  setLine(kPageSolNotOpen, active, solenoidId, networkFlag);
  page().setSolenoidNotWorking(active != 0, ix(solenoidId), networkFlag == 1);
}
void applscrPageCamera(uint32_t active) {
  setLine(kPageCamera, active);
  page().setCameraSystemLost(active != 0);
}
void applscrPageDriverSoftware(uint32_t active, uint32_t moduleId, uint32_t networkFlag) {
  setLine(kPageDriverSoftware, active, moduleId, networkFlag);
  page().setIncompatibleSoftware(active != 0, ix(moduleId), networkFlag == 1);
}

// ---- helpers ----
int32_t applscrRelativeSolenoid(int32_t solenoidId) {
  const Dunmere::DunmereClient& d = dunmereClientObj();
  int32_t sum = 0;
  for (uint16_t module = 1; module != 0; ++module) {
    const Dunmere::TModuleData record = d.getModuleData(0, module);
    if (record.getId() != module) break;  // the client does not know this module
    const int32_t count = record.getDriverCount();
    if (sum + count >= solenoidId) break;
    sum += count;
  }
  return solenoidId - sum;
}

uint8_t applscrModuleNetworkFlag(uint16_t moduleId) { return dunmereClientObj().getModuleData(0, moduleId).getNetwork(); }

uint8_t applscrSolenoidNetworkFlag(uint16_t solenoidId) {
  return applscrModuleNetworkFlag(dunmereClientObj().getDriverData(0, solenoidId).getModuleId());
}

bool applscrBoomSetupFault() {
  const Dunmere::DunmereClient& d = dunmereClientObj();
  const uint32_t nozzles = d.getBoomLocationCount(0);
  return nozzles == 0 || nozzles > d.getBoomDriverCount(0);
}

void applscrCheckBoomSetup() {
  checkAlarm(25);
  if (alarmIsEnabled(25)) checkAlarm(26);
}

bool applscrLocalDebugEnabled() { return Cdebug::getInstance().rulesToString().find(".debug=true") != std::string::npos; }

// ---- the slots ----
void checkAlarm(uint8_t slot) {
  const Dunmere::DunmereClient& d = dunmereClientObj();
  if (slot >= kFirstLatchedSlot && slot <= kLastLatchedSlot) {
    checkLatched(slot);
    return;
  }
  switch (slot) {
    case 17: {
      const bool on = applscrState().debugActive;
      comselectPrintf(0, "checkAlarm(): Debug Enabled ");
      comselectPrintf(0, on ? "active\r\n" : "NOT active \r\n");
      setOrClear(17, on);
      break;
    }
    case 25: {
      comselectPrintf(0, "checkAlarm(): Boom Setup ");
      if (applscrBoomSetupFault()) {
        comselectPrintf(0, "active \r\n");
        alarmSet(25);
        show(3470, false);
        show(3480, true);
        std::fprintf(stderr, "applscr checkAlarm reports: Too many nozzles configured.\n");
        std::fprintf(stderr, "     ECS drivers detected: %u\n", static_cast<unsigned>(d.getBoomDriverCount(0)));
        std::fprintf(stderr, "     Nozzles configured  : %u\n", static_cast<unsigned>(d.getBoomLocationCount(0)));
      } else {
        comselectPrintf(0, "NOT active \r\n");
        alarmClear(25);
        show(3470, true);
        show(3480, false);
      }
      handleAlarmsVsWorkMode();
      break;
    }
    case 26: {
      comselectPrintf(0, "checkAlarm(): Initialization ");
      if (d.getPulsaraReadyStatus() == 2 || applscrBoomSetupFault()) {
        comselectPrintf(0, "active, start=%u end=%u\r\n", static_cast<unsigned>(d.getNoOfStartTerminators(0)),
                        static_cast<unsigned>(d.getNoOfEndTerminators(0)));
        alarmSet(26);
      } else {
        comselectPrintf(0, "NOT active \r\n");
        alarmClear(26);
      }
      handleAlarmsVsWorkMode();
      break;
    }
    case 27:
    case 28: {
      const bool limited = datastoreGetBool(140) != 0 && datastoreGetBool(141) == 0;
      setOrClear(slot, limited && !alarmIsActive(slot == 27 ? 31 : 32));
      break;
    }
    case 31:
    case 32: setOrClear(slot, datastoreGetBool(140) != 0 && datastoreGetBool(141) == 0); break;
    default: break;
  }
}

void hSysAl(uint32_t p) {
  TAlarmData& data_ = data();
  const uint32_t kind = p & 0xFFFF;
  const int32_t eId = static_cast<int32_t>(p >> 16);
  if (kind >= kControllerAlarmKinds) {
    // The controller keeps no record of such a kind: nothing to mirror.
    if (data_.loggedKinds.insert(kind).second)
      std::printf("hSysAl p=%u: alarm kind %u unknown, ignored\n", static_cast<unsigned>(p), static_cast<unsigned>(kind));
    return;
  }
  const Dunmere::DunmereClient& d = dunmereClientObj();
  const Dunmere::TAlarmState state = d.getAlarmStatus(kind);
  const bool active = state.present != 0 && state.active != 0;
  int32_t moduleId = eId;
  int32_t solenoidId = 1;
  int32_t relative = 1;
  if (kind == 3 || kind == 6 || kind == 7 || kind == 19) {
    moduleId = d.getDriverData(0, static_cast<uint16_t>(eId)).getModuleId();
    solenoidId = eId;
    relative = applscrRelativeSolenoid(eId);
  } else if (kind == 4 || kind == 5) {
    solenoidId = -2;
    relative = -1;
  }
  std::printf("hSysAl p=%u eId=%d mId=%d rsId=%d sId=%d aId=%u e=%u s=%u", static_cast<unsigned>(p), eId, moduleId,
              relative, solenoidId, static_cast<unsigned>(kind), static_cast<unsigned>(state.present),
              static_cast<unsigned>(state.active));
  const int32_t signedKind = static_cast<int32_t>(kind);
  // A report before the returning controller's ready report is the lost controller's, queued
  // before the loss was heard: it names nothing that still stands. (The returning controller's
  // reports may be handled before the terminal has noted the connection made again.)
  if (active && data_.renewing && data_.readySinceLoss)
    noteReported(TErrorId(signedKind, moduleId, solenoidId, relative));
  if (active && !data_.errors.hasError(signedKind, moduleId, solenoidId)) {
    data_.errors.addError(TErrorId(signedKind, moduleId, solenoidId, relative));
    ++data_.newErrors;
    if (kind == 3) ++data_.missingSolenoids;
  }
  if (!applscrState().mainScreenShown) {
    std::printf("\n");
    std::fflush(stdout);
    return;
  }
  TKindRow row{};
  if (kindRow(kind, row)) {
    std::printf("%s", row.label);
    if (kind >= 4 && kind <= 7) std::printf(" s=%u", static_cast<unsigned>(state.active));
    if (kind == 4) std::printf(" V=%u", static_cast<unsigned>(d.getModuleData(0, idOf(eId)).getDiagValue()));
    if (kind == 7) std::printf(" A=%u", static_cast<unsigned>(d.getDriverData(0, idOf(eId)).getDiagValue()));
    setOrClear(row.slot, active);
    if (kind >= 4 && kind <= 7) applscrPageSetMode(1);
    applyLine(signedKind, active, moduleId, solenoidId);
    // A driver module that stopped (or started) answering, or a solenoid lost: the counts follow.
    if (kind == 3 || kind == 11) applscrShowDriverCounts();
    if (row.workMode) handleAlarmsVsWorkMode();
    applscrDiagnosticPageUpdate();
  }
  std::printf("\n");
  std::fflush(stdout);
  showListState();
}

void handleAlarmsVsWorkMode() {
  TApplscrState& s = applscrState();
  TAlarmData& d = data();
  const bool client = clientConnected();
  comselectPrintf(0, "handleAlarmsVsWorkMode() - is client=%u\n\r", client ? 1u : 0u);
  bool limit = false;
  bool offer = false;
  if (d.errors.size() != 0) {
    comselectPrintf(0, "Errors present\n\r");
    // Every record once, from the current one round to it again.
    TErrorId record = d.errors.getCurrentError(false);
    for (int i = 0; i < d.errors.size(); ++i) {
      switch (record.alarmId) {
        case 1: case 2: case 9: case 11: case 21: limit = true; break;
        case 8: case 10: limit = offer = true; break;
        default: break;
      }
      record = d.errors.getNextError(false);
    }
  }
  if (!limit && applscrBoomSetupFault()) {
    limit = offer = true;
    std::printf("handleAlarmsVsWorkMode offerLimitFuncWorkMode=1\n");
  }
  if (!limit) limit = alarmIsPending(16) || alarmIsPending(26) || alarmIsPending(35);
  if (!limit && s.proprietaryClientAddress != 0xFF) limit = !client;
  const bool normal = !limit || offer;
  commandChangeNumericValue(27130, normal ? 5009 : 5008);
  applscrRequestOperationMode(normal ? datastoreGetUint16(34) : (datastoreGetBool(44) != 0 ? 4 : 5));
  if (limit && commandGetActiveMask() == 1015) commandChangeActiveMask(1002);
  commandChangeNumericValue(27145, 5006);
  datastoreSetBool(140, limit ? 1 : 0);
  datastoreSetBool(141, offer ? 1 : 0);
  if (!client) {
    checkAlarm(datastoreGetBool(44) != 0 ? 32 : 31);
    s.proprietaryClientAddress = 0xFF;
  }
  checkAlarm(datastoreGetBool(44) != 0 ? 28 : 27);
}

void applscrApplyErrorRecord(const DiagnosticErrorData::TErrorId& r, bool active, bool selected) {
  uint32_t key = r.ignored ? 5041 : 5035;
  applyLine(r.alarmId, active, r.moduleIx, r.solenoidIx);
  switch (r.alarmId) {
    case 1: case 2: case 8: case 9: case 10: case 11: case 21: key = 5041; break;
    case 3: key = data().solenoidIgnored ? 5041 : 5035; break;
    case 19: case 20: key = 5035; break;
    default: break;
  }
  commandChangeNumericValue(27108, selected ? 5031 : key);
}

// ---- the errors over a loss of the controller service ----
void applscrErrorsControllerLost() {
  TAlarmData& d = data();
  d.reported.clear();
  d.kept.clear();
  // Lost again before a start took the errors in: they are still those of the first controller.
  d.readySinceLoss = false;
  if (d.renewing) return;
  d.renewing = true;
  d.lostProcess = controllerProcess();
  d.atLoss = records(d.errors);
}

void applscrErrorsControllerReady() {
  TAlarmData& d = data();
  if (d.renewing) d.readySinceLoss = true;
}

namespace {

// The errors that the returning controller did not report again go, with the alarms that no
// error holds any more; kept are those of the same process that it did report again.
void renewErrors() {
  TAlarmData& d = data();
  d.kept.clear();
  if (!d.renewing) return;
  d.renewing = false;
  d.readySinceLoss = false;
  const uint32_t process = controllerProcess();
  const bool same = d.lostProcess != 0 && process == d.lostProcess;
  uint32_t gone = 0;
  for (const TErrorId& r : records(d.errors)) {
    if (listed(d.reported, r)) {
      if (same && listed(d.atLoss, r)) d.kept.push_back(r);
      continue;
    }
    d.errors.removeError(r);
    applyLine(r.alarmId, false, r.moduleIx, r.solenoidIx);
    if (r.alarmId == 3 && d.missingSolenoids > 0) --d.missingSolenoids;
    ++gone;
  }
  const std::vector<TErrorId> left = records(d.errors);
  for (uint8_t slot : kErrorSlots)
    if (!slotHeld(left, slot)) alarmClear(slot);
  d.reported.clear();
  d.atLoss.clear();
  std::printf("controller errors after its return: process %u (%s), %u stand, %u gone\n", static_cast<unsigned>(process),
              same ? "the same" : "another", static_cast<unsigned>(left.size()), static_cast<unsigned>(gone));
  std::fflush(stdout);
  if (applscrState().screensReady) {
    applscrDiagnosticPageUpdate();
    showListState();
  }
}

}  // namespace

void applscrStartAlarmReset() {
  renewErrors();
  TAlarmData& d = data();
  // What the operator answered of the kept errors stays answered over the reset.
  std::vector<uint8_t> answered;
  for (const TErrorId& r : d.kept) {
    const uint8_t slot = slotOfKind(r.alarmId);
    if (slot != 0 && alarmIsAcknowledged(slot) && std::find(answered.begin(), answered.end(), slot) == answered.end())
      answered.push_back(slot);
  }
  alarmResetAll();
  if (!alarmIsForced())
    for (uint8_t slot : answered) alarmAcknowledge(slot);
}

void applscrStartupErrors(uint32_t count) {
  TAlarmData& d = data();
  applscrPageSetMode(1);
  for (uint32_t i = 0; i < count; ++i) {
    const TErrorId record = d.errors.getCurrentError(false);
    comselectPrintf(0, "First update - Overview only id=%u mIx=%d sIx=%d\n\r", static_cast<unsigned>(record.alarmId),
                    record.moduleIx, record.solenoidIx);
    const uint8_t slot = applscrStartupAlarmOfKind(static_cast<uint32_t>(record.alarmId));
    if (slot != 0 && !listed(d.kept, record)) alarmSet(slot);
    applscrApplyErrorRecord(record, true, true);
    d.errors.getNextError(false);
  }
  d.kept.clear();
  applscrDiagnosticPageUpdate();
  handleAlarmsVsWorkMode();
  d.current = d.errors.getCurrentError(false);
  datastoreSetBool(119, d.current.isValid() ? 1 : 0);
  commandChangeNumericValue(21306, count);
  commandChangeNumericValue(27104, 5033);
  commandChangeNumericValue(27105, 5036);
}
