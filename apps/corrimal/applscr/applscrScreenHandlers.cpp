// The screens' response handlers: common keys, page rings, the engaged and disengaged state, the
// resets and the settings screens, each screen's row of keys and phases.
#include "apps/corrimal/applscr/applscrScreenHandlers.h"

#include <cstdio>

#include "apps/corrimal/applscr/applscrAlarms.h"
#include "apps/corrimal/applscr/applscrAlarmMasks.h"
#include "apps/corrimal/applscr/applscrResponse.h"
#include "apps/corrimal/applscr/applscrSeams.h"
#include "apps/corrimal/applscr/applscrStartCompletion.h"
#include "apps/corrimal/applscr/applscrState.h"
#include "apps/corrimal/dataupdt/dataupdt.h"
#include "base/src/alarm/alarm.h"
#include "base/src/datastore/datastore.h"
#include "base/src/datastore/dsvctrl.h"
#include "base/src/debuglog/cdebug.h"
#include "implment/pulsara/src/dunmere/dunmereClientEvents.h"
#include "protocol/ISO11783/Proprietary/src/pulsara/IsoPropPulsaraServerObject_VLevents.h"
#include "protocol/ISO11783/ecu/src/conmanws/conmanwsIsobusMux.h"
#include "protocol/ISO11783/ecu/src/isowsmenu/isowsmenu.h"
#include "protocol/ISO11783/ecu/src/op_ctrl/op_ctrl.h"
#include "protocol/ISO11783/ecu/src/vtcmd/commands.h"
#include "protocol/ISO11783/objpool/src/helpers/poolHelpers.h"
#include "protocol/ISO11783/objpool/src/base/isobaseObj.h"
#include "protocol/ISO11783/objpool/src/pool/objectPool.h"
#include "sw_drv/RTkernel/linux/src/rtkernel.h"

namespace {


constexpr uint16_t kHome = 1002;
constexpr uint16_t kDisengaged = 1013;
constexpr int32_t kLongPressMs = 5000;

bool released(const TApplscrResponse& r) { return r.activationCode == 0; }
bool isKey(const TApplscrResponse& r) { return r.kind == kApplscrSoftKey; }
bool isButton(const TApplscrResponse& r) { return r.kind == kApplscrButton; }
bool isPhase(const TApplscrResponse& r, int32_t phase) { return r.kind == kApplscrMaskHook && r.phase == phase; }

void show(uint16_t mask) { commandChangeActiveMask(mask); }
// A page change that leaves the mask history as it was: Back leaves the whole page group.
void page(uint16_t mask) {
  commandChangeActiveMask(mask);
  commandPopDataMask();
}

// Home and Back, acted on when released; true when the key is one of them.
bool commonKey(const TApplscrResponse& r, bool withBack = true) {
  if (r.objectId == 5007) {
    if (released(r)) show(kHome);
    return true;
  }
  if (withBack && r.objectId == 5015) {
    if (released(r)) commandShowPreviousMask();
    return true;
  }
  return false;
}

// The result for a key: own keys and any soft key's pressed, held or aborted codes are consumed.
bool keyResult(const TApplscrResponse& r, bool own) { return own || (isKey(r) && !released(r)); }

// A screen with Home, Back and what `own` adds for released keys (own gets the key id).
template <typename Own>
bool simpleScreen(TApplscrResponse& r, Own ownKey) {
  if (r.kind == kApplscrMaskHook) return true;
  if (!isKey(r) && !isButton(r)) return false;
  if (isKey(r) && commonKey(r)) return true;
  bool own = false;
  if (isKey(r)) {
    own = ownKey(r.objectId, released(r));
  }
  return keyResult(r, own);
}

bool noOwnKey(uint16_t, bool) { return false; }

int32_t sectionCount() {
  // 16 bits: a boom the client never heard of counts as 65535 sections.
  return static_cast<uint16_t>(dunmereClientObj().getBoomSectionCountOrError(0));
}

// The next page of a paged screen after a key; 0 for none.
uint16_t oemPage(uint16_t mask, uint16_t key) {
  const bool spot = datastoreGetBool(147) != 0;
  if (key == 5023) {
    switch (mask) {
      case 1009: return 1010;
      case 1010: return 1011;
      case 1011: return spot ? 1012 : 1009;
      case 1012: return 1009;
      default: return 0;
    }
  }
  if (key == 5024) {
    switch (mask) {
      case 1009: return spot ? 1012 : 1011;
      case 1010: return 1009;
      case 1011: return 1010;
      case 1012: return 1011;
      default: return 0;
    }
  }
  return 0;
}

uint16_t sectionPage(uint16_t mask, uint16_t key) {
  const int32_t n = sectionCount();
  // The last page that holds a section: 11 sections a page.
  const uint16_t last = n < 23 ? 1032 : n < 34 ? 1033 : n < 45 ? 1034 : n < 56 ? 1035 : 1036;
  if (key == 5023) return mask >= last ? 1031 : static_cast<uint16_t>(mask + 1);
  if (key == 5024) return mask == 1031 ? last : static_cast<uint16_t>(mask - 1);
  return 0;
}

bool oemSettings(uint16_t mask, TApplscrResponse& r) {
  const uint32_t number = static_cast<uint32_t>(mask - 1008);
  if (isPhase(r, kApplscrPhaseEnter) || isPhase(r, kApplscrPhaseBackDone)) {
    commandChangeNumericValue(21068, number);
    if (mask == 1009) commandChangeNumericValue(21069, datastoreGetBool(147) != 0 ? 4 : 3);
  }
  return simpleScreen(r, [mask](uint16_t key, bool up) {
    if (key == 5042) {
      if (up) show(1025);
      return true;
    }
    const uint16_t next = oemPage(mask, key);
    if (next == 0) return false;
    if (up) page(next);
    return true;
  });
}

bool commDiagnostics(uint16_t mask, TApplscrResponse& r) {
  const uint32_t number = static_cast<uint32_t>(mask - 1025);
  if (isPhase(r, kApplscrPhaseEnter) || isPhase(r, kApplscrPhaseBackDone)) {
    commandChangeNumericValue(21900, number);
    commandChangeNumericValue(21901, 3);
    dataupdtSingleDataSet(static_cast<int>(number + 1));
  }
  if (mask == 1028 && isPhase(r, kApplscrPhaseRefresh)) dataupdtNumericValue(19);
  return simpleScreen(r, [mask](uint16_t key, bool up) {
    if (key != 5023 && key != 5024) return false;
    const uint16_t next = key == 5023 ? (mask == 1028 ? 1026 : mask + 1) : (mask == 1026 ? 1028 : mask - 1);
    if (up) page(next);
    return true;
  });
}

bool cameraDiagnostics(uint16_t mask, TApplscrResponse& r) {
  if (isPhase(r, kApplscrPhaseEnter)) {
    commandChangeNumericValue(21800, mask == 1029 ? 1 : 2);
    commandChangeNumericValue(21801, 2);
  }
  return simpleScreen(r, [mask](uint16_t key, bool up) {
    if (key != 5023 && key != 5024) return false;
    if (up) page(mask == 1029 ? 1030 : 1029);
    return true;
  });
}

bool nozzlesPerSection(uint16_t mask, TApplscrResponse& r) {
  if (isPhase(r, kApplscrPhaseEnter)) {
    alarmEnable(7, false);
    alarmEnable(25, false);
  } else if (isPhase(r, kApplscrPhaseLeave)) {
    alarmEnable(7, true);
    alarmEnable(25, true);
    applscrCheckBoomSetup();
  }
  return simpleScreen(r, [mask](uint16_t key, bool up) {
    if (mask == 1031 && (key == 5029 || key == 5030)) {
      if (up) key == 5029 ? copyFirstSectionNozzles() : mirrorSectionNozzles();
      return true;
    }
    const uint16_t next = sectionPage(mask, key);
    if (next == 0) return false;
    if (up) {
      commandChangeNumericValue(21095, static_cast<uint32_t>(next - 1030));
      page(next);
    }
    return true;
  });
}

bool machineSetup(uint16_t mask, TApplscrResponse& r) {
  if (isPhase(r, kApplscrPhaseEnter) || isPhase(r, kApplscrPhaseBackDone)) {
    commandChangeNumericValue(21073, mask == 1003 ? 1 : 2);
    if (mask == 1003) commandChangeNumericValue(21074, 2);
  }
  if (isButton(r)) {
    if (r.objectId != 6000) return false;
    if (r.activationCode == 1) show(1031);
    return true;
  }
  return simpleScreen(r, [mask](uint16_t key, bool up) {
    if (key != 5023 && key != 5024) return false;
    if (up) page(mask == 1003 ? 1020 : 1003);
    return true;
  });
}

bool factorySettings(TApplscrResponse& r, bool oem) {
  return simpleScreen(r, [oem](uint16_t key, bool up) {
    if (key == 5004) {
      if (up) commandShowPreviousMask();
      return true;
    }
    if (key != 5000) return false;
    if (!up) return true;
    if (oem) {
      std::printf("RESET OEM SETTINGS\n");
      applscrResetDriverParameters();
    } else {
      std::printf("RESET to factory settings (user data)\n");
      dunmereClientObj().resetFactorySettings();
      applscrFactoryReset();
      op_ctrlDeleteStoredPools();
    }
    std::fflush(stdout);
    commandShowPreviousMask();
    return true;
  });
}

void homeAccept() {
  applscrState().demoWarningShown = false;
  commandHideShowObject(datastoreGetUint16(158) < 480 ? 3004 : 3008, 1);
  IsoProp::PulsaraServer_VLevents* server = pulsaraServerObjIfAny();
  const bool client = server != nullptr && server->hasClientCapability(applscrState().proprietaryClientAddress, 2) &&
                      server->getMaxBoomNozzles() != 0;
  commandHideShowObject(client ? 3013 : 3012, 1);
  commandHideShowObject(3010, 0);
  // The operator took note of the warning, but the alarms stay off as long as the hold lasts.
  commandHideShowObject(3011, alarmIsHeld() ? 1 : 0);
  commandChangeSoftKeyMask(1, kHome, 4002);
}

void engage(bool disengaged) {
  const bool colours = datastoreGetUint16(159) != 0;
  TApplscrState& s = applscrState();
  if (disengaged) {
    commandChangeNumericValue(27013, 5020);
    datastoreSetBool(43, 1);
    CDEBUG_LOG(0, "cDefault", "Pulsara system has been DISENGAGED");
    if (colours) {
      ObjectPool* pool = op_ctrlGetObjectPool();
      if (const isobaseObj* key = pool != nullptr ? isoobjGetObject(pool, 5006, kIsoAnyType) : nullptr)
        s.savedKeyColour = key->GetBackgroundColour();
      commandChangeBackgroundColour(5006, 8);
    }
    return;
  }
  if (colours) commandChangeBackgroundColour(5006, s.savedKeyColour);
  commandChangeNumericValue(27013, 5007);
  datastoreSetBool(43, 0);
  CDEBUG_LOG(0, "cDefault", "Pulsara system has been ENGAGED");
}

}  // namespace

TIsoCommand applscrVtRecordOf(const TApplscrResponse& r) {
  if (r.kind == kApplscrMaskHook) return isowsmenuMaskChangeRecord(static_cast<uint32_t>(r.phase));
  TIsoCommand m;
  m.functionCode = r.kind;
  switch (r.kind) {
    case kApplscrSoftKey:
    case kApplscrButton:
      m.keyActivation.objectId = r.objectId;
      m.keyActivation.activationCode = r.activationCode;
      m.keyActivation.parentObjectId = r.maskId;
      m.keyActivation.keyNumber = r.keyCode;
      break;
    case kApplscrNumericValue:
      m.vtChangeNumericValue.objectId = r.objectId;
      m.vtChangeNumericValue.value = r.value;
      break;
    default: break;
  }
  return m;
}

int32_t applscrLongPressDeadline() { return applscrState().longPressDeadline; }

bool responseHandler_Data_Mask_1001(TApplscrResponse& r) { return r.kind == kApplscrMaskHook; }

bool responseHandler_Data_Mask_1002(TApplscrResponse& r) {
  if (r.kind == kApplscrMaskHook) return true;
  if (!isKey(r)) return false;
  TApplscrState& s = applscrState();
  const int32_t now = rtkTimeMs();
  if (r.objectId == 5012) {
    if (r.activationCode == 1) {
      s.longPressDeadline = now + kLongPressMs;
    } else if (r.activationCode == 2) {
      if (s.longPressDeadline != 0 && rtkTimeMsDiff(now, s.longPressDeadline) > 0 && applscrState().debugLogPageEnabled)
        applscrActivateDebugLogMask();
    } else if (r.activationCode == 0) {
      if (s.longPressDeadline != 0 && rtkTimeMsDiff(now, s.longPressDeadline) < 0) show(kDisengaged);
      s.longPressDeadline = 0;
    }
    return true;
  }
  if (r.activationCode != 0) return true;
  s.longPressDeadline = 0;
  switch (r.objectId) {
    case 5000: homeAccept(); return true;
    case 5009: show(1015); return true;
    case 5014: isowsmenuOpen(13); return true;
    case 5026: show(1018); return true;
    case 5028: show(1005); return true;
    case 5008:
      // In place of Run while the work mode is limited: to the System Overview, on the first
      // error as from an alarm, where the operator sees what limits the work.
      applscrEnteredFromAlarm() = true;
      show(1005);
      return true;
    default: return false;
  }
}

bool responseHandler_Data_Mask_1003(TApplscrResponse& r) { return machineSetup(1003, r); }
bool responseHandler_Data_Mask_1020(TApplscrResponse& r) { return machineSetup(1020, r); }
bool responseHandler_Data_Mask_1022(TApplscrResponse& r) { return simpleScreen(r, noOwnKey); }
bool responseHandler_Data_Mask_1014(TApplscrResponse& r) { return simpleScreen(r, noOwnKey); }

bool responseHandler_Data_Mask_Help_About(TApplscrResponse& r) {
  if (isPhase(r, kApplscrPhaseEnter) || isPhase(r, kApplscrPhaseRefresh)) applscrAboutIpAddress(false);
  if (isPhase(r, kApplscrPhaseLeave)) CDEBUG_LOG(0, "cTIniFile", "Exit about ");
  return simpleScreen(r, noOwnKey);
}

bool responseHandler_Data_Mask_Help_Diagnostics_VT(TApplscrResponse& r) {
  if (isPhase(r, kApplscrPhaseEnter) || isPhase(r, kApplscrPhaseBackDone) || isPhase(r, kApplscrPhaseRefresh))
    dataupdtSingleDataSet(1);
  if (isPhase(r, kApplscrPhaseLeave)) CDEBUG_LOG(0, "cTIniFile", "Exit UT diag ");
  return simpleScreen(r, [](uint16_t key, bool up) {
    if (key == 5010) {
      if (up) op_ctrlDeleteStoredPools();
      return true;
    }
    if (key == 5011) {
      if (up) conmanwsIsobusMux::conmanwsSwitchToNextVt(0);
      return true;
    }
    return false;
  });
}

bool responseHandler_Data_Mask_1007(TApplscrResponse& r) { return factorySettings(r, false); }
bool responseHandler_Data_Mask_1025(TApplscrResponse& r) { return factorySettings(r, true); }

bool responseHandler_Data_Mask_1008(TApplscrResponse& r) {
  if (isKey(r)) {
    if (r.objectId == 5007) return commonKey(r, false);
    if (!released(r)) return true;
  }
  return isowsmenuHandleInput(applscrVtRecordOf(r));
}

bool responseHandler_Data_Mask_1009(TApplscrResponse& r) { return oemSettings(1009, r); }
bool responseHandler_Data_Mask_1010(TApplscrResponse& r) { return oemSettings(1010, r); }
bool responseHandler_Data_Mask_1011(TApplscrResponse& r) { return oemSettings(1011, r); }
bool responseHandler_Data_Mask_1012(TApplscrResponse& r) { return oemSettings(1012, r); }

bool responseHandler_Data_Mask_Disengaged(TApplscrResponse& r) {
  if (isPhase(r, kApplscrPhaseEnter)) engage(true);
  if (isPhase(r, kApplscrPhaseLeave)) engage(false);
  if (isPhase(r, kApplscrPhaseRefresh)) commandChangeNumericValue(17000, static_cast<uint32_t>(dsvctrlGetValue(0)));
  if (r.kind == kApplscrMaskHook) return true;
  if (!isKey(r)) return false;
  if (r.objectId != 5020) return !released(r);
  if (released(r)) show(kHome);
  return true;
}

bool responseHandler_Data_Mask_1017(TApplscrResponse& r) {
  if (isPhase(r, kApplscrPhaseEnter) || isPhase(r, kApplscrPhaseBackDone) || isPhase(r, kApplscrPhaseRefresh))
    dunmereClientObj().requestActualAngularRate(0);
  return simpleScreen(r, [](uint16_t key, bool up) {
    if (key != 5040) return false;
    if (up) dunmereClientObj().resetGyroscope();
    return true;
  });
}

bool responseHandler_Data_Mask_1026(TApplscrResponse& r) { return commDiagnostics(1026, r); }
bool responseHandler_Data_Mask_1027(TApplscrResponse& r) { return commDiagnostics(1027, r); }
bool responseHandler_Data_Mask_1028(TApplscrResponse& r) { return commDiagnostics(1028, r); }
bool responseHandler_Data_Mask_1029(TApplscrResponse& r) { return cameraDiagnostics(1029, r); }
bool responseHandler_Data_Mask_1030(TApplscrResponse& r) { return cameraDiagnostics(1030, r); }
bool responseHandler_Data_Mask_1031(TApplscrResponse& r) { return nozzlesPerSection(1031, r); }
bool responseHandler_Data_Mask_1032(TApplscrResponse& r) { return nozzlesPerSection(1032, r); }
bool responseHandler_Data_Mask_1033(TApplscrResponse& r) { return nozzlesPerSection(1033, r); }
bool responseHandler_Data_Mask_1034(TApplscrResponse& r) { return nozzlesPerSection(1034, r); }
bool responseHandler_Data_Mask_1035(TApplscrResponse& r) { return nozzlesPerSection(1035, r); }
bool responseHandler_Data_Mask_1036(TApplscrResponse& r) { return nozzlesPerSection(1036, r); }

void applscrShowDemoWarning() {
  // Home gives way to the warning, whose only key is Accept.
  for (uint16_t id : {3004, 3008, 3011, 3012, 3013}) commandHideShowObject(id, 0);
  commandHideShowObject(3010, 1);
  commandChangeSoftKeyMask(1, kHome, 4001);
  applscrState().demoWarningShown = true;
}

void applscrEndDemoWarning() {
  if (applscrState().demoWarningShown) homeAccept();
  commandHideShowObject(3011, 0);
}
