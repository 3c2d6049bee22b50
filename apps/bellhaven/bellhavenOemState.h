// What the OEM controller has set up at the controller service through the bridge: the settings,
// commands and live values it sent, in the order each first came, so that a controller service
// started again, or one that numbered its nozzle system anew (which sets its operation mode to 0),
// gets them once more from the values the OEM2 server holds. Forgotten when the OEM
// controller's session ends (a controller without its OEM controller is not switched on again).
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

namespace Bellhaven {

// Notes an OEM controller event (others are ignored); a one-time command is never noted.
void oemStateNote(uint32_t event);
void oemStateForget();
// The noted events, in order.
const std::vector<uint32_t>& oemStateEvents();
// Sends every noted setting to the controller service again (the OEM2 server must exist).
void oemStateReplay();

// On the controller service's start-up data (after the active errors counted them): from the
// second on one connection, each follows a new numbering of its nozzle system, which set its
// operation mode to 0 before them; the OEM controller's settings go there again once it runs.
void oemStateStartupData();

// Set when a controller service came back, or numbered its nozzle system anew: the replay waits
// for its ready report.
extern bool oemStateReplayPending;

}  // namespace Bellhaven
