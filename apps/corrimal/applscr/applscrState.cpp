// The application's process-wide state: its one owner and the reset to the start values.
#include "apps/corrimal/applscr/applscrState.h"

#include "implment/pulsara/src/dunmere/dunmereClientEvents.h"
#include "protocol/ISO11783/base/src/vt/isoVtCmd.h"
#include "protocol/ISO11783/ecu/src/op_ctrl/op_ctrl.h"

namespace {
std::unique_ptr<TApplscrState>& owner() {
  static std::unique_ptr<TApplscrState> state = [] {
    // What the state's widgets are registered with (the command forwarders, the VT client's
    // pool) is made before the owner, so that it is destroyed after it at the program's end.
    IsoVtCmd::CommandForwarder::instance();
    IsoVtCmd::LangCommandForwarder::instance();
    op_ctrlGetObjectPool();
    return std::unique_ptr<TApplscrState>();
  }();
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
  // What the controller reported of its booms lives in the process-wide client: a new state
  // starts without the modules and drivers of an earlier one.
  if (Dunmere::DunmereClient_VLevents* client = dunmereClientObjIfBuilt()) client->forgetBooms();
}
