// The screens' response handlers: what each screen's keys and buttons do, and what a screen does
// when it is entered, left, returned to or refreshed (declared with the dispatcher's other calls
// in applscrSeams.h); here the state they keep and the neighbours' calls they make.
#pragma once

#include <cstdint>

// The Disengage key's long-press deadline (rtkTimeMs; 0: no press pending).
int32_t applscrLongPressDeadline();
// Back to the start values (tests).
void applscrResetScreenHandlers();

// ---- calls into the set-up requests, the section shortcuts and the debug-log page; each does
// nothing until its module is built ----
void applscrFactoryReset();
void applscrResetDriverParameters();
void copyFirstSectionNozzles();
void mirrorSectionNozzles();
void applscrActivateDebugLogMask();
