// The application event handler: its frame, and the timer, alarm, VT, software-update, application
// and data-store events.
#include "apps/corrimal/applscr/applscrEvents.h"

#include <algorithm>
#include <cstdio>

#include "apps/corrimal/applscr/applscrAlarmOnVt.h"
#include "apps/corrimal/applscr/applscrAlarms.h"
#include "apps/corrimal/applscr/applscrController.h"
#include "apps/corrimal/applscr/applscrHooks.h"
#include "apps/corrimal/applscr/applscrInput.h"
#include "apps/corrimal/applscr/applscrOverviewValues.h"
#include "apps/corrimal/applscr/applscrSeams.h"
#include "apps/corrimal/applscr/applscrStartCompletion.h"
#include "apps/corrimal/applscr/applscrState.h"
#include "apps/corrimal/applscr/applscrVtMemory.h"
#include "apps/corrimal/objpoolFinalize/objpoolFinalize.h"
#include "apps/corrimal/process/corrimalAlarms.h"
#include "base/src/datastore/datastore.h"
#include "base/src/events/eventNames.h"
#include "base/src/serial/comselect.h"
#include "implment/pulsara/src/calculations/dropletCalculations.h"
#include "implment/pulsara/src/dunmere/dunmereClientEvents.h"
#include "protocol/ISO11783/Proprietary/src/pulsara/IsoPropPulsaraServerObject_VLevents.h"
#include "protocol/ISO11783/base/src/fileclient/swUpdateWatcher.h"
#include "protocol/ISO11783/ecu/src/op_ctrl/op_ctrl.h"
#include "protocol/ISO11783/ecu/src/vtcmd/commands.h"
#include "protocol/ISO11783/objpool/src/language/xlate.h"
#include "sw_drv/RTkernel/linux/src/rtkernel.h"

namespace {

// A language text, or the built-in English one while no language file names it.
const char* text(uint32_t slot, const char* english) {
  const uint8_t* t = xlateGetText(slot);
  return t != nullptr && t[0] != 0 ? reinterpret_cast<const char*>(t) : english;
}

const char* flag(bool on) { return on ? "1" : "0"; }

// ---- the screen stage ----

void startupCompletion() {
  TApplscrState& s = applscrState();
  const uint32_t errors = applscrErrorCount();
  s.mainScreenShown = true;
  if (datastoreGetUint16(34) == 0) datastoreSetUint16(34, 1);
  applscrRequestOperationMode(datastoreGetUint16(34));
  applscrShowDiagnosticPage();
  if (objpoolFinalizeMaskBelowDesign(datastoreGetUint16(158))) CorrimalAlarm::set(3);
  if (objpoolFinalizeKeysBelowDesign(datastoreGetUint16(161), datastoreGetUint16(162))) CorrimalAlarm::set(4);
  // Slot 25 is on before the boom is looked at: a set-up fault found now raises the alarms that the
  // same fault reported a moment later would.
  CorrimalAlarm::enable(25, true);
  applscrCheckBoomSetup();
  checkAlarm(17);
  // The counts of the boom as the controller reports them now: a report that came while the start
  // screen was up, after the start completion had shown them, is not lost.
  applscrShowBimCount();
  applscrShowStartTerminators();
  applscrShowEndTerminators();
  for (uint16_t row = kBoomRowInterfaces; row <= kBoomRowEndTerminators; ++row) applscrShowBoomRow(row);
  commandChangeActiveMask(1002);
  if (errors == 0) {
    comselectPrintf(0, "NO Alarms after init\n\r");
  } else {
    comselectPrintf(0, "Alarms after init\n\r");
    applscrStartupErrors(errors);
  }
  for (uint8_t slot : {12, 13, 14, 15, 30, 27, 28, 34}) CorrimalAlarm::enable(slot, true);
}

void tick100ms() {
  TApplscrState& s = applscrState();
  applscrStartCompletionTick();
  if (!s.mainScreenShown && s.startDone && rtkTimeMsDiff(rtkTimeMs(), s.startScreenDeadline) >= 0)
    startupCompletion();
  if (!s.flowMuteSet) applscrNozzleStatusStates();
  if (s.turnCompVisualEnabled)
    applscrNozzleStatusValueLine(static_cast<double>(dunmereClientObj().getActualPWMDutyCycle()));
  applscrRefreshPoolObjects(s.flowMuteSet);
}

void tick500ms() {
  applscrAlarmState();
  // A new pool shows the key of its stored defaults until the system's goes out.
  applscrAllSectionsKey();
  TApplscrResponse refresh = applscrResponseOfPhase(kApplscrPhaseRefresh);
  applscrResponseDispatcher(commandGetActiveMask(), refresh);
  op_ctrlUploadPendingSubpool();
}

void downloadProgress(uint32_t parameter) {
  std::printf("Process: EV_isobusFsUpdatePackageProgress %u\n", static_cast<unsigned>(parameter));
  uint32_t done = 0, total = 0;
  swUpdateWatcherObj().getProgress(done, total);
  const TApplscrDownloadProgress p = applscrDownloadProgress(done, total);
  applscrShowSwDownloadProgress(p.currentKb, p.totalKb, p.permille);
}

void downloadDone(uint32_t parameter) {
  std::printf("Process: EV_isobusFsUpdatePackageDone %u\n", static_cast<unsigned>(parameter));
  applscrHideSwDownloadProgress();
  if (parameter == 0)
    applscrShowSwDownloadResult(text(287, "Download Complete"),
                                text(288, "The download was successful.\r\nRestart the system to install."));
  else
    applscrShowSwDownloadResult(text(289, "Download Failed"),
                                text(290, "Restart the system then retry. If the the problem persists, please "
                                          "contact your dealer."));
}

// True when the screen stage took the event.
bool screenStage(uint32_t event, uint32_t parameter) {
  switch (event) {
    case EV_100MS_TIMEOUT: tick100ms(); return true;
    case EV_500MS_TIMEOUT: tick500ms(); return true;
    case EV_ALARM_DEACTIVATE:
      applscrAlarmOnVtHidden();
      comselectPrintf(0, "EV_ALARM_DEACTIVATE = %u\n\r", static_cast<unsigned>(parameter));
      return true;
    case EV_ALARM_ACTIVATE:
      applscrAlarmOnVtShown(static_cast<uint8_t>(parameter));
      comselectPrintf(0, "Alarm Activate=%u NoOf=%u\n\r", static_cast<unsigned>(parameter & 0xFFFF),
                      static_cast<unsigned>(CorrimalAlarm::countActive()));
      return true;
    case EV_IsoVtConnectedAndReady: comselectPrintf(0, "aEE VT connected and ready\r\n"); return true;
    case EV_ISOBUS_VT_LANGUAGE_CHANGED:
      comselectPrintfMask(0, 8, "EV_ISOBUS_VT_LANGUAGE_CHANGED\r\n");
      for (int32_t slot = 0; slot < 5; ++slot) updateFavoriteSlot(slot, false);
      applscrBoomInterfaceVersions();
      applscrEcuVersionText();
      applscrAboutTexts();
      updateActiveNozzle();
      return true;
    case EV_ISOBUS_VT_UNITS_CHANGED: applscrUnitsChanged(); return true;
    case EV_isobusFsUpdatePackageProgress: downloadProgress(parameter); return true;
    case EV_isobusFsUpdatePackageDone: downloadDone(parameter); return true;
    default: return false;
  }
}

// ---- data-store changes ----

void allSectionsOff() {
  TApplscrState& s = applscrState();
  const bool off = datastoreGetBool(121) != 0;
  // The key follows what the VT's pool shows, not the last change: a pool loaded again after the
  // change shows its stored key.
  applscrAllSectionsKey();
  if (off != s.lastAllSectionsOff) {
    for (uint8_t slot : {18, 19, 20, 21, 22, 23, 24, 29}) CorrimalAlarm::enable(slot, !off);
    if (!s.sprayingStarted && !off) {
      std::printf(" SPRAYING FIRST TIME\n");
      s.sprayingStarted = true;
      if (applscrMissingSolenoidCount() != 0) CorrimalAlarm::set(11);
      if (datastoreGetBool(141) != 0) {
        CorrimalAlarm::set(33);
        datastoreSetBool(142, 1);
        applscrRequestOperationMode(1);
      } else {
        datastoreSetBool(142, 0);
      }
    }
  }
  s.lastAllSectionsOff = off;
}

void sendGain(uint32_t gain, uint32_t value) {
  Dunmere::DunmereClient_VLevents& d = dunmereClientObj();
  if (gain == 0) d.setProportionalGain(value);
  else if (gain == 1) d.setIntegralGain(value);
  else d.setDerivativeGain(value);
}

void gainChanged(uint32_t gain) {
  const uint32_t inUse = static_cast<uint32_t>(datastoreGetAsInt(74 + gain));
  const uint32_t setup = datastoreGetUint16(126);
  const uint32_t item = applscrGainPresetItem(setup, gain);
  if (item != 0) datastoreSetFromInt(item, static_cast<int32_t>(inUse));
  if (setup == datastoreGetUint16(45)) sendGain(gain, inUse);
}

void regulationBaseChanged() {
  TApplscrState& s = applscrState();
  const uint16_t base = datastoreGetUint16(99);
  std::printf("EV_RegulationBaseChanged: %u\n", static_cast<unsigned>(base));
  IsoProp::PulsaraServer_VLevents* server = pulsaraServerObjIfAny();
  const bool connected = server != nullptr && server->isClientConnected(s.proprietaryClientAddress);
  datastoreSetUint16(34, datastoreGetUint16(connected ? (base == 0 ? 81 : 82) : 80));
  applscrRequestOperationMode(datastoreGetUint16(34));
  if (s.screensReady) {
    UpdateOperationMode();
    applscrUpdateWsMenuEntry();
  }
}

void disengagedChanged() {
  TApplscrState& s = applscrState();
  const bool d = datastoreGetBool(43) != 0;
  std::printf("EV_PulsaraDisengagedChanged: %s prev=%s\n", flag(d), flag(s.lastDisengaged));
  if (!s.screensReady || d == s.lastDisengaged) return;
  if (d) applscrRequestOperationMode(datastoreGetBool(56) != 0 ? 4 : 5);
  else applscrRequestOperationMode(datastoreGetUint16(34));
  UpdateOperationMode();
  objpoolFinalizeUpdateWsDesignator();
  s.lastDisengaged = d;
}

void turnCompVisualChanged() {
  TApplscrState& s = applscrState();
  const bool v = datastoreGetBool(40) != 0;
  std::printf("EV_TurnCompVisualEnableChanged: %s -> %s\n", flag(s.turnCompVisualEnabled), flag(v));
  if (!s.screensReady || v == s.turnCompVisualEnabled) return;
  s.turnCompVisualEnabled = v;
  commandChangeNumericValue(21022, v ? 1 : 0);
  applscrUpdateDutyProfileRange();
  UpdateOperationMode();
}

void ecsModelChanged() {
  const uint16_t model = datastoreGetUint16(84);
  const bool ok = Pulsara::setTipPressureMethod(model);
  std::printf("EV_EcsModelChanged: %u ok=%s\n", static_cast<unsigned>(model), flag(ok));
  if (!ok) return;
  applscrState().nozzleSelectionRefresh = true;
  commandChangeNumericValue(21039, model);
  applscrNozzleLists(11, true);
}

void partnerSupportChanged(const char* name, uint32_t item) {
  std::printf("%s to %s\n", name, flag(datastoreGetBool(item) != 0));
}

void mainSwitch(uint32_t event, uint32_t parameter) {
  TApplscrState& s = applscrState();
  switch (event) {
    case EV_GetIsobusTime: applscrSetSystemDate(); break;
    case EV_isobusFsUpdatePackageFound:
      s.pendingSwPackage = static_cast<int32_t>(parameter);
      applscrShowSwUpdateQuestion();
      break;
    case EV_AllSectionsOffChanged: allSectionsOff(); break;
    case EV_GainPresetSetupChanged:
      if (s.screensReady) {
        const uint32_t preset = datastoreGetUint16(126);
        for (uint32_t g = 0; g < 3; ++g) {
          const uint32_t item = applscrGainPresetItem(preset, g);
          if (item != 0)
            commandChangeNumericValue(static_cast<uint16_t>(21370 + g), static_cast<uint32_t>(datastoreGetAsInt(item)));
        }
      }
      break;
    case EV_ProportionalGainChanged: gainChanged(0); break;
    case EV_IntegralGainChanged: gainChanged(1); break;
    case EV_DerivativeGainChanged: gainChanged(2); break;
    case EV_TurnCompensationEnabledChanged:
      std::printf("EV_TurnCompensationEnabledChanged: %s\n", flag(datastoreGetBool(38) != 0));
      if (s.screensReady) applscrUpdateTurnCompKey();
      break;
    case EV_TurnCompVisualEnableChanged: turnCompVisualChanged(); break;
    case EV_RegulationBaseChanged: regulationBaseChanged(); break;
    case EV_PulsaraDisengagedChanged: disengagedChanged(); break;
    case EV_GainPresetActiveChanged:
      if (s.screensReady) {
        const uint32_t preset = datastoreGetUint16(45);
        for (uint32_t g = 0; g < 3; ++g) {
          const uint32_t item = applscrGainPresetItem(preset, g);
          if (item != 0) sendGain(g, static_cast<uint32_t>(datastoreGetAsInt(item)));
        }
      }
      break;
    case EV_SpotSprayingQuillonSupportChanged: partnerSupportChanged("EV_SpotSprayingQuillonSupportChanged", 78); break;
    case EV_SpotSprayingMarrowbySupportChanged:
      partnerSupportChanged("EV_SpotSprayingMarrowbySupportChanged", 79);
      break;
    case EV_SpotSprayingTesselSupportChanged: partnerSupportChanged("EV_SpotSprayingTesselSupportChanged", 83); break;
    case EV_SpotSprayingFieldhawSupportChanged:
      partnerSupportChanged("EV_SpotSprayingFieldhawSupportChanged", 86);
      break;
    case EV_SpotSprayingPrandellSupportChanged:
      partnerSupportChanged("EV_SpotSprayingPrandellSupportChanged", 87);
      break;
    case EV_SpotSprayingNorcombeSupportChanged:
      partnerSupportChanged("EV_SpotSprayingNorcombeSupportChanged", 88);
      break;
    case EV_EcsModelChanged: ecsModelChanged(); break;
    default:
      if ((event >= EV_isobusPropPulsaraClientConnected && event <= EV_isobusPropPulsaraClientBackgroundSpray) ||
          (event >= EV_pulsaraConfigfileAlarmDemoMode && event <= EV_pulsaraConfigfileEnableDebugLog))
        applscrExecutePropClientEvents(event, parameter);
      else
        applscrControllerEvents(event, parameter);
      break;
  }
}

}  // namespace

TApplscrDownloadProgress applscrDownloadProgress(uint32_t doneBytes, uint32_t totalBytes) {
  TApplscrDownloadProgress p;
  p.currentKb = doneBytes / 1024;
  p.totalKb = totalBytes / 1024;
  // In 64 bits: done x 1000 overflows 32 bits from 4.3 MB on.
  if (totalBytes != 0)
    p.permille = static_cast<uint32_t>(std::min<uint64_t>(1000, static_cast<uint64_t>(doneBytes) * 1000 / totalBytes));
  return p;
}

uint8_t applscrStartupAlarmOfKind(uint32_t kind) {
  switch (kind) {
    case 3: return 7;
    case 4: return 8;
    case 5: return 9;
    case 6: return 10;
    case 7: return 11;
    case 8: return 26;
    case 9: return 13;
    case 10: return 14;
    case 11: return 15;
    case 19: return 29;
    case 20: return 34;
    case 21: return 35;
    default: return 0;
  }
}

void applscrExecuteEvents(uint32_t event, uint32_t parameter) {
  if (event >= EV_AllSectionsOffChanged && event <= EV_duGotDriverUploadProgress) {
    mainSwitch(event, parameter);
    // Events 84, 91..108 lie in the main range too: 91, 94, 107 and 108 belong to the screen stage.
    if (event != EV_ISOBUS_VT_LANGUAGE_CHANGED && event != EV_ISOBUS_VT_UNITS_CHANGED &&
        event != EV_isobusFsUpdatePackageProgress && event != EV_isobusFsUpdatePackageDone)
      return;
  }
  if (applscrState().screensReady) screenStage(event, parameter);
}
