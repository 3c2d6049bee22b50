// The OEM controller's settings at the controller service, noted and sent again.
#include "apps/bellhaven/bellhavenOemState.h"

#include <algorithm>

#include "apps/bellhaven/bellhavenEvents.h"
#include "apps/bellhaven/bellhavenExecute.h"
#include "apps/bellhaven/bellhavenState.h"
#include "base/src/debuglog/cdebug.h"

namespace Bellhaven {

bool oemStateReplayPending = false;

namespace {

std::vector<uint32_t>& noted() {
  static std::vector<uint32_t> events;
  return events;
}

}  // namespace

void oemStateNote(uint32_t event) {
  if (event <= EV_isoFriendlyOem2ClientDisconnected || event > EV_isoFriendlyOem2ClientCompressedNozzleLocationStateReq)
    return;
  if (event == EV_isoFriendlyOem2ClientResetDriverBus || event == EV_isoFriendlyOem2ClientResetGyroscope) return;
  std::vector<uint32_t>& events = noted();
  if (std::find(events.begin(), events.end(), event) == events.end()) events.push_back(event);
}

void oemStateForget() {
  noted().clear();
  oemStateReplayPending = false;
}

const std::vector<uint32_t>& oemStateEvents() { return noted(); }

void oemStateStartupData() {
  // The first of a connection comes before its ready report, for which a returning controller's
  // replay waits already. A later one came after the OEM controller's mode was set to 0: a boom
  // whose networks end their start together reports that start twice, and every reset of the
  // driver bus (the OEM controller's command, or a Reset of terminator or module errors at the
  // terminal or the OEM controller) ends in a new numbering.
  if (controllerStartupPushes < 2 || noted().empty()) return;
  CDEBUG_LOG(LEV_INFO, "cMain", "Ard Moor numbered its nozzle system anew: the OEM controller's settings go to it again");
  oemStateReplayPending = true;
}

void oemStateReplay() {
  if (oem2Server == nullptr) return;
  CDEBUG_LOGF(LEV_INFO, "cMain", "The OEM controller's settings to Ard Moor again: %u",
              static_cast<unsigned>(noted().size()));
  // The user interface counts as ready again where a pressure (or its time-out) had said so.
  if (extPressureReceived) dunmereClientObj().setGuiReady(1);
  // Requests of the OEM controller are answered from the bridge's cache and are not replayed.
  for (const uint32_t event : noted()) translateOemSetting(event);
}

}  // namespace Bellhaven
