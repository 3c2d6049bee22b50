// The application's process-wide state that the hooks, the event handler and the screens share:
// where the start sequence stands, what the controller last reported, and the flags of the
// configuration file and the ISOBUS client. Main thread only, without locks.
#pragma once

#include <cstdint>

struct TApplscrState {
  // ---- the start sequence ----
  bool screensReady = false;     // the VT shows the uploaded pool and the screens were set up
  bool finalizePending = false;  // the start completion waits for Ardmoor's ready report
  bool startDone = false;        // the start completion has finished
  bool mainScreenShown = false;  // the start screen has been left for the main screens
  int32_t startScreenDeadline = 0;  // rtkTimeMs before which the start screen stays
  bool alarmLogged = false;
  bool turnCompVisualEnabled = true;  // item 40 as last acted upon
  int32_t pendingSwPackage = -1;      // a software package waiting for the operator, -1 none
  int32_t selectedFavoriteIndex = -1;
  bool debugActive = false;  // a log of the controller or the local debug log is on
  bool demoWarningShown = false;  // Home shows that every alarm is held

  // ---- the event handler ----
  bool lastAllSectionsOff = true;
  bool sprayingStarted = false;
  bool lastDisengaged = false;
  bool flowMuteSet = false;  // a driver upload was reported: flows and nozzle states stay as they are
  bool nozzleSelectionRefresh = false;

  // ---- what the controller last reported ----
  uint32_t controllerOperationMode = 0;
  bool controllerTurnCompActive = false;
  bool controllerBackgroundSpray = false;

  // ---- the proprietary client and the configuration file (set by their events) ----
  uint16_t proprietaryClientAddress = 0xFFFE;
  bool onlyUsePid = false;
  bool debugLogPageEnabled = false;
  bool boomConfigRejected = false;
};

TApplscrState& applscrState();
// Back to the start values (tests).
void applscrResetState();
