// The screens' response handlers as a table of (mask, key, activation) to the mask shown and
// whether the record was consumed; the page rings and the history they leave, engaging and
// disengaging, the long press, and the alarm masks with their keys.
#include <doctest/doctest.h>

#include <vector>

#include "apps/corrimal/applscr/applscrAlarmMasks.h"
#include "apps/corrimal/applscr/applscrHooks.h"
#include "apps/corrimal/applscr/applscrInput.h"
#include "apps/corrimal/applscr/applscrResponse.h"
#include "apps/corrimal/applscr/applscrScreenHandlers.h"
#include "apps/corrimal/applscr/applscrSeams.h"
#include "apps/corrimal/applscr/applscrState.h"
#include "apps/corrimal/tests/corrimalAppRig.h"
#include "base/src/datastore/datastore.h"
#include "implment/pulsara/src/dunmere/dunmereLayouts.h"
#include "implment/pulsara/src/dunmere/dunmereMessages.h"
#include "protocol/ISO11783/ecu/src/vtcmd/commands.h"
#include "protocol/ISO11783/ecu/src/vtcmd/vtcmd.h"

using corrimaltest::TAppRig;

namespace {

TApplscrResponse key(uint16_t mask, uint16_t object, uint8_t activation, uint8_t kind = kApplscrSoftKey) {
  TApplscrResponse r;
  r.kind = kind;
  r.objectId = object;
  r.activationCode = activation;
  r.maskId = mask;
  r.keyCode = 1;
  return r;
}

bool press(uint16_t mask, uint16_t object, uint8_t activation = 0, uint8_t kind = kApplscrSoftKey) {
  TApplscrResponse r = key(mask, object, activation, kind);
  return applscrResponseDispatcher(mask, r);
}

struct TScreenRig : TAppRig {
  TScreenRig() {
    corrimaltest::controller();
    REQUIRE(vtcmdInitHistory(0, 16));
    commandSetMaskChangeHook(applscrMaskChangeHook);  // the mask phases reach the screens as in the program
    datastoreSetBool(147, 0);
    datastoreSetUint16(159, 0);
  }
  ~TScreenRig() {
    commandSetMaskChangeHook(nullptr);
  }
};

}  // namespace

TEST_SUITE("app") {

TEST_CASE("each screen's keys lead where the screen says and tell whether they were taken") {
  struct TRow {
    uint16_t mask;
    uint16_t key;
    uint8_t activation;
    bool spot;  // item 147: the fourth OEM page exists
    uint16_t shown;  // 0: the mask stays
    bool consumed;
  };
  const std::vector<TRow> rows = {
      {1002, 5009, 0, false, 1015, true},  {1002, 5026, 0, false, 1018, true},  {1002, 5028, 0, false, 1005, true},
      {1002, 5009, 1, false, 0, true},     {1002, 4711, 0, false, 0, false},    {1002, 5015, 0, false, 0, false},
      {1003, 5023, 0, false, 1020, true},  {1020, 5024, 0, false, 1003, true},  {1003, 5007, 0, false, 1002, true},
      {1009, 5023, 0, false, 1010, true},  {1009, 5024, 0, false, 1011, true},  {1011, 5023, 0, false, 1009, true},
      {1009, 5024, 0, true, 1012, true},   {1011, 5023, 0, true, 1012, true},   {1012, 5023, 0, true, 1009, true},
      {1010, 5042, 0, false, 1025, true},  {1026, 5024, 0, false, 1028, true},  {1028, 5023, 0, false, 1026, true},
      {1027, 5023, 2, false, 0, true},     {1029, 5023, 0, false, 1030, true},  {1030, 5024, 0, false, 1029, true},
      {1031, 5024, 0, false, 1036, true},  {1036, 5023, 0, false, 1031, true},  {1033, 5024, 0, false, 1032, true},
      {1013, 5020, 0, false, 1002, true},  {1013, 5009, 0, false, 0, false},    {1004, 5007, 0, false, 1002, true},
      {1006, 5007, 0, false, 1002, true},  {1017, 5007, 0, false, 1002, true},  {1022, 5007, 0, false, 1002, true},
      {1001, 5007, 0, false, 0, false},    {1014, 9999, 0, false, 0, false},    {1008, 5007, 0, false, 1002, true},
  };
  // Sixty sections: the Nozzles per Section ring holds all six pages.
  corrimaltest::controller();  // the client is made with the controller's end before it gets a report
  Dunmere::TBoomValue16 sections;
  sections.boom = 0;
  sections.value = 60;
  corrimaltest::feed(Dunmere::Msg::NumberOfSections, sections.encode());
  for (const TRow& row : rows) {
    CAPTURE(row.mask);
    CAPTURE(row.key);
    CAPTURE(static_cast<int>(row.activation));
    TScreenRig rig;
    datastoreSetBool(147, row.spot ? 1 : 0);
    commandChangeActiveMask(row.mask);
    CHECK(press(row.mask, row.key, row.activation) == row.consumed);
    CHECK(commandGetActiveMask() == (row.shown != 0 ? row.shown : row.mask));
  }
}

TEST_CASE("a page ring leaves the history as it was: Back from any page returns to where page 1 was opened") {
  TScreenRig rig;
  commandChangeActiveMask(1002);
  commandChangeActiveMask(1009);
  press(1009, 5023);
  press(1010, 5023);
  CHECK(commandGetActiveMask() == 1011);
  press(1011, 5015);
  CHECK(commandGetActiveMask() == 1002);
  // Machine Setup's button opens the first Nozzles per Section page when pressed, not released.
  commandChangeActiveMask(1003);
  CHECK(press(1003, 6000, 0, kApplscrButton));
  CHECK(commandGetActiveMask() == 1003);
  CHECK(press(1003, 6000, 1, kApplscrButton));
  CHECK(commandGetActiveMask() == 1031);
  CHECK(rig.link().lastNumber(21095) == -1);
  press(1031, 5023);
  CHECK(rig.link().lastNumber(21095) == 2);
}

TEST_CASE("Disengaged: entering it disengages everywhere, leaving it by any road engages again") {
  TScreenRig rig;
  commandChangeActiveMask(1002);
  // A release without a press pending does nothing; a short press shows Disengaged.
  CHECK(press(1002, 5012, 0));
  CHECK(commandGetActiveMask() == 1002);
  press(1002, 5012, 1);
  CHECK(applscrLongPressDeadline() != 0);
  press(1002, 5012, 0);
  CHECK(applscrLongPressDeadline() == 0);
  CHECK(commandGetActiveMask() == 1013);
  CHECK(rig.link().lastNumber(27013) == 5020);
  CHECK(datastoreGetBool(43) != 0);
  // An alarm's road out of the screen (any mask change) engages again.
  commandChangeActiveMask(1005);
  CHECK(rig.link().lastNumber(27013) == 5007);
  CHECK(datastoreGetBool(43) == 0);
}

TEST_CASE("alarm slots show their masks and codes, and the alarm masks' keys acknowledge and lead on") {
  TScreenRig rig;
  struct TRow {
    uint8_t slot;
    uint16_t mask;
    int64_t code;
  };
  for (const TRow& row : std::vector<TRow>{{25, 2026, 3022}, {28, 2031, 3030}, {29, 2029, 3031}, {3, 2003, 1002},
                                           {18, 65535, 0}, {19, 65535, 0}, {40, 65535, 0}, {21, 2021, 3018}}) {
    CAPTURE(static_cast<int>(row.slot));
    rig.link().commands.clear();
    CHECK(applscrAlarmMaskOfSlot(row.slot) == row.mask);
    CHECK(rig.link().lastNumber(21001) == row.code);
  }
  // Slots the alarm table does not have: nothing shown, nothing sent.
  rig.link().commands.clear();
  CHECK(applscrAlarmMaskOfSlot(0) == 65535);
  CHECK(applscrAlarmMaskOfSlot(46) == 65535);
  CHECK(applscrAlarmMaskOfSlot(255) == 65535);
  CHECK(rig.link().commands.empty());
  CHECK(applscrAlarmSlotOfMask(2031) == 28);
  CHECK(applscrAlarmSlotOfMask(2018) == 18);
  CHECK(applscrAlarmSlotOfMask(1002) == 0);
  CHECK(applscrAlarmSlotOfMask(65535) == 0);  // no mask: no slot, although slots 18 and 19 have none

  commandChangeActiveMask(1002);
  CHECK_FALSE(press(2020, 5009, 1));
  CHECK_FALSE(press(2020, 5009, 2));
  CHECK(commandGetActiveMask() == 1002);
  CHECK(press(2020, 5009, 0));
  CHECK(commandGetActiveMask() == 1015);
  applscrEnteredFromAlarm() = false;
  CHECK(press(2007, 5028, 0));
  CHECK(commandGetActiveMask() == 1005);
  CHECK(applscrEnteredFromAlarm());
  CHECK_FALSE(press(2007, 5001, 0));
}

}  // TEST_SUITE
