// The start completion: its steps in order, one per completed transmission, the soft-key masks
// for the VT's keys, the report flag handed on past a refused command, the tick that takes over
// when no report comes, a new pool's section pages, and the warning of held alarms with the sign
// that stays on Home once it was accepted.
#include <doctest/doctest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "apps/corrimal/applscr/applscrControllerLink.h"
#include "apps/corrimal/applscr/applscrHooks.h"
#include "apps/corrimal/applscr/applscrInput.h"
#include "apps/corrimal/applscr/applscrResponse.h"
#include "apps/corrimal/applscr/applscrSeams.h"
#include "apps/corrimal/applscr/applscrStartCompletion.h"
#include "apps/corrimal/applscr/applscrState.h"
#include "apps/corrimal/process/corrimalAlarms.h"
#include "apps/corrimal/tests/corrimalAppRig.h"
#include "base/src/datastore/datastore.h"
#include "base/src/events/eventNames.h"
#include "base/src/events/eventQueue.h"
#include "implment/pulsara/src/dunmere/dunmereLayouts.h"
#include "implment/pulsara/src/dunmere/dunmereMessages.h"
#include "protocol/ISO11783/ecu/src/op_ctrl/op_ctrl.h"
#include "protocol/ISO11783/ecu/src/vtcmd/commands.h"
#include "protocol/ISO11783/ecu/src/wsm/isobusMuxClientWSM.h"

using corrimaltest::TAppRig;

namespace {

void txDone() { applscrPoolTxDoneHook(0, 0, 0, 0xE700, 8, nullptr); }

struct TStartRig : TAppRig {
  TStartRig() {
    corrimaltest::controller();
    applscrState().screensReady = true;
    applscrState().finalizePending = false;
  }

  // The soft-key mask last set for a data mask; 0 for none.
  uint32_t softKeyMask(uint16_t mask) {
    for (auto it = link().commands.rbegin(); it != link().commands.rend(); ++it)
      if (it->code == IsoVtCode::kChangeSoftKeyMask && it->object == mask) return it->value;
    return 0;
  }
};

}  // namespace

TEST_SUITE("app") {

TEST_CASE("the start completion runs its steps in order, one per report, and sets the soft-key masks for the VT's keys") {
  for (uint16_t keys : {6, 10, 12}) {
    CAPTURE(keys);
    TStartRig rig;
    auto& ardmoor = corrimaltest::controller();
    datastoreSetUint16(160, keys);
    datastoreSetBool(163, 0);
    std::vector<uint16_t> modes;
    finalizeInit(true, false);
    modes.push_back(applscrStartCompletionMode());
    CHECK_FALSE(finalizeInit(false, true));  // a query runs nothing
    CHECK(applscrStartCompletionMode() == modes.back());
    for (int i = 0; i < 40 && !applscrState().startDone; ++i) {
      txDone();
      modes.push_back(applscrStartCompletionMode());
    }
    CHECK(applscrState().startDone);
    const std::vector<uint16_t> expected = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 13, 14, 15,
                                            16, 17, 18, 20, 24, 28, 32, 34, 36, 40, 99, 99};
    CHECK(modes == expected);
    const bool twelve = keys == 12;
    CHECK(rig.softKeyMask(1003) == (twelve ? 4032u : 4012u));
    CHECK(rig.softKeyMask(1005) == (twelve ? 4033u : 4013u));
    CHECK(rig.softKeyMask(1028) == (twelve ? 4051u : 4023u));
    CHECK(rig.softKeyMask(1018) == 4021u);  // no touch screen: the favourites' keys
    CHECK(rig.link().lastNumber(27115) == 5026);
    CHECK(ardmoor.waitFor("1188 01"));
    // Done: further reports send nothing; a reset starts again at the first step.
    const size_t sent = rig.link().commands.size();
    CHECK(finalizeInit(false, false));
    CHECK(rig.link().commands.size() == sent);
    CHECK_FALSE(finalizeInit(true, false));
    CHECK(applscrStartCompletionMode() == 1);
  }
}

TEST_CASE("a touch VT keeps the favourites' keys and blanks the two touch-only pointers") {
  TStartRig rig;
  datastoreSetBool(163, 1);
  finalizeInit(true, false);
  for (int i = 0; i < 40 && !applscrState().startDone; ++i) txDone();
  CHECK(rig.softKeyMask(1018) == 0);
  CHECK(rig.link().lastNumber(27115) == 5006);
  CHECK(rig.link().lastNumber(27118) == 5006);
  CHECK(rig.link().lastNumber(27181) == -1);
}

TEST_CASE("UT Data shows the VT's bit fields as their bits and its sizes as numbers") {
  CHECK(applscrBitFieldText(0) == "00000000");
  CHECK(applscrBitFieldText(0x0F) == "00001111");
  CHECK(applscrBitFieldText(0x81) == "10000001");
  CHECK(applscrBitFieldText(0xFF) == "11111111");
  TStartRig rig;
  // The VT's capability record as the working-set master keeps it.
  DorezuDezez::TVtCapabilityRecord vt;
  vt.vtVersion = 4;
  vt.fontSizes = 0x7FFF;
  vt.fontTypeAttributes = 0x8D;
  vt.hardware = 0x0F;
  vt.maskWidth = 480;
  uint8_t* record = const_cast<uint8_t*>(op_ctrlGetVtInfo());
  DorezuDezez::TVtCapabilityRecord saved;
  std::memcpy(&saved, record, sizeof saved);
  std::memcpy(record, &vt, sizeof vt);
  finalizeInit(true, false);
  std::memcpy(record, &saved, sizeof saved);
  CHECK(rig.link().lastText(41338) == "11111111");  // small font sizes
  CHECK(rig.link().lastText(41339) == "01111111");  // large font sizes
  CHECK(rig.link().lastText(41337) == "10001101");  // font types
  CHECK(rig.link().lastText(41340) == "00001111");  // hardware
  CHECK(rig.link().lastNumber(12025) == 4);
  CHECK(rig.link().lastNumber(12019) == 480);
}

TEST_CASE("a refused command hands the report flag to the next accepted one") {
  TStartRig rig;
  rig.link().refuseCall = 0;  // the step's first command finds the buffer full
  finalizeInit(true, false);
  CHECK(commandGetSendFlag() == 0);  // taken by the step's second command
  CHECK(rig.link().commands.size() > 0);
  // Nothing accepted at all: the flag waits for the next command, and the tick need not wait
  // a second for a report that cannot come.
  rig.link().accept = 0;
  txDone();
  CHECK(commandGetSendFlag() == 1);
  const uint16_t mode = applscrStartCompletionMode();
  applscrStartCompletionTick();
  CHECK(applscrStartCompletionMode() != mode);
}

TEST_CASE("a report that does not come lets the 100 ms tick run the next step after a second") {
  TStartRig rig;
  finalizeInit(true, false);
  const uint16_t mode = applscrStartCompletionMode();
  applscrStartCompletionTick();  // the report may still come
  CHECK(applscrStartCompletionMode() == mode);
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  applscrStartCompletionTick();
  CHECK(applscrStartCompletionMode() != mode);
  // Not while Ardmoor is not ready, nor before the screens are up.
  applscrState().finalizePending = true;
  const uint16_t held = applscrStartCompletionMode();
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  applscrStartCompletionTick();
  CHECK(applscrStartCompletionMode() == held);
}

TEST_CASE("a new pool gets the Nozzles per Section layout of the boom even when the count is unchanged") {
  TStartRig rig;
  Dunmere::TBoomValue16 sections;
  sections.boom = 0;
  sections.value = 60;
  corrimaltest::feed(Dunmere::Msg::NumberOfSections, sections.encode());
  for (int pool = 0; pool < 2; ++pool) {
    CAPTURE(pool);
    rig.link().commands.clear();
    finalizeInit(true, false);
    while (applscrStartCompletionMode() <= 4) txDone();
    // All 60 rows and the page indicator of six pages, on the second pool as on the first.
    CHECK(rig.link().lastShown(3100) == 1);
    CHECK(rig.link().lastNumber(21096) == 6);
    CHECK(rig.link().lastShown(3160) == 1);
  }
}

TEST_CASE("held alarms put the demo-mode warning on Home at the start and whenever the hold comes later, and a sign after Accept") {
  for (bool heldAtStart : {true, false}) {
    CAPTURE(heldAtStart);
    TStartRig rig;
    CorrimalAlarm::holdAll(heldAtStart);
    finalizeInit(true, false);
    for (int i = 0; i < 40 && !applscrState().startDone; ++i) txDone();
    REQUIRE(applscrState().startDone);
    const auto& vt = rig.link();
    if (heldAtStart) {
      for (uint16_t id : {3004, 3008, 3012, 3013}) CHECK(vt.lastShown(id) == 0);
      CHECK(vt.lastShown(3010) == 1);
      CHECK(vt.lastSoftKeyMask(1002) == 4001);
    } else {
      CHECK(vt.lastShown(3010) == -1);
      CHECK(vt.lastSoftKeyMask(1002) == -1);
      // The configuration file holds the alarms while the run screen is up: Home comes with the warning.
      commandChangeActiveMask(1015);
      eventPost(2, EV_pulsaraConfigfileAlarmDemoMode, 1);
      rig.pump();
      CHECK(vt.lastShown(3010) == 1);
      CHECK(vt.lastSoftKeyMask(1002) == 4001);
      CHECK(commandGetActiveMask() == 1002);
    }
    CHECK(vt.lastShown(3011) != 1);  // the warning itself, not the sign
    if (heldAtStart) {
      // Accepted: Home's contents and keys come back, with the sign that the alarms are still off.
      TApplscrResponse accept;
      accept.kind = kApplscrSoftKey;
      accept.objectId = 5000;
      accept.maskId = 1002;
      CHECK(applscrResponseDispatcher(1002, accept));
      CHECK(vt.lastShown(3010) == 0);
      CHECK(vt.lastShown(3011) == 1);
      CHECK(vt.lastSoftKeyMask(1002) == 4002);
    }
    // The hold ends, accepted or not: Home as it is without the hold, and no sign left.
    eventPost(2, EV_pulsaraConfigfileAlarmDemoMode, 0);
    rig.pump();
    CHECK(vt.lastShown(3010) == 0);
    CHECK(vt.lastShown(3011) == 0);
    CHECK(vt.lastShown(3012) == 1);
    CHECK(vt.lastSoftKeyMask(1002) == 4002);
  }
}

}  // TEST_SUITE

TEST_SUITE("app") {

TEST_CASE("a lost controller brings up the start screen once and the next one's ready report runs the start anew") {
  TStartRig rig;
  finalizeInit(true, false);
  for (int i = 0; i < 40 && !applscrState().startDone; ++i) txDone();
  REQUIRE(applscrState().startDone);
  applscrState().mainScreenShown = true;
  auto startScreens = [&] {
    int n = 0;
    for (const corrimaltest::TVtCommand& c : rig.link().commands)
      n += c.code == IsoVtCode::kChangeActiveMask && c.bytes.size() >= 5 && (c.bytes[3] | c.bytes[4] << 8) == 1001;
    return n;
  };

  // The line of the start screen shows: the String Variable its Output String points at.
  auto lineShows = [&] {
    uint32_t shown = 22016;
    for (const corrimaltest::TVtCommand& c : rig.link().commands)
      if (c.code == IsoVtCode::kChangeAttribute && c.object == 11016 && c.attribute == 6) shown = c.value;
    return shown;
  };

  applscrControllerLost();
  applscrControllerLost();  // the same loss, heard again
  CHECK(startScreens() == 1);
  CHECK(lineShows() == 22775);
  CHECK(applscrControllerAway());
  CHECK(applscrState().finalizePending);
  CHECK_FALSE(applscrState().startDone);
  CHECK_FALSE(applscrState().mainScreenShown);
  // The step reports of the start that was under way run nothing while it waits.
  const size_t sent = rig.link().commands.size();
  txDone();
  CHECK(rig.link().commands.size() == sent);

  applscrControllerBack();
  CHECK_FALSE(applscrControllerAway());
  CHECK(lineShows() == 22016);
  corrimaltest::feedByte(Dunmere::Msg::PulsaraReady, 1);
  rig.pump();
  CHECK_FALSE(applscrState().finalizePending);
  CHECK(applscrStartCompletionMode() == 1);
  for (int i = 0; i < 40 && !applscrState().startDone; ++i) txDone();
  CHECK(applscrState().startDone);
}

}  // TEST_SUITE
