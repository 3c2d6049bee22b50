// The application's process-wide state: its one owner and the reset to the start values.
#include "apps/corrimal/applscr/applscrState.h"

#include "apps/corrimal/dataupdt/dataupdt.h"
#include "implment/pulsara/src/dunmere/dunmereClientEvents.h"

namespace {
std::unique_ptr<TApplscrState>& owner() {
  static std::unique_ptr<TApplscrState> state;
  return state;
}
}  // namespace

TApplscrState& applscrState() {
  std::unique_ptr<TApplscrState>& s = owner();
  if (!s) s = std::make_unique<TApplscrState>();
  return *s;
}

void applscrResetState() {
  owner() = std::make_unique<TApplscrState>();
  // The live values' bookkeeping: every value counts as unsent, every pass starts afresh.
  dataupdtResetAll();
  dataupdtResetPasses();
  // What the controller reported of its booms lives in the process-wide client: a new state
  // starts without the modules and drivers of an earlier one.
  if (Dunmere::DunmereClient_VLevents* client = dunmereClientObjIfBuilt()) client->forgetBooms();
}
