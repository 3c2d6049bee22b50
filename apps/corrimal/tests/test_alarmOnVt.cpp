// The alarm the alarm table shows is on the VT while it stands, whatever happens to the screen
// under it: the start's way to Home, a loss and return of the controller service, a pool put on
// the VT anew, and the screen changes after a pressure alarm that the run screen took as a beep.
#include <doctest/doctest.h>

#include <string>

#include "apps/corrimal/applscr/applscrControllerLink.h"
#include "apps/corrimal/applscr/applscrHooks.h"
#include "apps/corrimal/applscr/applscrSeams.h"
#include "apps/corrimal/applscr/applscrState.h"
#include "apps/corrimal/process/dsvcappl.h"
#include "apps/corrimal/tests/corrimalAppRig.h"
#include "base/src/alarm/alarm.h"
#include "implment/pulsara/src/dunmere/dunmereLayouts.h"
#include "implment/pulsara/src/dunmere/dunmereMessages.h"
#include "protocol/ISO11783/ecu/src/vtcmd/commands.h"
#include "sw_drv/RTkernel/linux/src/rtkernel.h"

using corrimaltest::feed;
namespace Msg = Dunmere::Msg;

namespace {

constexpr uint16_t kStartScreen = 1001;
constexpr uint16_t kHome = 1002;
constexpr uint16_t kRunScreen = 1015;
// An alarm that nothing but the test raises or clears, and that limits no work mode: slot 1, whose
// alarm mask 2001 shows code 1000.
constexpr uint8_t kStanding = 1;
constexpr uint16_t kStandingMask = 2001;
constexpr uint8_t kLowPressure = 23;     // "Below Low Pressure", mask 2023, a beep on the run screen
constexpr uint16_t kLowPressureMask = 2023;

uint32_t& fakeTicks() {
  static uint32_t ticks = 0;
  return ticks;
}
uint32_t fakeClock() { return fakeTicks(); }

// A boom of 16 nozzles on two modules of eight drivers, the alarm table as the program defines it
// on a clock of the test's own, the VT's mask hook as the program sets it, and a VT whose status
// names the mask it shows. The start runs up to the start screen's end on request.
struct TScreenRig : corrimaltest::TAppRig {
  static constexpr uint32_t kTick100ms = 6;  // the event table's header and the alarm table's do not meet

  TScreenRig() {
    corrimaltest::controller();
    processInitAlarms();
    // The rig's VT tells no screen or key size: the start's size alerts stay out of the way.
    alarmEnable(3, false);
    alarmEnable(4, false);
    fakeTicks() = 100000;
    alarmSetClock(&fakeClock);
    commandSetMaskChangeHook(applscrMaskChangeHook);
    link().reportsState = true;
    TApplscrState& s = applscrState();
    s.screensReady = true;
    s.proprietaryClientAddress = 0xFF;  // no proprietary client is in charge
    corrimaltest::feedTwoModuleBoomReady();
    pump();
  }
  ~TScreenRig() {
    commandSetMaskChangeHook(nullptr);
    alarmSetClock(nullptr);
    applscrState().screensReady = false;
  }

  // The start completion's steps, one per transmission report.
  void steps() {
    TApplscrState& s = applscrState();
    for (int i = 0; i < 60 && !s.startDone; ++i) applscrPoolTxDoneHook(0, 0, 0, 0xE700, 8, nullptr);
    REQUIRE(s.startDone);
  }
  // The start screen's end: Home.
  void leaveStartScreen() {
    TApplscrState& s = applscrState();
    s.startScreenDeadline = rtkTimeMs();
    eventPost(2, kTick100ms, 0);
    pump();
    REQUIRE(s.mainScreenShown);
  }
  void reachHome() {
    finalizeInit(true, false);
    steps();
    leaveStartScreen();
  }
  // The alarm table's 100 ms steps over this time, each followed by what it posted.
  void run(uint32_t ms) {
    for (uint32_t t = 0; t < ms; t += 100) {
      fakeTicks() += 100;
      alarmUpdate();
      pump();
    }
  }
  // The slot raised and given the time to reach the display.
  void raise(uint8_t slot) {
    alarmEnable(slot, true);
    alarmSet(slot);
    run(6000);
    REQUIRE(alarmGetShown() == slot);
  }
  uint16_t vtShows() { return link().shownMask(); }
  // The controller connection lost and made again, with the start anew up to Home.
  void loseAndReturnController() {
    applscrControllerLost();
    pump();
    applscrControllerBack();
    corrimaltest::feedByte(Msg::PulsaraReady, 1);
    pump();
    steps();
    run(300);
    leaveStartScreen();
  }
  // The pool lost and put on the VT again: the VT knows nothing of what it showed before. `during`
  // runs while the pool is on its way.
  template <typename During>
  void poolAgain(During during) {
    applscrPoolDeleted();
    vtcmdSetObjectPool(0, nullptr);
    pump();
    during();
    link().commands.clear();  // the new pool shows its own mask
    applscrScreenInit();
    pump();
    steps();
    run(300);
    leaveStartScreen();
  }
};

}  // namespace

TEST_SUITE("app") {

TEST_CASE("an alarm that stands stays on the VT over the start's way to Home, a return of the controller and a new pool") {
  struct TCase {
    const char* name;
    void (*order)(TScreenRig&);
  };
  const TCase cases[] = {
      {"raised during the start screen then the start completion and Home",
       [](TScreenRig& rig) {
         finalizeInit(true, false);
         rig.raise(kStanding);
         REQUIRE(rig.vtShows() == kStandingMask);
         rig.steps();
         rig.run(300);
         rig.leaveStartScreen();
       }},
      {"up at Home then the controller lost and back",
       [](TScreenRig& rig) {
         rig.reachHome();
         rig.raise(kStanding);
         rig.loseAndReturnController();
       }},
      {"up at Home then the pool lost and put on the VT again",
       [](TScreenRig& rig) {
         rig.reachHome();
         rig.raise(kStanding);
         rig.poolAgain([] {});
       }},
      {"raised while the pool was on its way to the VT",
       [](TScreenRig& rig) {
         rig.reachHome();
         rig.poolAgain([&] { rig.raise(kStanding); });
       }},
      {"taken off and shown again while the pool was on its way to the VT",
       [](TScreenRig& rig) {
         rig.reachHome();
         rig.raise(kStanding);
         rig.poolAgain([&] {
           alarmResetAll();
           rig.run(300);
         });
       }},
  };
  for (const TCase& c : cases) {
    CAPTURE(std::string(c.name));
    TScreenRig rig;
    c.order(rig);
    rig.run(3000);
    CHECK(alarmGetShown() == kStanding);
    CHECK(rig.vtShows() == kStandingMask);
    CHECK(commandGetAlarmMask() == kStandingMask);
    // Answered, it goes and Home shows.
    alarmAcknowledge(kStanding);
    rig.run(300);
    CHECK(alarmGetShown() == 0);
    CHECK(rig.vtShows() == kHome);
  }
}

TEST_CASE("a pressure alarm that beeped on the run screen covers the next screen, whoever changed it") {
  struct TCase {
    const char* name;
    void (*change)(TScreenRig&);
    uint16_t under;  // the data mask that shows once the alarm is answered
  };
  const TCase cases[] = {
      {"the operator's Home key", [](TScreenRig&) { commandChangeActiveMask(kHome); }, kHome},
      {"the work mode limited for a nozzle client that is gone",
       [](TScreenRig&) {
         applscrState().proprietaryClientAddress = 0x80;
         handleAlarmsVsWorkMode();
       },
       kHome},
      {"the controller lost", [](TScreenRig&) { applscrControllerLost(); }, kStartScreen},
      {"the controller lost and back", [](TScreenRig& rig) { rig.loseAndReturnController(); }, kHome},
  };
  for (const TCase& c : cases) {
    CAPTURE(std::string(c.name));
    TScreenRig rig;
    rig.reachHome();
    commandChangeActiveMask(kRunScreen);
    REQUIRE(rig.vtShows() == kRunScreen);
    const std::size_t before = rig.link().commands.size();
    rig.raise(kLowPressure);
    // The run screen stays, with one beep for the alarm.
    CHECK(rig.vtShows() == kRunScreen);
    int beeps = 0;
    for (std::size_t i = before; i < rig.link().commands.size(); ++i)
      if (rig.link().commands[i].code == IsoVtCode::kControlAudioSignal) ++beeps;
    CHECK(beeps == 1);
    c.change(rig);
    rig.pump();
    rig.run(300);
    CHECK(alarmGetShown() == kLowPressure);
    CHECK(rig.vtShows() == kLowPressureMask);
    CHECK(rig.link().lastNumber(21001) == 3020);
    alarmAcknowledge(kLowPressure);
    rig.run(300);
    CHECK(rig.vtShows() == c.under);
  }
  // Back on the run screen it beeps again rather than covering it.
  TScreenRig rig;
  rig.reachHome();
  commandChangeActiveMask(kRunScreen);
  rig.raise(kLowPressure);
  alarmResetAll();
  rig.run(300);
  CHECK(rig.vtShows() == kRunScreen);
}

}  // TEST_SUITE
