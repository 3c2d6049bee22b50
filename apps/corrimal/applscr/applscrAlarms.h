// The application's alarms: the slots it evaluates from the controller's values, the controller's
// alarm notifications turned into error records and slots, and the work-mode limits while errors stand.
#pragma once

#include <cstdint>

#include "protocol/ISO11783/UtWidget/diagnostics/diagnosticErrorData.h"

// The error records of the controller service in order of arrival, and the one shown.
DiagnosticErrorData& applscrErrorList();
DiagnosticErrorData::TErrorId& applscrCurrentError();
uint32_t applscrNewErrorCount();
void applscrResetNewErrorCount();
// The operator ignored an error of a missing solenoid (the diagnostic page's ignore key).
bool& applscrSolenoidErrorIgnored();

// Decides whether the controller must stay in a forced work mode, requests the mode and
// evaluates the slots that report the limit.
void handleAlarmsVsWorkMode();
// Sets the diagnostic page line of the record's kind and the soft key shown through 27108.
void applscrApplyErrorRecord(const DiagnosticErrorData::TErrorId& record, bool active, bool selected);

// The controller service is lost: its errors wait for the controller that comes back. A returning
// controller tells again, after its ready report, every alarm that still stands; the start after
// the return keeps the errors it told and lets the others go (applscrStartAlarmReset).
void applscrErrorsControllerLost();
// The controller's ready report (1 or 2): from here on, until the start takes the errors in, its
// alarm reports name errors that stand.
void applscrErrorsControllerReady();
// The start's reset of the alarms' acknowledgements (its last step, alarmResetAll). After a return
// of the controller service it first lets go the errors that the returning controller did not
// report again and clears the alarms no error holds any more. An error that the same controller
// process reported again keeps its alarm as it stood: raised, acknowledged or cleared by its
// acknowledgement, so that the operator does not hear again what was answered; the errors of
// another process are raised by the start as at a first start.
void applscrStartAlarmReset();

// The index (from 1) of a solenoid within its module, walking boom 0's modules 1, 2, 3 ...
int32_t applscrRelativeSolenoid(int32_t solenoidId);
uint8_t applscrModuleNetworkFlag(uint16_t moduleId);
uint8_t applscrSolenoidNetworkFlag(uint16_t solenoidId);
// No nozzles configured for boom 0, or more than it has drivers.
bool applscrBoomSetupFault();
// Slots 25 (boom set-up) and 26 (initialisation) from one look at the boom, wherever either is
// looked at: the nozzle count and the drivers reach the terminal in any order around the start
// screen's end, and both alarms say what the boom is now. While slot 25 is off (until the start
// screen is left, and while a boom set-up screen or the System Overview is shown) slot 26 keeps
// its verdict as well: a set-up edit on its way is no initialisation error.
void applscrCheckBoomSetup();

// The diagnostic page's lines as the forwarders last set them, by variant; the page reads them
// when it is built. Variants in the order of the forwarders below.
enum TApplscrPageLine : uint8_t {
  kPageStartTerminator,
  kPageEndTerminator,
  kPageMissingSolenoid,
  kPageModuleLine,
  kPageDriverLine,
  kPagePressureSensor,
  kPageIom,
  kPageBim,
  kPageDriverComm,
  kPageSolNotOpen,
  kPageCamera,
  kPageDriverSoftware,
  kPageLineCount
};
struct TApplscrPageLineState {
  bool set = false;
  uint32_t active = 0;
  uint32_t a = 0;  // the id, variant or flag the line takes first
  uint32_t b = 0;
  uint32_t c = 0;
};
const TApplscrPageLineState& applscrPageLine(TApplscrPageLine line);
// 0 the page's overview, 1 its module view.
uint32_t applscrPageMode();
void applscrPageSetMode(uint32_t mode);
// The page's module marks (error navigation) on or off, and a reset that clears every line.
bool applscrPageModuleMode();
void applscrPageSetModuleMode(bool on);
void applscrPageReset();

void applscrPageMissingSolenoid(uint32_t active, uint32_t solenoidId, uint32_t networkFlag);
void applscrPageModuleLine(uint32_t active, uint32_t moduleId, uint32_t variant, uint32_t networkFlag);
void applscrPageDriverLine(uint32_t active, uint32_t solenoidId, uint32_t variant, uint32_t networkFlag);
void applscrPagePressureSensor(uint32_t active);
void applscrPageIom(uint32_t active);
void applscrPageDriverComm(uint32_t active, uint32_t moduleId, uint32_t networkFlag);
void applscrPageSolNotOpen(uint32_t active, uint32_t solenoidId, uint32_t networkFlag);
void applscrPageCamera(uint32_t active);
void applscrPageDriverSoftware(uint32_t active, uint32_t moduleId, uint32_t networkFlag);

