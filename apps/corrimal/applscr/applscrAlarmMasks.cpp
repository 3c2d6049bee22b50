// The alarm masks: slot to mask and code, the beep on the run screen instead of a mask, mask to
// slot for the acknowledgement, and the alarm masks' soft keys.
#include "apps/corrimal/applscr/applscrAlarmMasks.h"

#include <cstdio>

#include "apps/corrimal/applscr/applscrResponse.h"
#include "apps/corrimal/applscr/applscrSeams.h"
#include "apps/corrimal/applscr/applscrState.h"
#include "base/src/alarm/alarm.h"
#include "base/src/debuglog/cdebug.h"
#include "implment/pulsara/src/config/configfile.h"
#include "implment/pulsara/src/dunmere/dunmereClientEvents.h"
#include "protocol/ISO11783/ecu/src/conmanws/conmanwsIsobusMux.h"
#include "protocol/ISO11783/ecu/src/vtcmd/commands.h"

namespace {

constexpr uint16_t kNoMask = 65535;
constexpr uint16_t kRunScreen = 1015;
constexpr uint16_t kSystemOverview = 1005;
constexpr uint16_t kAlarmCodeVariable = 21001;

struct TAlarmRow {
  uint16_t mask;  // kNoMask: none shown
  uint16_t code;
  bool beepOnRunScreen;
};

// Slots 1..35; slots 36..45 take the default row.
const TAlarmRow kRows[] = {
    {2001, 1000, false}, {2000, 1001, false}, {2003, 1002, false}, {2004, 1003, false}, {2005, 3002, false},
    {2006, 3003, false}, {2007, 3004, false}, {2008, 3005, false}, {2009, 3006, false}, {2010, 3007, false},
    {2011, 3008, false}, {2012, 3009, false}, {2013, 3010, false}, {2014, 3011, false}, {2015, 3012, false},
    {2016, 3013, false}, {2017, 3014, false}, {kNoMask, 0, false}, {kNoMask, 0, false}, {2020, 3017, false},
    {2021, 3018, true},  {2022, 3019, false}, {2023, 3020, true},  {2024, 3021, true},  {2026, 3022, false},
    {2027, 3028, false}, {2028, 3029, false}, {2031, 3030, false}, {2029, 3031, false}, {2030, 3032, false},
    {2032, 3033, false}, {2033, 3034, false}, {2034, 3035, false}, {2035, 3036, false}, {2036, 3037, false}};
constexpr uint8_t kTableSlots = sizeof kRows / sizeof kRows[0];
const TAlarmRow kDefaultRow = {kNoMask, 0, true};

}  // namespace

bool& applscrEnteredFromAlarm() { return applscrState().enteredFromAlarm; }

namespace {

// The slot's row; null for a slot the alarm table does not have (logged once).
const TAlarmRow* rowOf(uint8_t slot) {
  if (slot == 0 || slot >= ALARM_SLOT_COUNT) {
    if (applscrState().unknownAlarmSlots.insert(slot).second) std::printf("applscrAlarmMaskOfSlot: alarm slot %u unknown, ignored\n", slot);
    return nullptr;
  }
  return slot <= kTableSlots ? &kRows[slot - 1] : &kDefaultRow;
}

}  // namespace

uint16_t applscrAlarmMaskOfSlot(uint8_t slot) {
  const TAlarmRow* row = rowOf(slot);
  if (row == nullptr) return kNoMask;
  conmanwsIsobusMux::TVtState vt;
  const bool known = conmanwsIsobusMux::conmanwsGetVtState(0, vt);
  if (row->beepOnRunScreen && known && vt.visibleMask == kRunScreen) {
    commandControlAudioSignal(1, 440, 200, 200);
    return kNoMask;
  }
  commandChangeNumericValue(kAlarmCodeVariable, row->code);
  return row->mask;
}

uint16_t applscrAlarmMaskOver(uint8_t slot, uint16_t dataMask) {
  const TAlarmRow* row = rowOf(slot);
  if (row == nullptr || row->mask == kNoMask || (row->beepOnRunScreen && dataMask == kRunScreen)) return kNoMask;
  commandChangeNumericValue(kAlarmCodeVariable, row->code);
  return row->mask;
}

uint8_t applscrAlarmSlotOfMask(uint16_t maskId) {
  // 65535 names no mask (the slots without one carry it in the table): no slot.
  if (maskId == kNoMask) return 0;
  if (maskId == 2018) return 18;
  if (maskId == 2019) return 19;
  for (uint8_t i = 0; i < kTableSlots; ++i)
    if (kRows[i].mask == maskId) return static_cast<uint8_t>(i + 1);
  return 0;
}

void applscrAcknowledgeAlarmMask(uint16_t maskId) { alarmAcknowledge(applscrAlarmSlotOfMask(maskId)); }

bool responseHandler_Data_Mask_Group2000(TApplscrResponse& r) {
  if (r.kind != kApplscrSoftKey || r.activationCode != 0) return false;
  switch (r.objectId) {
    case 5028:
      applscrAcknowledgeAlarmMask(r.maskId);
      applscrEnteredFromAlarm() = true;
      commandChangeActiveMask(kSystemOverview);
      return true;
    case 5040: {
      applscrAcknowledgeAlarmMask(r.maskId);
      configfileResetLogDevices();
      Cdebug& debug = Cdebug::getInstance();
      debug.resetToDefault();
      debug.writeRules();
      dunmereClientObj().resetCDebugToDefault();
      dunmereClientObj().setDebugLogActive(0);
      return true;
    }
    case 5009:
      applscrAcknowledgeAlarmMask(r.maskId);
      commandChangeActiveMask(kRunScreen);
      return true;
    default: return false;
  }
}
