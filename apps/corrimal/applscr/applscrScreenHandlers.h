// The screens' response handlers: what each screen's keys and buttons do, and what a screen does
// when it is entered, left, returned to or refreshed (declared with the dispatcher's other calls
// in applscrSeams.h); here the state they keep and the neighbours' calls they make.
#pragma once

#include <cstdint>

#include "protocol/ISO11783/base/src/vt/isoCommand.h"

struct TApplscrResponse;

// The Disengage key's long-press deadline (rtkTimeMs; 0: no press pending).
int32_t applscrLongPressDeadline();
// Home shows the warning that every alarm is held (demo mode) in place of its contents, with only
// the Accept key; Accept gives Home back with a sign that the alarms are still off, and the end of
// the hold gives Home back as Accept does, without the sign.
void applscrShowDemoWarning();
void applscrEndDemoWarning();
// The VT message (or, for kind 96, the mask-change notice) that a screen record was made from,
// for the VT client's modules that take the message itself.
TIsoCommand applscrVtRecordOf(const TApplscrResponse& r);

// ---- calls into the set-up requests and the section shortcuts; each does nothing until its
// module is built ----
void applscrFactoryReset();
void applscrResetDriverParameters();
void copyFirstSectionNozzles();
void mirrorSectionNozzles();
// The debug-log page (made at finalisation) shown; nothing while it does not exist.
void applscrActivateDebugLogMask();
