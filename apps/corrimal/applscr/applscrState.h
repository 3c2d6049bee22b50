// The application's process-wide state, one owner for all of it: where the start sequence stands,
// what the controller last reported, the flags of the configuration file and the ISOBUS client,
// and the state each module of the screens keeps. Main thread only, without locks.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "apps/corrimal/applscr/applscrAlarms.h"
#include "apps/corrimal/applscr/applscrFinalizePool.h"
#include "apps/corrimal/applscr/applscrNozzleLists.h"
#include "apps/corrimal/applscr/applscrNozzleScreens.h"
#include "apps/corrimal/applscr/applscrSharedSoftkeys.h"
#include "apps/corrimal/dataupdt/dataupdt.h"
#include "base/src/values/bitArray.h"
#include "platform/linux/base/src/files/persistentObject.h"
#include "protocol/ISO11783/UtWidget/diagnostics/diagnosticErrorData.h"
#include "protocol/ISO11783/UtWidget/diagnostics/page/DiagnosticPageUpdate.h"

// The start completion's step machine.
struct TApplscrStartState {
  uint16_t mode = 0;
  bool initDone = false;
  bool stepRan = false;    // a step ran and waits for its report
  int32_t stepTime = 0;    // rtkTimeMs of that step
  bool flagLeft = false;   // no accepted command carried the step's report flag
};

// The System Overview's page, driver and the mark last drawn on a module page.
struct TApplscrOverviewState {
  static constexpr uint16_t kNoPage = 60001;
  static constexpr uint16_t kNoDriver = 60002;
  uint16_t page = 0;
  uint16_t driver = 1;
  uint16_t previousPage = kNoPage;
  uint16_t previousDriver = kNoDriver;
  bool previousModuleChanged = true;
  DiagnosticErrorData::TErrorId previousRecord;
};

// What the screen refreshers last laid out or sent.
struct TApplscrRefreshState {
  uint32_t lastSectionCount = 0;
  std::string lastIp;
  BitArray locations;
};

// The controller's errors, the latched slots and the diagnostic page's lines.
struct TApplscrAlarmState {
  static constexpr uint8_t kFirstLatchedSlot = 18;
  static constexpr uint8_t kLastLatchedSlot = 24;
  DiagnosticErrorData errors;
  DiagnosticErrorData::TErrorId current;
  uint32_t newErrors = 0;
  uint16_t missingSolenoids = 0;
  bool solenoidIgnored = false;
  std::array<bool, kLastLatchedSlot - kFirstLatchedSlot + 1> latch{};
  std::array<TApplscrPageLineState, kPageLineCount> lines{};
  uint32_t pageMode = 0;
  bool pageModuleMode = false;
  bool pageVisible = false;
  std::set<uint32_t> loggedKinds;  // kinds outside the table, each logged once
  // Over a loss of the controller service: the errors wait for the controller that comes back,
  // whose standing alarms name again those that still stand (reported); the start after the
  // return keeps only those, and those that the same controller process had told before the loss
  // (kept) raise no alarm anew.
  bool renewing = false;
  bool readySinceLoss = false;  // the returning controller's standing alarms follow its ready report
  uint32_t lostProcess = 0;  // the lost controller's process id (0: not known)
  std::vector<DiagnosticErrorData::TErrorId> atLoss;
  std::vector<DiagnosticErrorData::TErrorId> reported;
  std::vector<DiagnosticErrorData::TErrorId> kept;
};

// The target pressure's filter.
struct TApplscrPressureFilter {
  float filtered = 0.0f;  // bar
  float held = 0.0f;      // bar
  int32_t last = 0;       // rtkTimeMs of the last accepted sample
};

struct TApplscrState {
  TApplscrState() = default;
  TApplscrState(const TApplscrState&) = delete;
  TApplscrState& operator=(const TApplscrState&) = delete;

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
  bool controllerAway = false;    // the connection to the controller service is lost

  // ---- the event handler ----
  // Item 121 and item 43 as last acted upon, and whether a section has sprayed since the start:
  // the process's, so that an unchanged value does not act twice whatever pool the VT holds.
  bool lastAllSectionsOff = true;
  bool sprayingStarted = false;
  bool lastDisengaged = false;
  // What Home's all-sections key (27131) shows on the VT's pool; 0: not known (a new pool, a
  // start completion, a refused command).
  uint32_t allSectionsKeyOnVt = 0;
  bool flowMuteSet = false;  // a driver upload runs: flows and nozzle states stay as they are
  // The booms on which the controller reports an upload of one file or more under way.
  std::set<uint8_t> uploadingBooms;
  bool nozzleSelectionRefresh = false;

  // ---- what the controller last reported ----
  uint32_t controllerOperationMode = 0;
  bool controllerTurnCompActive = false;
  bool controllerBackgroundSpray = false;
  uint8_t clientStatusByte = 0;       // the status byte last handed to the nozzle server
  uint8_t lastActiveSpeedSource = 9;  // 9: none

  // ---- the proprietary client and the configuration file (set by their events) ----
  uint16_t proprietaryClientAddress = 0xFFFE;
  bool onlyUsePid = false;
  bool debugLogPageEnabled = false;
  bool boomConfigRejected = false;  // its boom configuration had too many sections

  // ---- the modules' own state ----
  TApplscrStartState start;
  TApplscrOverviewState overview;
  bool enteredFromAlarm = false;  // the System Overview was opened from an alarm mask
  TApplscrRefreshState refresh;
  TApplscrAlarmState alarms;
  DiagnosticPageUpdate diagnosticPage;  // values from the process-wide Dunmere client
  int32_t longPressDeadline = 0;  // the Disengage key's long press (rtkTimeMs; 0: none pending)
  uint32_t savedKeyColour = 1;    // the blank key's colour while the Disengaged screen recolours it
  TNozzleSelectionState nozzleSelection;
  std::vector<TNozzleListRow> currentNozzleList;
  std::array<uint16_t, kNozzleListItems> nozzleListOnVt{};  // 0: not known
  TApplscrPressureFilter pressure;
  uint32_t dropletKeyBits = 0;  // the droplet-class keys that have a class of the nozzle
  // The persistent favourites and active nozzle, read from their files on first use.
  std::unique_ptr<PersistentString> favoriteNozzles;
  std::unique_ptr<PersistentString> selectedNozzle;
  std::vector<std::vector<TNozzleListRow>> nozzleLists;  // built from the catalogue on first use
  TDataupdtState dataupdt;
  // The objects added to the current pool and its shared soft keys (made with each pool; the
  // keys go first, as they were made after the objects).
  TApplscrPoolObjectsHolder poolObjects;
  TApplscrSharedKeysHolder sharedKeys;

  // ---- what was logged once ----
  std::set<std::string> unknownActiveNozzles;
  std::string unknownNozzleReported;
  std::set<uint8_t> unknownAlarmSlots;
  uint32_t ignoredClientReported = 0xFFFFFFFFu;
};

TApplscrState& applscrState();
// Everything back to the start values: a new owner (tests; the program keeps its one).
void applscrResetState();
