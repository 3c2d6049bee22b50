// Stand-in bodies of the application's calls into modules that are not built yet (applscrSeams.h):
// each does nothing, or gives the answer that keeps the program on its safe road, until its
// module defines it and the stand-in here is deleted.
#include "apps/corrimal/applscr/applscrSeams.h"

#include "apps/corrimal/applscr/applscrHooks.h"
#include "apps/corrimal/applscr/applscrState.h"
#include "implment/pulsara/src/dunmere/dunmereClientEvents.h"
#include "protocol/ISO11783/ecu/src/vtcmd/commands.h"
#include "sw_drv/RTkernel/linux/src/rtkernel.h"

// ---- pool finalisation and the pool hooks ----
// false: loading a stored version is not allowed, the VT always receives the whole pool.
bool applscrFinalizePool() { return false; }
void objpoolFinalizeRegisterLanguageHook() {}
void objpoolFinalizePrepareScaling() {}
void objpoolFinalizeUpdateWsDesignator() {}
void applscrDeletePoolObjects() {}
void applscrSaveGuiObjectIds() {}

// ---- the start completion ----
// Two steps while the screens' contents are not built: the first holds the start screen for five
// seconds and sends one reported command (the version text again), so that its transmission
// report brings the second; the second tells Ardmoor that the user interface is ready.
namespace {
bool g_initDone = false;
uint32_t g_initStep = 0;
}  // namespace

bool finalizeInit(bool reset, bool query) {
  if (reset) {
    g_initStep = 0;
    g_initDone = false;
  }
  if (g_initDone || query) return g_initDone;
  if (g_initStep == 0) {
    applscrState().startScreenDeadline = rtkTimeMs() + 5000;
    commandSetSendFlag();
    commandChangeStringValue(22083, applscrVersionText().c_str());
    g_initStep = 1;
    return false;
  }
  dunmereClientObj().setGuiReady(1);
  g_initDone = true;
  return true;
}

// ---- the application's objects made at finalisation: none exist yet ----
int32_t applscrSwDownloadQuestionAnswer(const TApplscrResponse&) { return -1; }
void applscrHideSwDownloadQuestion() {}
bool applscrShowSwDownloadQuestion(const char*, const char*) { return false; }
void applscrShowSwDownloadProgress(uint32_t, uint32_t, uint32_t) {}
void applscrHideSwDownloadProgress() {}
void applscrShowSwDownloadResult(const char*, const char*) {}
bool applscrHasDriverUploadPopup() { return false; }
void applscrShowDriverUploadProgress(uint32_t, uint32_t, uint32_t, bool) {}
void applscrNozzleStatusValueLine(double) {}
void applscrNozzleStatusProfile(const TValueProfile&) {}
void applscrNozzleStatusValueRange(double, double) {}
void applscrNozzleStatusTurnCompView(bool) {}
bool applscrNozzleStatusSectionSizes(const std::vector<uint16_t>&) { return false; }
bool applscrNozzleStatusSectionBits(const BitArray&) { return false; }
void applscrRefreshPoolObjects(bool) {}

// ---- alarms, error records and the diagnostic page ----
uint16_t applscrAlarmMaskOfSlot(uint8_t) { return 65535; }
void applscrAcknowledgeAlarmMask(uint16_t) {}
void checkAlarm(uint8_t) {}
void hSysAl(uint32_t) {}
void handleAlarmsVsWorkMode() {}
bool applscrLocalDebugEnabled() { return false; }
uint32_t applscrMissingSolenoidCount() { return 0; }
uint32_t applscrErrorCount() { return 0; }
void applscrStartupErrors(uint32_t) {}
void applscrShowDiagnosticPage() {}
void applscrPageBim(uint32_t, uint32_t, uint32_t, uint32_t) {}
void applscrPageStartTerminator(uint32_t, uint32_t, uint32_t, uint32_t) {}
void applscrPageEndTerminator(uint32_t, uint32_t, uint32_t, uint32_t) {}

// ---- the screens' response handlers: nothing is consumed yet ----
bool responseHandler_Data_Mask_1001(TApplscrResponse&) { return false; }
bool responseHandler_Data_Mask_1002(TApplscrResponse&) { return false; }
bool responseHandler_Data_Mask_1003(TApplscrResponse&) { return false; }
bool responseHandler_Data_Mask_Help_About(TApplscrResponse&) { return false; }
bool responseHandler_Data_Mask_System_Overview(TApplscrResponse&) { return false; }
bool responseHandler_Data_Mask_Help_Diagnostics_VT(TApplscrResponse&) { return false; }
bool responseHandler_Data_Mask_1007(TApplscrResponse&) { return false; }
bool responseHandler_Data_Mask_1008(TApplscrResponse&) { return false; }
bool responseHandler_Data_Mask_1009(TApplscrResponse&) { return false; }
bool responseHandler_Data_Mask_1010(TApplscrResponse&) { return false; }
bool responseHandler_Data_Mask_1011(TApplscrResponse&) { return false; }
bool responseHandler_Data_Mask_1012(TApplscrResponse&) { return false; }
bool responseHandler_Data_Mask_Disengaged(TApplscrResponse&) { return false; }
bool responseHandler_Data_Mask_1014(TApplscrResponse&) { return false; }
bool responseHandler_Data_Mask_1017(TApplscrResponse&) { return false; }
bool responseHandler_Data_Mask_1020(TApplscrResponse&) { return false; }
bool responseHandler_Data_Mask_1022(TApplscrResponse&) { return false; }
bool responseHandler_Data_Mask_1025(TApplscrResponse&) { return false; }
bool responseHandler_Data_Mask_1026(TApplscrResponse&) { return false; }
bool responseHandler_Data_Mask_1027(TApplscrResponse&) { return false; }
bool responseHandler_Data_Mask_1028(TApplscrResponse&) { return false; }
bool responseHandler_Data_Mask_1029(TApplscrResponse&) { return false; }
bool responseHandler_Data_Mask_1030(TApplscrResponse&) { return false; }
bool responseHandler_Data_Mask_1031(TApplscrResponse&) { return false; }
bool responseHandler_Data_Mask_1032(TApplscrResponse&) { return false; }
bool responseHandler_Data_Mask_1033(TApplscrResponse&) { return false; }
bool responseHandler_Data_Mask_1034(TApplscrResponse&) { return false; }
bool responseHandler_Data_Mask_1035(TApplscrResponse&) { return false; }
bool responseHandler_Data_Mask_1036(TApplscrResponse&) { return false; }
bool responseHandler_Data_Mask_Group2000(TApplscrResponse&) { return false; }
bool applscrDispatchToMaskObject(uint16_t, TApplscrResponse&) { return false; }

// ---- the working-set menu and the chart frames ----
void isowsResetChartFrameIds() {}
void isowsResetFrameIds() {}

// ---- nozzles, the run screen, the proprietary client ----
