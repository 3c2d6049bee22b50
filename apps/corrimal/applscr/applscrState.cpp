// The application's shared state, one instance for the process.
#include "apps/corrimal/applscr/applscrState.h"

namespace {
TApplscrState g_state;
}

TApplscrState& applscrState() { return g_state; }

void applscrResetState() { g_state = TApplscrState(); }
