// The controller's errors over a loss of the controller service and its return: the start after
// the return keeps the errors that the returning controller reports again among its standing
// alarms and lets the others go, with their alarms and the work-mode limit they held; an alarm of
// the same controller process that the operator answered before the loss is not raised or shown
// anew.
#include <doctest/doctest.h>

#include <unistd.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "apps/corrimal/applscr/applscrAlarms.h"
#include "apps/corrimal/applscr/applscrControllerLink.h"
#include "apps/corrimal/applscr/applscrHooks.h"
#include "apps/corrimal/applscr/applscrSeams.h"
#include "apps/corrimal/applscr/applscrState.h"
#include "apps/corrimal/process/dsvcappl.h"
#include "apps/corrimal/tests/corrimalAppRig.h"
#include "base/src/alarm/alarm.h"
#include "base/src/datastore/datastore.h"
#include "implment/pulsara/src/dunmere/dunmereLayouts.h"
#include "implment/pulsara/src/dunmere/dunmereMessages.h"
#include "sw_drv/RTkernel/linux/src/rtkernel.h"

using corrimaltest::feed;
using corrimaltest::waitUntil;
namespace Msg = Dunmere::Msg;

namespace {

using TAlarm = std::pair<uint16_t, uint16_t>;  // controller alarm kind, element id

uint32_t& fakeTicks() {
  static uint32_t ticks = 0;
  return ticks;
}
uint32_t fakeClock() { return fakeTicks(); }

// The process the controller's end announces itself as (its application information).
void announceProcess(uint32_t pid) {
  ProprietarySocketCommon::TPacket* packet = ProprietarySocketServer::makeAppInfoPacket(pid, "ardmoor", "1.00", "");
  corrimaltest::controller().sendPacket(-1, packet);
  REQUIRE(waitUntil([&] { return dunmereClientObj().serverInfo().processId() == pid; }));
}

// A boom of 16 nozzles on two modules of eight drivers, brought up to Home through the start
// completion and the start screen's end, with the alarm table as the program defines it on a
// clock of the test's own.
struct TReturnRig : corrimaltest::TAppRig {
  static constexpr uint32_t kTick100ms = 6;  // the event table's header and the alarm table's do not meet

  TReturnRig() {
    corrimaltest::controller();
    announceProcess(static_cast<uint32_t>(::getpid()));
    processInitAlarms();
    fakeTicks() = 100000;
    alarmSetClock(&fakeClock);
    TApplscrState& s = applscrState();
    s.screensReady = true;
    s.proprietaryClientAddress = 0xFF;  // no proprietary client is in charge
    corrimaltest::feedTwoModuleBoomReady();
    pump();
    finalizeInit(true, false);
    reachHome();
  }
  ~TReturnRig() {
    alarmSetClock(nullptr);
    applscrState().screensReady = false;
    announceProcess(static_cast<uint32_t>(::getpid()));
  }

  // The start completion's steps, one per transmission report, then the start screen's end.
  void reachHome() {
    TApplscrState& s = applscrState();
    for (int i = 0; i < 60 && !s.startDone; ++i) applscrPoolTxDoneHook(0, 0, 0, 0xE700, 8, nullptr);
    REQUIRE(s.startDone);
    s.startScreenDeadline = rtkTimeMs();
    eventPost(2, kTick100ms, 0);
    pump();
    REQUIRE(s.mainScreenShown);
  }

  // Reports of the controller, each handed over as the client's reader thread does.
  void report(const std::vector<TAlarm>& alarms) {
    for (const TAlarm& a : alarms) {
      Dunmere::TAlarmStatus status;
      status.alarm = a.first;
      status.flags = 3;
      status.id = a.second;
      feed(Msg::AlarmStatus, status.encode());
    }
    pump();
  }

  // The alarms the VT is given to show over this time, each answered by the operator once shown.
  std::vector<uint8_t> watch(uint32_t ms) {
    std::vector<uint8_t> shown;
    for (uint32_t t = 0; t < ms; t += 100) {
      fakeTicks() += 100;
      const uint8_t slot = alarmUpdate();
      pump();
      if (slot != 0 && (shown.empty() || shown.back() != slot)) shown.push_back(slot);
      if (slot != 0) alarmAcknowledge(slot);
    }
    return shown;
  }

  // The operation mode last requested of the controller, once every request sent has arrived.
  std::string lastModeRequest() {
    corrimaltest::TRecordingController& c = corrimaltest::controller();
    const std::size_t marks = c.requests(Msg::requestPulsaraReady).size();
    dunmereClientObj().requestPulsaraReady();
    REQUIRE(waitUntil([&] { return c.requests(Msg::requestPulsaraReady).size() > marks; }));
    const std::vector<std::string> modes = c.requests(Msg::setOperationMode);
    return modes.empty() ? std::string() : modes.back();
  }

  // The connection lost and made again: the controller's ready report and its standing alarms,
  // which the reader hands over as soon as the connection is made, before the terminal's own
  // link tick notes it back, then the start anew up to Home.
  void loseAndReturn(bool sameProcess, const std::vector<TAlarm>& standing) {
    applscrControllerLost();
    pump();
    if (!sameProcess) announceProcess(static_cast<uint32_t>(::getpid()) + 1000000u);
    corrimaltest::feedByte(Msg::PulsaraReady, 1);
    report(standing);
    applscrControllerBack();
    reachHome();
  }
};

bool shownAmong(const std::vector<uint8_t>& shown, uint8_t slot) {
  return std::find(shown.begin(), shown.end(), slot) != shown.end();
}

}  // namespace

TEST_SUITE("app") {

TEST_CASE("after the controller's return its errors are those it still reports and an answered alarm of the same process stays answered") {
  struct TCase {
    const char* name;
    std::vector<TAlarm> before;    // raised while the terminal was up, each answered
    bool sameProcess;
    std::vector<TAlarm> standing;  // the returning controller's standing alarms
    uint8_t slot;
    int errors;                    // records after the return
    bool raised;                   // the slot after the return
    bool shownAgain;
    const char* mode;              // the last operation-mode request
  };
  // Module 2 silent (kind 11) forces mode 5 while it stands; a solenoid's low current (kind 7)
  // limits nothing and its slot clears when it is answered.
  const TCase cases[] = {
      {"a controller started again that holds every module", {{11, 2}}, false, {}, 15, 0, false, false, "1104 01"},
      {"the same controller that no longer holds the error", {{11, 2}}, true, {}, 15, 0, false, false, "1104 01"},
      {"the same controller that still holds it", {{11, 2}}, true, {{11, 2}}, 15, 1, true, false, "1104 05"},
      {"the same controller that holds one of two", {{11, 2}, {11, 1}}, true, {{11, 1}}, 15, 1, true, false, "1104 05"},
      {"another controller process that holds it too", {{11, 2}}, false, {{11, 2}}, 15, 1, true, true, "1104 05"},
      {"the same controller after a hang that lost the module", {}, true, {{11, 2}}, 15, 1, true, true, "1104 05"},
      {"an answered alarm that cleared when answered", {{7, 3}}, true, {{7, 3}}, 11, 1, false, false, "1104 01"},
  };
  for (const TCase& c : cases) {
    CAPTURE(std::string(c.name));
    TReturnRig rig;
    rig.report(c.before);
    rig.watch(3000);
    if (!c.before.empty()) REQUIRE(applscrErrorList().size() == static_cast<int>(c.before.size()));
    rig.loseAndReturn(c.sameProcess, c.standing);
    CHECK(applscrErrorList().size() == c.errors);
    CHECK(alarmIsActive(c.slot) == c.raised);
    CHECK(shownAmong(rig.watch(5000), c.slot) == c.shownAgain);
    CHECK(rig.lastModeRequest() == c.mode);
    CHECK((datastoreGetBool(140) != 0) == (std::string(c.mode) == "1104 05"));
  }
}

TEST_CASE("the errors the returning controller no longer reports leave the diagnostic page and the counts") {
  TReturnRig rig;
  rig.report({{11, 2}, {3, 12}, {8, 0}});
  REQUIRE(applscrErrorList().size() == 3);
  REQUIRE(applscrMissingSolenoidCount() == 1);
  REQUIRE(applscrPageLine(kPageDriverComm).active == 1);
  REQUIRE(applscrPageLine(kPageMissingSolenoid).active == 1);
  rig.link().commands.clear();
  rig.loseAndReturn(false, {{8, 0}});
  CHECK(applscrErrorList().size() == 1);
  CHECK(applscrErrorList().getCurrentError(false) == DiagnosticErrorData::TErrorId(8, 0, 1, 1));
  CHECK(applscrMissingSolenoidCount() == 0);
  CHECK(applscrPageLine(kPageDriverComm).active == 0);
  CHECK(applscrPageLine(kPageMissingSolenoid).active == 0);
  CHECK(applscrPageLine(kPagePressureSensor).active == 1);
  for (uint8_t slot : {7, 15}) CHECK_FALSE(alarmIsActive(slot));
  CHECK(rig.link().lastNumber(21306) == 1);

  // A report of the lost controller that is handled after its loss names nothing that stands.
  applscrControllerLost();
  rig.report({{11, 2}});
  corrimaltest::feedByte(Msg::PulsaraReady, 1);
  rig.report({{8, 0}});
  applscrControllerBack();
  rig.reachHome();
  CHECK(applscrErrorList().size() == 1);
  CHECK_FALSE(alarmIsActive(15));
}

}  // TEST_SUITE
