// The run screen: its keys and buttons, the operation-mode request with its step order, and the
// screen's soft keys, pictures and containers for the mode the controller reports.
#include "apps/corrimal/applscr/applscrRunScreen.h"

#include <cstdio>

#include "apps/corrimal/applscr/applscrOverviewValues.h"
#include "apps/corrimal/applscr/applscrPressure.h"
#include "apps/corrimal/applscr/applscrRefresh.h"
#include "apps/corrimal/applscr/applscrSeams.h"
#include "apps/corrimal/applscr/applscrState.h"
#include "apps/corrimal/process/corrimalAlarms.h"
#include "base/src/datastore/datastore.h"
#include "implment/pulsara/src/dunmere/dunmereClientEvents.h"
#include "protocol/ISO11783/Proprietary/src/pulsara/IsoPropPulsaraServerObject_VLevents.h"
#include "protocol/ISO11783/ecu/src/vtcmd/commands.h"

namespace {

constexpr uint16_t kRunScreen = 1015;
constexpr uint16_t kHome = 1002;
constexpr uint16_t kFavourites = 1018;
constexpr uint32_t kNextMode = 100;
constexpr uint32_t kAutomatic = 0xFFFFFFFFu;  // a step-order entry: the automatic choice

enum TKeyGroup { kDutyCycle, kPressureShort, kPressure };

bool clientConnected() {
  IsoProp::PulsaraServer_VLevents* server = pulsaraServerObjIfAny();
  return server != nullptr && server->isClientConnected(applscrState().proprietaryClientAddress);
}

// The client holds one of its value locks (0 operation mode, 1 turn compensation).
bool clientLock(uint32_t bit) {
  IsoProp::PulsaraServer_VLevents* server = pulsaraServerObjIfAny();
  if (server == nullptr) return false;
  return bit == 0 ? server->getClientStatusBit0() : server->getClientStatusBit1();
}

TKeyGroup groupOf(uint32_t mode) {
  if (mode == 2 || mode == 9) return kPressureShort;
  if (mode == 3 || (mode >= 6 && mode <= 8) || mode == 10 || mode == 11) return kPressure;
  return kDutyCycle;
}

uint16_t maskOf(TKeyGroup g, bool touch, uint32_t softKeys) {
  if (softKeys == 12) return g == kDutyCycle ? 4030 : 4034;
  // On a touch screen the mode and favourites keys are blank: the rest fits on one key page.
  if (g == kDutyCycle) return touch ? 4044 : 4010;
  if (g == kPressureShort || touch) return 4018;
  return softKeys == 10 ? 4042 : 4019;
}

bool released(const TApplscrResponse& r) { return r.activationCode == 0; }

void toggleTurnCompensation(bool on) {
  if (clientLock(1)) return;
  dunmereClientObj().setTurnCompensationActive(on);
  datastoreSetBool(85, on ? 0 : 1);
}

// A released soft key of the run screen; false for keys the screen does not know.
bool softKey(const TApplscrResponse& r) {
  switch (r.objectId) {
    case 5007: commandChangeActiveMask(kHome); return true;
    case 5015: commandShowPreviousMask(); return true;
    case 5026: commandChangeActiveMask(kFavourites); return true;
    case 5050:
      if (datastoreGetBool(142) == 0) applscrRequestOperationMode(kNextMode);
      return true;
    case 5053: toggleTurnCompensation(true); return true;
    case 5054: toggleTurnCompensation(false); return true;
    case 5055: applscrStepTargetDutyCycle(true, false); return true;
    case 5056: applscrStepTargetDutyCycle(false, false); return true;
    case 5065: applscrStepTargetDutyCycle(true, true); return true;
    case 5066: applscrStepTargetPressure(false); return true;
    case 5067: applscrStepTargetPressure(true); return true;
    case 5068:
      applscrDropletLimits();
      datastoreSetUint16(41, 0);
      return true;
    case 5070: commandChangeSoftKeyMask(1, kRunScreen, 4042); return true;
    case 5071: commandChangeSoftKeyMask(1, kRunScreen, 4043); return true;
    default: break;
  }
  if (r.objectId >= 5080 && r.objectId <= 5084) {
    applscrDropletClassKey(static_cast<uint32_t>(r.objectId - 5080));
    return true;
  }
  return false;
}

}  // namespace

bool applscrBoomPictureTrue(bool turnCompView, const BitArray& spraying, const BitArray& working) {
  if (turnCompView || spraying.size() == 0) return false;
  for (uint32_t i = 0; i < spraying.size(); ++i)
    if (!spraying.get(i) || !working.get(i)) return false;
  return true;
}

void applscrShowRunBoom(bool force) {
  const TApplscrState& s = applscrState();
  const bool turnCompView = s.controllerTurnCompActive && s.turnCompVisualEnabled;
  const bool picture = applscrBoomPictureTrue(turnCompView, applscrNozzleLocationBits(), applscrWorkingLocations());
  static int shown = -1;  // the view last sent: picture (1) or not, in the turn-compensation view (2) or not
  const int now = (turnCompView ? 2 : 0) + (picture ? 1 : 0);
  if (!force && now == shown) return;
  shown = now;
  applscrNozzleStatusBoomView(turnCompView, picture);
  commandHideShowObject(3049, picture ? 1 : 0);
}

uint32_t applscrAutoOperationMode() {
  if (datastoreGetUint16(99) != 0) return 6;
  if (!clientConnected()) return 10;
  IsoProp::PulsaraServer_VLevents* server = pulsaraServerObjIfAny();
  if (server != nullptr && (server->hasCapability(4) || server->hasCapability(512))) return 8;
  return 10;
}

uint32_t applscrOperationModeRequestOf(uint32_t m) {
  if (m != kNextMode) return m;
  uint32_t next = 0;
  switch (applscrState().controllerOperationMode) {
    case 0: case 4: case 5: case 9: case 100: return 0;
    case 1: next = kAutomatic; break;
    case 2: next = 3; break;
    case 3: next = 10; break;
    case 6: case 7: case 10: case 11: next = 1; break;
    case 8: next = applscrState().onlyUsePid ? 10 : 1; break;
    default: next = kNextMode; break;
  }
  return next == kAutomatic ? applscrAutoOperationMode() : next;
}

void applscrRequestOperationMode(uint32_t mode) {
  const uint32_t m = applscrOperationModeRequestOf(mode);
  if (m == 0 && mode == kNextMode) return;
  if (clientLock(0)) return;
  dunmereClientObj().setOperationMode(static_cast<uint8_t>(m > 255 ? 255 : m));
}

TApplscrModeView applscrModeViewOf(uint32_t mode, bool touch, uint32_t softKeys, bool onlyUsePid) {
  TApplscrModeView v;
  const bool known = mode >= 1 && mode <= 11;
  const TKeyGroup g = known ? groupOf(mode) : kDutyCycle;
  v.softKeyMask = maskOf(g, touch, softKeys);
  if (!known || mode == 1 || mode == 4 || mode == 5) v.modeKeyPicture = 20023;
  else if (mode == 2 && onlyUsePid) v.modeKeyPicture = 20024;
  else v.modeKeyPicture = 20022;
  const bool duty = !known || mode == 1 || mode == 4 || mode == 5;
  if (duty) v.modePicture = touch ? 20174 : 20062;
  else if ((mode == 10 || mode == 11) && onlyUsePid) v.modePicture = touch ? 20173 : 20064;
  else v.modePicture = touch ? 20172 : 20063;
  v.show3052 = mode == 2 || mode == 9;
  v.show3069 = mode == 3 || mode == 6 || mode == 8 || mode == 10;
  return v;
}

void UpdateOperationMode() {
  TApplscrState& s = applscrState();
  const uint32_t mode = datastoreGetUint16(34);
  const bool touch = datastoreGetBool(163) != 0;
  const uint32_t softKeys = datastoreGetUint16(160);
  applscrShowRunBoom(true);
  for (uint16_t id : {3054, 3055, 3051}) commandHideShowObject(id, 1);
  const TApplscrModeView v = applscrModeViewOf(mode, touch, softKeys, s.onlyUsePid);
  commandHideShowObject(3052, v.show3052 ? 1 : 0);
  commandHideShowObject(3069, v.show3069 ? 1 : 0);
  commandChangeNumericValue(27116, v.modeKeyPicture);
  if (mode < 1 || mode > 11) std::printf("UpdateOperationMode default - mode = %u\n", static_cast<unsigned>(mode));
  commandChangeNumericValue(27160, v.modePicture);
  applscrUpdateTurnCompKey();
  commandChangeSoftKeyMask(1, kRunScreen, v.softKeyMask);
}

bool responseHandler_Data_Mask_1015(TApplscrResponse& r) {
  if (r.kind == kApplscrMaskHook) {
    if (r.phase == kApplscrPhaseEnter) {
      if (datastoreGetBool(141) != 0) {
        CorrimalAlarm::set(33);
        datastoreSetBool(142, 1);
        applscrRequestOperationMode(1);
      } else {
        datastoreSetBool(142, 0);
      }
    } else if (r.phase == kApplscrPhaseLeave) {
      datastoreSetBool(142, 0);
    }
    return true;
  }
  if (r.kind == kApplscrButton) {
    if (r.activationCode != 1) return true;
    if (r.objectId == 6002) commandChangeActiveMask(kFavourites);
    else if (r.objectId == 6003 && datastoreGetBool(142) == 0) applscrRequestOperationMode(kNextMode);
    else return false;
    return true;
  }
  if (r.kind != kApplscrSoftKey) return false;
  // The duty-cycle steps repeat while the key is held.
  if ((r.objectId == 5055 || r.objectId == 5056) && r.activationCode == 2) return softKey(r);
  if (!released(r)) return true;
  return softKey(r);
}
