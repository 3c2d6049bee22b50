// The terminal's two links after the start, to glenrick (the working set's master client) and to
// Ardmoor (the Dunmere client): a loss is said once and shown on the screens, the link is tried
// again on every 100 ms tick, and its return is said once and restores what the start had set up
// there. Main thread only, except the connection-lost hook.
#pragma once

#include <cstdint>
#include <string>

// Before the first connection to Ardmoor: its connection-lost hook.
void processLinksWatchController();
// After the start: the version label that the start registered at the multiplexer for Ardmoor
// (empty when none came), against which a returning Ardmoor's label is compared.
void processLinksStarted(const std::string& ardmoorLabel);
// The 100 ms tick once the first multiplexer set-up is done.
void processLinksTick();

// Whether a link is lost now (tests and the screens).
bool processControllerLinkLost();
bool processMuxLinkLost();
