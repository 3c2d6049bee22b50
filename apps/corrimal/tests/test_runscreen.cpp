// The run screen's pressure and duty-cycle steps, the damped tip pressure, the class bar's lengths,
// the operation-mode step and what the screen shows for a mode, its keys, and the boom picture
// that stands only while every nozzle sprays.
#include <doctest/doctest.h>

#include "apps/corrimal/applscr/applscrHooks.h"
#include "apps/corrimal/applscr/applscrPressure.h"
#include "apps/corrimal/applscr/applscrRefresh.h"
#include "apps/corrimal/applscr/applscrRunScreen.h"
#include "apps/corrimal/applscr/applscrSeams.h"
#include "apps/corrimal/applscr/applscrState.h"
#include "apps/corrimal/tests/corrimalAppRig.h"
#include "apps/corrimal/tests/corrimalRequests.h"
#include "base/src/alarm/alarm.h"
#include "base/src/datastore/datastore.h"
#include "implment/pulsara/src/calculations/dropletCalculations.h"
#include "implment/pulsara/src/dunmere/dunmereLayouts.h"
#include "implment/pulsara/src/dunmere/dunmereMessages.h"
#include "protocol/ISO11783/base/src/vt/isoCommand.h"

using corrimaltest::controller;
using corrimaltest::request32;
using corrimaltest::requestByte;
using corrimaltest::settledRequests;
using corrimaltest::TAppRig;
using corrimaltest::valueOf;

namespace {

// Item 103 for a gauge target in bar, as the controller's report leaves it.
void targetGauge(float bar) {
  const float tip = Pulsara::getECSTipPressure(applscrActiveNozzleData().getRatedFlow(), bar);
  datastoreSetUint16(103, static_cast<uint16_t>(tip * 1000.0f + 0.5f));
}

TApplscrResponse key(uint16_t id, uint8_t code = 0) {
  TApplscrResponse r;
  r.kind = kApplscrSoftKey;
  r.objectId = id;
  r.activationCode = code;
  r.maskId = 1015;
  return r;
}

// The last Hide/Show of the boom picture's container: 1 shown, 0 hidden, -1 none.
int boomShown(const corrimaltest::TRecordingLink& link) {
  int state = -1;
  for (const corrimaltest::TVtCommand& c : link.commands)
    if (c.code == IsoVtCode::kHideShowObject && c.bytes.size() > 3 && (c.bytes[1] | c.bytes[2] << 8) == 3049)
      state = c.bytes[3];
  return state;
}

// Four sections of eight nozzles, with the states of the sections (1 on) as the controller reports them.
void boomSections(const std::vector<uint32_t>& on) {
  Dunmere::TLocationsPerSection counts;
  counts.boom = 0;
  counts.locations = std::vector<uint16_t>(on.size(), 8);
  corrimaltest::feed(Dunmere::Msg::LocationsPrSection, counts.encode());
  Dunmere::TSectionStatus status;
  status.boom = 0;
  status.sectionCount = static_cast<uint16_t>(on.size());
  status.words.assign(1, 0);
  for (uint32_t i = 0; i < on.size(); ++i) status.words[0] |= on[i] << (2 * i);
  corrimaltest::feed(Dunmere::Msg::SectionStatus, status.encode());
}

}  // namespace

TEST_SUITE("app") {

TEST_CASE("the boom picture draws every nozzle spraying and so stands only while every nozzle sprays") {
  BitArray all(true);
  all.setSize(32);
  BitArray twoAndFourOff = all;
  twoAndFourOff.setRange(8, 8, false);
  twoAndFourOff.setRange(24, 8, false);
  BitArray none(false);
  none.setSize(32);
  BitArray oneLost(true);
  oneLost.set(5, false);
  const BitArray working(true);
  struct Case {
    bool turnCompView;
    const BitArray* spraying;
    const BitArray* works;
    bool picture;
  };
  const Case cases[] = {
      {false, &all, &working, true},       {false, &twoAndFourOff, &working, false}, {false, &none, &working, false},
      {false, &all, &oneLost, false},      {true, &all, &working, false},            {false, &none, &oneLost, false},
  };
  for (const Case& c : cases) {
    CAPTURE(c.turnCompView);
    CAPTURE(c.spraying->count(true));
    CHECK(applscrBoomPictureTrue(c.turnCompView, *c.spraying, *c.works) == c.picture);
  }
  CHECK_FALSE(applscrBoomPictureTrue(false, BitArray(true), working));  // no boom known yet

  // On the run screen: turn compensation off, sections 2 and 4 off, then all four on.
  TAppRig rig;
  corrimaltest::controller();
  applscrState().controllerTurnCompActive = false;
  boomSections({1, 0, 1, 0});
  rig.pump();
  applscrNozzleStatusStates();
  UpdateOperationMode();
  CHECK(boomShown(rig.link()) == 0);
  rig.link().commands.clear();
  boomSections({1, 1, 1, 1});
  rig.pump();
  applscrNozzleStatusStates();
  CHECK(boomShown(rig.link()) == 1);
  // Unchanged, it is not sent again on every tick.
  rig.link().commands.clear();
  applscrNozzleStatusStates();
  CHECK(boomShown(rig.link()) == -1);
  // The turn-compensation view never shows it.
  applscrState().controllerTurnCompActive = true;
  applscrState().turnCompVisualEnabled = true;
  UpdateOperationMode();
  CHECK(boomShown(rig.link()) == 0);
}

TEST_CASE("pressure steps go by 100 mbar between 500 mbar and the lower of the sensor and nozzle maxima") {
  TAppRig rig;
  applscrPrepareNozzleStrings();
  datastoreSetUint16(123, 5000);
  const uint32_t bound = applscrUpperPressureBound();
  REQUIRE(bound <= 5000);
  REQUIRE(bound > 1000);
  struct Case {
    float gaugeBar;
    bool up;
    int64_t low, high;  // the request's range; -1: none is sent
  };
  const float nearTop = static_cast<float>(bound - 50) / 1000.0f;
  const Case cases[] = {
      {3.0f, true, 3095, 3105},
      {3.0f, false, 2895, 2905},
      {0.62f, false, 515, 525},
      {0.55f, false, -1, -1},  // the next step would go below 500 mbar
      {nearTop, true, bound, bound},  // stops at the bound
      {static_cast<float>(bound + 400) / 1000.0f, true, -1, -1},
  };
  for (const Case& c : cases) {
    CAPTURE(c.gaugeBar);
    CAPTURE(c.up);
    controller().clear();
    targetGauge(c.gaugeBar);
    applscrStepTargetPressure(c.up);
    const std::vector<std::string> sent = settledRequests();
    if (c.low < 0) {
      CHECK(sent.empty());
      continue;
    }
    REQUIRE(sent.size() == 1);
    CHECK(sent[0].compare(0, 5, "1111 ") == 0);
    const uint32_t v = valueOf(sent[0]);
    CHECK(v >= c.low);
    CHECK(v <= c.high);
    CHECK(datastoreGetUint16(41) == v);
  }
  // A tip pressure whose gauge value lies beyond 65.535 bar used to wrap in 16 bits into a low
  // target: now it is beyond the bound and sends nothing.
  controller().clear();
  datastoreSetUint16(103, 65535);
  applscrStepTargetPressure(true);
  CHECK(settledRequests().empty());
}

TEST_CASE("duty-cycle steps are clamped to the minimum and 100 and sent in 0.1 percent") {
  TAppRig rig;
  struct Case {
    uint16_t current, minimum;
    bool up, toMax;
    int64_t sent;  // -1: nothing
  };
  const Case cases[] = {
      {50, 20, true, false, 510},  {50, 20, false, false, 490}, {50, 20, false, true, 1000},
      {100, 20, true, false, -1},  {20, 20, false, false, -1},  {0, 25, false, false, 250},
  };
  for (const Case& c : cases) {
    CAPTURE(c.current);
    CAPTURE(c.up);
    controller().clear();
    datastoreSetUint16(124, c.minimum);
    datastoreSetUint16(113, c.current);
    applscrStepTargetDutyCycle(c.up, c.toMax);
    const std::vector<std::string> sent = settledRequests();
    if (c.sent < 0) {
      CHECK(sent.empty());
    } else {
      REQUIRE(sent.size() == 1);
      CHECK(sent[0] == request32(1119, static_cast<uint32_t>(c.sent)));
    }
  }
  CHECK(applscrDutyProfileRangeOf(80) == std::make_pair(0.0, 1000.0));
  CHECK(applscrDutyProfileRangeOf(300) == std::make_pair(200.0, 1000.0));
}

TEST_CASE("the tip pressure is damped outside a hold window and taken as it is in mode 1") {
  TAppRig rig;
  datastoreSetUint16(31, 10);
  datastoreSetUint16(125, 0);
  datastoreSetBool(121, 0);
  applscrState().controllerOperationMode = 3;
  CHECK(applscrFilterTipPressure(2.0f) == 2000);  // the first value is taken as it is
  CHECK(applscrFilterTipPressure(3.0f) == 2100);
  applscrState().controllerOperationMode = 1;
  CHECK(applscrFilterTipPressure(4.0f) == 4000);
  // All sections off in mode 10: no damping either.
  applscrState().controllerOperationMode = 10;
  datastoreSetBool(121, 1);
  CHECK(applscrFilterTipPressure(1.0f) == 1000);
}

TEST_CASE("the class bar's length scales to 140 pixels and is 0 without a full scale") {
  TAppRig rig;
  datastoreSetUint16(116, 0);
  CHECK(applscrPressureBarLength(3.0f) == 0);
  datastoreSetUint16(116, 80);  // 8 bar
  CHECK(applscrPressureBarLength(4.0f) == 70);
  CHECK(applscrPressureBarLength(8.0f) == 140);
  CHECK(applscrPressureBarLength(20.0f) == 140);
  CHECK(applscrPressureBarLength(-1.0f) == 0);
}

TEST_CASE("the mode step follows the reported mode and the automatic choice") {
  TAppRig rig;
  struct Case {
    uint32_t reported;
    bool onlyUsePid;
    uint16_t item99;
    uint32_t next;
  };
  const Case cases[] = {
      {1, false, 0, 10}, {1, false, 1, 6}, {2, false, 0, 3}, {3, false, 0, 10}, {6, false, 0, 1},
      {8, true, 0, 10},  {8, false, 0, 1}, {10, false, 0, 1}, {4, false, 0, 0},  {9, false, 0, 0},
      {100, false, 0, 0}, {42, false, 0, 100},
  };
  for (const Case& c : cases) {
    CAPTURE(c.reported);
    applscrState().controllerOperationMode = c.reported;
    applscrState().onlyUsePid = c.onlyUsePid;
    datastoreSetUint16(99, c.item99);
    CHECK(applscrOperationModeRequestOf(100) == c.next);
  }
  applscrState().controllerOperationMode = 3;
  controller().clear();
  applscrRequestOperationMode(100);
  applscrRequestOperationMode(4);
  applscrState().controllerOperationMode = 5;
  applscrRequestOperationMode(100);  // no step from a forced mode
  CHECK(settledRequests() == std::vector<std::string>{requestByte(1104, 10), requestByte(1104, 4)});
}

TEST_CASE("each mode shows its soft keys pictures and containers") {
  struct Case {
    uint32_t mode;
    bool touch;
    uint32_t keys;
    bool pid;
    uint16_t mask, modeKey, picture;
    bool c3052, c3069;
  };
  const Case cases[] = {
      {1, false, 6, false, 4010, 20023, 20062, false, false},
      {2, false, 6, true, 4018, 20024, 20063, true, false},
      {3, false, 6, false, 4019, 20022, 20063, false, true},
      {3, false, 10, false, 4042, 20022, 20063, false, true},
      {3, true, 10, false, 4018, 20022, 20172, false, true},
      {3, true, 12, false, 4034, 20022, 20172, false, true},
      {1, true, 12, false, 4030, 20023, 20174, false, false},
      {9, false, 12, false, 4034, 20022, 20063, true, false},
      {10, false, 6, true, 4019, 20022, 20064, false, true},
      {11, true, 6, false, 4018, 20022, 20172, false, false},
      {0, false, 6, false, 4010, 20023, 20062, false, false},
      {1, true, 6, false, 4044, 20023, 20174, false, false},
      {4, true, 10, false, 4044, 20023, 20174, false, false},
      {77, false, 12, false, 4030, 20023, 20062, false, false},
  };
  for (const Case& c : cases) {
    CAPTURE(c.mode);
    CAPTURE(c.keys);
    const TApplscrModeView v = applscrModeViewOf(c.mode, c.touch, c.keys, c.pid);
    CHECK(v.softKeyMask == c.mask);
    CHECK(v.modeKeyPicture == c.modeKey);
    CHECK(v.modePicture == c.picture);
    CHECK(v.show3052 == c.c3052);
    CHECK(v.show3069 == c.c3069);
  }
}

TEST_CASE("the run screen forces manual mode when limited and its keys send their requests") {
  TAppRig rig;
  applscrPrepareNozzleStrings();
  alarmInit(2);
  alarmDefine(33, 1, 0, 0, 0, 0, true, false);
  datastoreSetBool(141, 1);
  controller().clear();
  TApplscrResponse enter = applscrResponseOfPhase(kApplscrPhaseEnter);
  CHECK(responseHandler_Data_Mask_1015(enter));
  CHECK(datastoreGetBool(142) == 1);
  CHECK(alarmIsActive(33));
  // While manual mode is forced the mode key does nothing.
  TApplscrResponse mode = key(5050);
  CHECK(responseHandler_Data_Mask_1015(mode));
  TApplscrResponse off = key(5054);
  CHECK(responseHandler_Data_Mask_1015(off));
  CHECK(datastoreGetBool(85) == 1);
  TApplscrResponse pressed = key(5067, 1);
  CHECK(responseHandler_Data_Mask_1015(pressed));  // consumed, no step
  TApplscrResponse unknown = key(5999);
  CHECK_FALSE(responseHandler_Data_Mask_1015(unknown));
  CHECK(settledRequests() == std::vector<std::string>{requestByte(1104, 1), requestByte(1108, 0)});

  TApplscrResponse leave = applscrResponseOfPhase(kApplscrPhaseLeave);
  responseHandler_Data_Mask_1015(leave);
  CHECK(datastoreGetBool(142) == 0);
  datastoreSetUint16(34, 3);
  datastoreSetUint16(160, 10);
  rig.link().commands.clear();
  UpdateOperationMode();
  CHECK(rig.link().lastNumber(27116) == 20022);
  TApplscrResponse shortKeys = key(5071);
  CHECK(responseHandler_Data_Mask_1015(shortKeys));
}

}  // TEST_SUITE
