// The application's alarms: the slots evaluated from the controller's values with their latches
// and indicators, the controller's alarm notifications as error records and slots, and the
// work-mode limits.
#include <doctest/doctest.h>

#include <algorithm>
#include <string>

#include "apps/corrimal/applscr/applscrAlarms.h"
#include "apps/corrimal/applscr/applscrEvents.h"
#include "apps/corrimal/applscr/applscrInput.h"
#include "apps/corrimal/applscr/applscrResponse.h"
#include "apps/corrimal/applscr/applscrSeams.h"
#include "apps/corrimal/applscr/applscrState.h"
#include "apps/corrimal/pool/corrimalPool.h"
#include "apps/corrimal/process/dsvcappl.h"
#include "apps/corrimal/tests/corrimalAppRig.h"
#include "base/src/alarm/alarm.h"
#include "base/src/datastore/datastore.h"
#include "base/src/settings/iniFile.h"
#include "implment/pulsara/src/config/configfile.h"
#include "implment/pulsara/src/dunmere/dunmereLayouts.h"
#include "implment/pulsara/src/dunmere/dunmereMessages.h"
#include "sw_drv/RTkernel/linux/src/rtkernel.h"

using corrimaltest::feed;
using corrimaltest::feed32;
using corrimaltest::TAppRig;
namespace Msg = Dunmere::Msg;

namespace {

struct TAlarmRig : TAppRig {
  TAlarmRig() {
    corrimaltest::controller();
    processInitAlarms();
    for (uint8_t slot = 1; slot < ALARM_SLOT_COUNT; ++slot) alarmEnable(slot, true);
    datastoreSetBool(121, 0);
  }

  // The last Hide/Show Object of the object: 1 shown, 0 hidden, -1 none sent.
  int shown(uint16_t id) {
    for (auto it = link().commands.rbegin(); it != link().commands.rend(); ++it)
      if (it->code == IsoVtCode::kHideShowObject && it->object == id) return static_cast<int>(it->value);
    return -1;
  }
};

void controllerAlarm(uint16_t kind, uint16_t id, bool active) {
  Dunmere::TAlarmStatus report;
  report.alarm = kind;
  report.flags = active ? 3 : 1;
  report.id = id;
  feed(Msg::AlarmStatus, report.encode());
}

// The start of a boom whose nozzles and drivers the controller reports in any order around the
// start screen's end, with the alarm table as the program defines it (slot 25 off until then).
struct TBoomStartRig : corrimaltest::TAppRig {
  TBoomStartRig() {
    corrimaltest::controller();
    processInitAlarms();
    applscrState().screensReady = true;
    // The boom is known before its drivers are described, as in the controller's start-up data.
    Dunmere::TBoomValue16 sections;
    sections.value = 1;
    feed(Msg::NumberOfSections, sections.encode());
    pump();
  }
  ~TBoomStartRig() { applscrState().screensReady = false; }

  // One step: "C<n>" n nozzles configured, "D<n>" n drivers on two modules, "T<n>" n start and
  // n end terminators, "B<n>" n boom interface modules, "S" the start screen's end (the 100 ms
  // tick after the start completion's deadline).
  void step(const std::string& what) {
    const uint16_t n = static_cast<uint16_t>(what.size() > 1 ? std::stoi(what.substr(1)) : 0);
    if (what[0] == 'T' || what[0] == 'B') {
      Dunmere::TBoomByte count;
      count.value = static_cast<uint8_t>(n);
      if (what[0] == 'B') feed(Msg::NoOfBoomInterfaceModules, count.encode());
      else {
        feed(Msg::NoOfStartTerminators, count.encode());
        feed(Msg::NoOfEndTerminators, count.encode());
      }
    } else if (what[0] == 'C') {
      Dunmere::TBoomConfiguration config;
      config.locations = n;
      config.sections = n;
      feed(Msg::BoomConfiguration, config.encode());
    } else if (what[0] == 'D') {
      Dunmere::TModuleAndDriverInfo info;
      for (uint16_t m = 1; m <= 2; ++m) {
        Pulsara::TModuleInfo module(m);
        for (uint16_t k = 1; k <= n / 2; ++k) module.setDriverId(k, static_cast<uint16_t>((m - 1) * (n / 2) + k));
        info.modules.push_back(module);
      }
      for (uint16_t k = 1; k <= n; ++k)
        info.drivers.emplace_back(k, static_cast<uint16_t>(k <= n / 2 ? 1 : 2), k, static_cast<uint16_t>((k - 1) % (n / 2) + 1));
      feed(Msg::PulsaraModuleAndDriverInfo, info.encode());
    } else {
      applscrState().startDone = true;
      applscrState().startScreenDeadline = rtkTimeMs();
      eventPost(2, kTick100ms, 0);
    }
    pump();
  }
  void steps(const std::string& script) {
    std::size_t start = 0;
    while (start < script.size()) {
      const std::size_t end = std::min(script.find(' ', start), script.size());
      step(script.substr(start, end - start));
      start = end + 1;
    }
  }
  static constexpr uint32_t kTick100ms = 6;  // the event table's header and the alarm table's do not meet
};

}  // namespace

TEST_SUITE("app") {

TEST_CASE("flow, duty-cycle and pressure slots raise and clear at their edges, latched and with their indicators") {
  TAlarmRig rig;
  TApplscrState& s = applscrState();
  struct TRow {
    uint8_t slot;
    uint32_t mode;
    uint16_t item, itemValue;  // an item the condition reads (0: none)
    uint16_t reply;
    uint32_t value;
    bool raised;
  };
  const TRow rows[] = {
      {19, 2, 0, 0, Msg::ActualPWMDutyCycle, 1000, false},   {19, 2, 0, 0, Msg::ActualPWMDutyCycle, 1001, true},
      {18, 3, 124, 30, Msg::ActualPWMDutyCycle, 309, true},  {18, 3, 124, 30, Msg::ActualPWMDutyCycle, 310, false},
      {20, 6, 30, 5000, Msg::ActualPressure, 5000, false},   {20, 6, 30, 5000, Msg::ActualPressure, 5001, true},
      {22, 1, 30, 5000, Msg::ActualPressure, 5001, true},    {22, 2, 30, 5000, Msg::ActualPressure, 5001, false},
      {20, 1, 30, 5000, Msg::ActualPressure, 9000, false},   {19, 4, 0, 0, Msg::ActualPWMDutyCycle, 2000, false},
  };
  for (const TRow& r : rows) {
    CAPTURE(static_cast<int>(r.slot));
    CAPTURE(r.value);
    s.controllerOperationMode = r.mode;
    if (r.item != 0) datastoreSetFromInt(r.item, r.itemValue);
    feed32(r.reply, r.value);
    checkAlarm(r.slot);
    CHECK(alarmIsActive(r.slot) == r.raised);
  }
  // Slot 19's warning indicators after a raise, the normal ones after the clear.
  s.controllerOperationMode = 2;
  feed32(Msg::ActualPWMDutyCycle, 1001);
  checkAlarm(19);
  CHECK(rig.shown(3057) == 0);
  CHECK(rig.shown(3059) == 1);
  // All sections off: the flow slots clear, the pressure slot still follows the pressure.
  datastoreSetBool(121, 1);
  checkAlarm(19);
  CHECK_FALSE(alarmIsActive(19));
  CHECK(rig.shown(3057) == 1);
  datastoreSetFromInt(30, 5000);
  feed32(Msg::ActualPressure, 6000);
  checkAlarm(20);
  CHECK(alarmIsActive(20));
  datastoreSetBool(121, 0);

  // A disabled slot stays down, while its latch keeps the indicators with the condition.
  alarmEnable(19, false);
  rig.link().commands.clear();
  checkAlarm(19);
  CHECK_FALSE(alarmIsActive(19));
  CHECK(rig.shown(3059) == 1);
  checkAlarm(19);  // latched: nothing sent again
  CHECK(rig.shown(3059) == 1);
  // Switched on again while the condition holds (spraying starts with the pressure already too
  // high): the next evaluation raises the alarm, the indicators stay as they are.
  alarmEnable(19, true);
  rig.link().commands.clear();
  checkAlarm(19);
  CHECK(alarmIsActive(19));
  CHECK(rig.shown(3059) == -1);
  feed32(Msg::ActualPWMDutyCycle, 900);
  checkAlarm(19);
  CHECK_FALSE(alarmIsActive(19));
  CHECK(rig.shown(3059) == 0);
  // Numbers that name no slot of this kind do nothing.
  rig.link().commands.clear();
  for (uint8_t slot : {0, 16, 29, 30, 33, 46, 200}) checkAlarm(slot);
  CHECK(rig.link().commands.empty());
}

TEST_CASE("controller alarms become error records once, and their slots, page lines and work-mode limit once the screens are up") {
  TAlarmRig rig;
  TApplscrState& s = applscrState();
  controllerAlarm(1, 7, true);
  hSysAl(7u << 16 | 1);
  hSysAl(7u << 16 | 1);  // the same error again: nothing added
  REQUIRE(applscrErrorList().size() == 1);
  CHECK(applscrNewErrorCount() == 1);
  const DiagnosticErrorData::TErrorId first = applscrErrorList().getCurrentError(false);
  CHECK(first == DiagnosticErrorData::TErrorId(1, 7, 1, 1));
  // Before the start screen was left no slot and no VT object changes.
  CHECK_FALSE(alarmIsActive(5));
  CHECK_FALSE(applscrPageLine(kPageStartTerminator).set);

  s.mainScreenShown = true;
  controllerAlarm(3, 12, true);  // a missing solenoid
  hSysAl(12u << 16 | 3);
  CHECK(applscrErrorList().size() == 2);
  CHECK(applscrMissingSolenoidCount() == 1);
  CHECK(alarmIsActive(7));
  CHECK(applscrPageLine(kPageMissingSolenoid).active == 1);
  CHECK(applscrPageLine(kPageMissingSolenoid).a == 12);
  CHECK(rig.link().lastNumber(21306) == 2);
  CHECK(rig.link().lastNumber(27104) == 5033);
  // An error of the whole boom's terminators limits the work mode.
  hSysAl(7u << 16 | 1);
  CHECK(alarmIsActive(5));
  CHECK(datastoreGetBool(140) != 0);
  CHECK(rig.link().lastNumber(27130) == 5008);
  // Gone again: the slot clears, the record stays for the page.
  controllerAlarm(1, 7, false);
  hSysAl(7u << 16 | 1);
  CHECK_FALSE(alarmIsActive(5));
  CHECK(applscrErrorList().size() == 2);

  // Kinds the controller does not keep, and kinds without a slot, change nothing.
  rig.link().commands.clear();
  hSysAl(3u << 16 | 22);
  hSysAl(0xFFFFFFFFu);
  CHECK(applscrErrorList().size() == 2);
  CHECK(rig.link().commands.empty());
  controllerAlarm(14, 3, true);
  hSysAl(3u << 16 | 14);
  CHECK(applscrErrorList().size() == 3);  // recorded, but no slot of its own
}

TEST_CASE("without a boom set-up the work mode is limited with the limited mode offered, and a lost client is forgotten once") {
  TAlarmRig rig;
  TApplscrState& s = applscrState();
  s.proprietaryClientAddress = 256;  // no client has connected yet
  handleAlarmsVsWorkMode();
  CHECK(datastoreGetBool(140) != 0);
  CHECK(datastoreGetBool(141) != 0);
  CHECK(rig.link().lastNumber(27130) == 5009);  // offered: the normal key stays
  CHECK(s.proprietaryClientAddress == 0xFF);
  for (uint8_t slot : {27, 28, 31, 32}) CHECK_FALSE(alarmIsActive(slot));
  // The boom set-up slots follow the same fault.
  checkAlarm(25);
  CHECK(alarmIsActive(25));
  CHECK(rig.shown(3480) == 1);
  checkAlarm(26);
  CHECK(alarmIsActive(26));
}

// A right boom network that does not run leaves 16 drivers for the 32 nozzles configured; the
// bridge may then make the boom the 16 nozzles it has. Whichever order the counts and the start
// screen's end come in, the boom set-up and the initialisation alarm say what the boom is now, and
// Home's nozzle line with them: an initialisation error is not held once the boom fits its drivers,
// nor missed when the misfit comes after the start.
TEST_CASE("the boom set-up and initialisation alarms follow the boom whatever order its counts and the start come in") {
  struct TOrder {
    const char* steps;
    bool fault;
  };
  const TOrder orders[] = {
      {"C32 D16 S", true},      {"S C32 D16", true},      {"D16 S C32", true},  {"C32 D16 S C16", false},
      {"C16 D16 S C32", true},  {"C32 S D16 C16", false}, {"C16 D16 S", false}, {"C32 D16 S D32", false},
  };
  for (const TOrder& o : orders) {
    const std::string steps = o.steps;
    CAPTURE(steps);
    TBoomStartRig rig;
    rig.steps(o.steps);
    REQUIRE(applscrState().mainScreenShown);
    CHECK(alarmIsActive(25) == o.fault);
    CHECK(alarmIsActive(26) == o.fault);
    CHECK(rig.link().lastShown(3480) == (o.fault ? 1 : 0));
  }
}

TEST_CASE("Home's rows of the terminators and boom modules follow the counts the controller reports after the start") {
  // The configuration names a harness on both networks and no boom interface module (its keys go
  // to the controller too, so the recording controller comes first).
  corrimaltest::controller();
  TIniFile ini("");
  ini.setValue("network left", "PX");
  ini.setValue("network right", "PX");
  configfileUpdate(ini, false);
  struct TOrder {
    const char* steps;
    bool terminators, modules;  // the rows ticked at the end
    int shown;                  // the start terminators Home shows at the end
  };
  const TOrder orders[] = {
      // The boom built again with its second network once the start screen was left, or while it
      // was still up, after the start completion had shown the count of one.
      {"T1 S T2", true, true, 2}, {"T1 S", false, true, 1},    {"T0 S T2", true, true, 2},
      {"T2 S T1", false, true, 1}, {"S T1 T2", true, true, 2}, {"T2 B1 S", true, false, 2},
      {"T2 B1 S B0", true, true, 2},
  };
  for (const TOrder& o : orders) {
    const std::string steps = o.steps;
    CAPTURE(steps);
    TBoomStartRig rig;
    rig.steps(o.steps);
    REQUIRE(applscrState().mainScreenShown);
    CHECK(rig.link().lastShown(3474) == (o.terminators ? 1 : 0));
    CHECK(rig.link().lastShown(3484) == (o.terminators ? 0 : 1));
    CHECK(rig.link().lastShown(3475) == (o.terminators ? 1 : 0));
    CHECK(rig.link().lastShown(3485) == (o.terminators ? 0 : 1));
    CHECK(rig.link().lastShown(3473) == (o.modules ? 1 : 0));
    CHECK(rig.link().lastShown(3483) == (o.modules ? 0 : 1));
    CHECK(rig.link().lastNumber(21043) == o.shown);
    CHECK(rig.link().lastNumber(21044) == o.shown);
  }
  // What the client keeps goes with the configuration for the later cases of this process.
  TBoomStartRig rig;
  rig.steps("T0 B0");
  ini.setValue("network left", "");
  ini.setValue("network right", "");
  configfileUpdate(ini, false);
}

TEST_CASE("a boom set-up edited on the nozzles-per-section pages raises its alarms when the pages are left") {
  TBoomStartRig rig;
  rig.steps("C16 D16 S");
  REQUIRE_FALSE(alarmIsActive(26));
  TApplscrResponse enter = applscrResponseOfPhase(kApplscrPhaseEnter);
  applscrResponseDispatcher(1031, enter);
  rig.steps("C24 C32");  // the edit on its way: no alarm covers the page
  CHECK_FALSE(alarmIsActive(25));
  CHECK_FALSE(alarmIsActive(26));
  TApplscrResponse leave = applscrResponseOfPhase(kApplscrPhaseLeave);
  applscrResponseDispatcher(1031, leave);
  CHECK(alarmIsActive(25));
  CHECK(alarmIsActive(26));
}

TEST_CASE("an ignored or selected error record sets the diagnostic key its kind asks for") {
  TAlarmRig rig;
  struct TRow {
    int32_t kind;
    bool ignored;
    bool selected;
    uint32_t key;
  };
  for (const TRow& r : std::vector<TRow>{{1, false, false, 5041}, {4, false, false, 5035}, {4, true, false, 5041},
                                         {19, true, false, 5035}, {3, false, false, 5035}, {7, false, true, 5031}}) {
    CAPTURE(r.kind);
    DiagnosticErrorData::TErrorId record(r.kind, 2, 5, 1);
    record.ignored = r.ignored;
    applscrApplyErrorRecord(record, true, r.selected);
    CHECK(rig.link().lastNumber(27108) == r.key);
  }
  applscrSolenoidErrorIgnored() = true;
  applscrApplyErrorRecord(DiagnosticErrorData::TErrorId(3, 2, 5, 1), true, false);
  CHECK(rig.link().lastNumber(27108) == 5041);
}

// The pool is drawn for the size of the packed pool's descriptor: a VT of that size hears no
// alert that it is smaller, one pixel less does. (The 100 ms tick is event 6: the event table's
// header and the alarm table's cannot meet in one file.)
TEST_CASE("the start-up tells of a smaller screen or smaller keys only below the size the pool was drawn for") {
  constexpr uint32_t kTick100ms = 6;
  const TObjPoolDescriptor& d = kCorrimalPoolDescriptors[0];
  const uint16_t mask = d.maskSize, w = d.softKeyWidth, h = d.softKeyHeight;
  struct Case {
    uint16_t mask, keyWidth, keyHeight;
    bool maskAlert, keyAlert;
  };
  const Case cases[] = {{mask, w, h, false, false},           {480, 64, 64, false, false},
                        {static_cast<uint16_t>(mask - 1), w, h, true, false},
                        {mask, static_cast<uint16_t>(w - 1), h, false, true},
                        {mask, w, static_cast<uint16_t>(h - 1), false, true}, {480, 80, 80, false, false}};
  for (const Case& c : cases) {
    CAPTURE(c.mask);
    CAPTURE(c.keyWidth);
    CAPTURE(c.keyHeight);
    TAlarmRig rig;
    TApplscrState& s = applscrState();
    datastoreSetUint16(158, c.mask);
    datastoreSetUint16(161, c.keyWidth);
    datastoreSetUint16(162, c.keyHeight);
    s.screensReady = true;
    s.startDone = true;
    s.startScreenDeadline = rtkTimeMs();
    applscrExecuteEvents(kTick100ms, 0);
    REQUIRE(s.mainScreenShown);
    CHECK((alarmIsActive(3)) == c.maskAlert);
    CHECK((alarmIsActive(4)) == c.keyAlert);
    s.screensReady = false;
  }
}

}  // TEST_SUITE
