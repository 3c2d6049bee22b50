// The application's calls into modules that are not built yet: each is a named function that the
// hooks, the event handler and the dispatcher call where those modules belong, and that does
// nothing here (applscrSeams.cpp holds the stand-in bodies and says what each will do).
//
// Whoever builds one of these modules defines the function in it and deletes its stand-in from
// applscrSeams.cpp; the callers stay as they are. Grouped by the work they belong to.
#pragma once

#include <cstdint>
#include <vector>

#include "apps/corrimal/applscr/applscrNozzleLists.h"
#include "apps/corrimal/applscr/applscrResponse.h"
#include "base/src/values/bitArray.h"
#include "base/src/values/valueProfile.h"

// ======================================================================================
// The pool for the connected VT, the screens, the alarms and the start completion.
// ======================================================================================

// ---- pool finalisation and the pool hooks ----
// The finalisation hook of event 87; its result allows loading a version the VT stored. Until
// the pool is finalised for the VT, false: the VT gets the whole pool every time.
bool applscrFinalizePool();
// Installs the language-pool hook of the pool control.
void objpoolFinalizeRegisterLanguageHook();
// The pool-created hook: pre-scales the fixed-size objects.
void objpoolFinalizePrepareScaling();
// Brings the working-set designator up to date with the engaged state.
void objpoolFinalizeUpdateWsDesignator();
// Deletes the data masks, the debug-log mask, the pop-ups and the nozzle-status widgets made at
// finalisation, and hides the diagnostic page (the VT lost a pool that was not made from stored data).
void applscrDeletePoolObjects();
// Saves the GUI object-id list ("ObjectIdList.ini").
void applscrSaveGuiObjectIds();

// ---- the start completion ----
// One step of the start completion (reset: from its first step; query: only report); true once
// its last step has run.
bool finalizeInit(bool reset, bool query);

// ---- the application's objects made at finalisation (each does nothing while it does not exist) ----
// The download question: -1 when it is not shown; otherwise 0 (no answer), 1 OK, 2 Cancel for
// the button message.
int32_t applscrSwDownloadQuestionAnswer(const TApplscrResponse& record);
void applscrHideSwDownloadQuestion();
// Puts the download question's title and text back, shows its Cancel button and the pop-up;
// false when the pop-up does not exist.
bool applscrShowSwDownloadQuestion(const char* title, const char* text);
// The download's progress pop-up: shows it with the kilobytes done, in total, and the bar in per mille.
void applscrShowSwDownloadProgress(uint32_t currentKb, uint32_t totalKb, uint32_t permille);
void applscrHideSwDownloadProgress();
// The download's end: title and text on the acceptance pop-up, its Cancel button hidden.
void applscrShowSwDownloadResult(const char* title, const char* text);
// The driver-update pop-up.
bool applscrHasDriverUploadPopup();
void applscrShowDriverUploadProgress(uint32_t current, uint32_t total, uint32_t permille, bool complete);
void applscrHideDriverUploadProgress();
// The "NozzleStatus" widget: its value line, and the actual PWM profile (only while it exists).
void applscrNozzleStatusValueLine(double value);
void applscrNozzleStatusProfile(const TValueProfile& profile);
// The value range (0.1 %) of the widget's value profile.
void applscrNozzleStatusValueRange(double minimum, double maximum);
// The turn-compensation view: the value profile hidden and the display widget on choice 0 (true),
// or the profile shown on choice 1 (false); each widget refreshed.
void applscrNozzleStatusTurnCompView(bool turnCompView);
// The same, with the boom picture shown (choice 1, the strip under the picture) only while it is
// true; otherwise the frame (choice 0), which draws each nozzle as it sprays.
void applscrNozzleStatusBoomView(bool turnCompView, bool boomPicture);
// The nozzle counts of the sections, and the sections switched on (first layer; the second all
// set); false when the widget does not exist.
bool applscrNozzleStatusSectionSizes(const std::vector<uint16_t>& sizes);
bool applscrNozzleStatusSectionBits(const BitArray& on);
// The 100 ms refresh of the debug-log mask, the pop-ups and (unless muted) the nozzle-status widgets.
void applscrRefreshPoolObjects(bool nozzleWidgetsMuted);

// ---- alarms, error records and the diagnostic page ----
// The alarm mask of an alarm slot; 65535 (the data mask) for none.
uint16_t applscrAlarmMaskOfSlot(uint8_t slot);
void applscrAcknowledgeAlarmMask(uint16_t maskId);
void checkAlarm(uint8_t slot);
// An alarm notification of the controller (reply 1145).
void hSysAl(uint32_t parameter);
// The work mode limited or released by the errors and the proprietary client that stand.
void handleAlarmsVsWorkMode();
// A debug rule of the local debug log is on.
bool applscrLocalDebugEnabled();
// Drivers the controller reports missing.
uint32_t applscrMissingSolenoidCount();
// Records in the controller's error list.
uint32_t applscrErrorCount();
// The start-up completion's error branch (n records): alarms raised, the page filled, the
// work-mode limits applied, the diagnostic soft keys set.
void applscrStartupErrors(uint32_t count);
void applscrShowDiagnosticPage();
// The page sends nothing until it is shown again (its pool is gone).
void applscrHideDiagnosticPage();
// The diagnostic page's boom-interface, start-terminator and end-terminator lines.
void applscrPageBim(uint32_t a, uint32_t b, uint32_t c, uint32_t d);
void applscrPageStartTerminator(uint32_t a, uint32_t b, uint32_t c, uint32_t d);
void applscrPageEndTerminator(uint32_t a, uint32_t b, uint32_t c, uint32_t d);

// ---- the screens' response handlers (true: consumed) ----
bool responseHandler_Data_Mask_1001(TApplscrResponse& r);
bool responseHandler_Data_Mask_1002(TApplscrResponse& r);
bool responseHandler_Data_Mask_1003(TApplscrResponse& r);
bool responseHandler_Data_Mask_Help_About(TApplscrResponse& r);
bool responseHandler_Data_Mask_System_Overview(TApplscrResponse& r);
bool responseHandler_Data_Mask_Help_Diagnostics_VT(TApplscrResponse& r);
bool responseHandler_Data_Mask_1007(TApplscrResponse& r);
bool responseHandler_Data_Mask_1008(TApplscrResponse& r);
bool responseHandler_Data_Mask_1009(TApplscrResponse& r);
bool responseHandler_Data_Mask_1010(TApplscrResponse& r);
bool responseHandler_Data_Mask_1011(TApplscrResponse& r);
bool responseHandler_Data_Mask_1012(TApplscrResponse& r);
bool responseHandler_Data_Mask_Disengaged(TApplscrResponse& r);
bool responseHandler_Data_Mask_1014(TApplscrResponse& r);
bool responseHandler_Data_Mask_1017(TApplscrResponse& r);
bool responseHandler_Data_Mask_1020(TApplscrResponse& r);
bool responseHandler_Data_Mask_1022(TApplscrResponse& r);
bool responseHandler_Data_Mask_1025(TApplscrResponse& r);
bool responseHandler_Data_Mask_1026(TApplscrResponse& r);
bool responseHandler_Data_Mask_1027(TApplscrResponse& r);
bool responseHandler_Data_Mask_1028(TApplscrResponse& r);
bool responseHandler_Data_Mask_1029(TApplscrResponse& r);
bool responseHandler_Data_Mask_1030(TApplscrResponse& r);
bool responseHandler_Data_Mask_1031(TApplscrResponse& r);
bool responseHandler_Data_Mask_1032(TApplscrResponse& r);
bool responseHandler_Data_Mask_1033(TApplscrResponse& r);
bool responseHandler_Data_Mask_1034(TApplscrResponse& r);
bool responseHandler_Data_Mask_1035(TApplscrResponse& r);
bool responseHandler_Data_Mask_1036(TApplscrResponse& r);
bool responseHandler_Data_Mask_Group2000(TApplscrResponse& r);
// A widget-built data mask registered under the id; false when there is none.
bool applscrDispatchToMaskObject(uint16_t maskId, TApplscrResponse& r);

// ---- the working-set menu and the chart frames (VT client) ----
void isowsmenuInit();            // the VT client's (isowsmenu.h)
void isowsResetChartFrameIds();  // the VT client's (isowsFrames.h)
void isowsResetFrameIds();

// ======================================================================================
// Nozzles, droplet classes, the run screen, limits, the proprietary client and set-up.
// ======================================================================================

// ---- screens ----
bool responseHandler_Data_Mask_1015(TApplscrResponse& r);  // the run screen
bool responseHandler_Data_Mask_1018(TApplscrResponse& r);  // Nozzle Favourites
bool responseHandler_Data_Mask_1019(TApplscrResponse& r);  // Nozzle Selection

// ---- the operation mode and the run screen ----
void applscrRequestOperationMode(uint32_t mode);
void UpdateOperationMode();
void updateDropletSizeSoftKeys(bool manual);
// A released droplet-class key of the run screen (class 0..4): only while the class is available
// for the nozzle, toggles it in the selection, refreshes the keys and the limits, item 41 := 0.
void applscrDropletClassKey(uint32_t dropletClass);
// Redraws the droplet-class bar (after a unit change).
void updateDropletClassBar();
void applscrDropletLimits();
void applscrUpdateTargetTipPressure();
void applscrUpdateActualPressure();
void applscrUpdateDutyProfileRange();
void applscrUpdateTurnCompKey();
void applscrSendVehicleSpeed();
void applscrSetSystemDate();
void applscrMuteFlowEvent(bool mute);

// ---- nozzles (the lists themselves: applscrNozzleLists.h) ----
void updateFavoriteSlot(int32_t slot, bool selectionOnly);
void updateActiveNozzle();
// The data-store item of a gain (0 P, 1 I, 2 D) of a gain preset (0..4); 59 for any other.
uint32_t applscrGainPresetItem(uint32_t preset, uint32_t gain);

// ---- screen contents ----
void applscrNozzleStatusSections();
void applscrNozzleStatusStates();
// The Nozzles per Section pages for the boom's section count (reset: laid out even when the count
// is the one laid out last, as on a new pool).
void applscrSectionPagesLayout(bool reset);
void applscrSectionPagesValues();
void applscrShowSwUpdateQuestion();
void applscrBoomInterfaceVersions();
void applscrEcuVersionText();
void applscrAboutTexts();
void applscrUnitsChanged();
void applscrOrientationLabel(int32_t orientation);
void applscrShowBimCount();
void applscrShowStartTerminators();
void applscrShowEndTerminators();
void applscrUpdateWsMenuEntry();

// ---- the proprietary client and the configuration file (events 109..125, 179..187) ----
void applscrExecutePropClientEvents(uint32_t event, uint32_t parameter);
