// The application's process-wide state: its one owner and the reset to the start values.
#include "apps/corrimal/applscr/applscrState.h"

#include "apps/corrimal/dataupdt/dataupdt.h"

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
}
