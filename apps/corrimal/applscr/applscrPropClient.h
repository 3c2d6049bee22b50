// The proprietary nozzle client's events and the configuration file's events: the client's
// connection, capabilities, boom and values forwarded to the controller, and the file's settings.
#pragma once

#include <cstdint>

// Whether an event of the client at this address may act: only the client that connected last,
// and only while it is connected.
bool applscrIsClientInCharge(uint32_t address);
