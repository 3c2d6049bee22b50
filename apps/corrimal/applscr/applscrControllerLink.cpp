// The screens while the controller service is away and once it is back.
#include "apps/corrimal/applscr/applscrControllerLink.h"

#include "apps/corrimal/applscr/applscrAlarms.h"
#include "apps/corrimal/applscr/applscrSeams.h"
#include "apps/corrimal/applscr/applscrState.h"
#include "base/src/serial/comselect.h"
#include "protocol/ISO11783/ecu/src/vtcmd/commands.h"

namespace {

// Output String attribute: the String Variable it shows.
constexpr uint8_t kAttrVariableReference = 6;

}  // namespace

bool applscrControllerAway() { return applscrState().controllerAway; }

void applscrControllerLost() {
  TApplscrState& s = applscrState();
  if (s.controllerAway) return;
  s.controllerAway = true;
  // The start waits for the next controller's ready report, whatever stage it had reached.
  s.finalizePending = true;
  s.startDone = false;
  s.mainScreenShown = false;
  // No upload runs without the controller: its driver-update pop-up (on the start screen) goes
  // before that screen comes up, and the flows are no longer held for it.
  s.uploadingBooms.clear();
  applscrHideDriverUploadProgress();
  if (s.flowMuteSet) applscrMuteFlowEvent(false);
  // Its errors stand until the controller that comes back has said which still do.
  applscrErrorsControllerLost();
  applscrControllerScreenInit();
}

void applscrControllerScreenInit() {
  TApplscrState& s = applscrState();
  if (!s.controllerAway || !s.screensReady) return;
  // The line shows the away text of the VT's language; 22016 keeps what the start wrote into it.
  commandChangeAttribute(kApplscrStartLine, kAttrVariableReference, static_cast<uint32_t>(kApplscrAwayText));
  commandChangeActiveMask(kApplscrStartMask);
  comselectPrintf(0, "applscrControllerScreenInit: the start screen waits for the controller\n\r");
}

void applscrControllerBack() {
  TApplscrState& s = applscrState();
  if (!s.controllerAway) return;
  s.controllerAway = false;
  if (s.screensReady)
    commandChangeAttribute(kApplscrStartLine, kAttrVariableReference, static_cast<uint32_t>(kApplscrStartText));
}
