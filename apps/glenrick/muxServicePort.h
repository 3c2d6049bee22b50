// glenrick's service port: COM port 0 on the console, which carries all of its debug text
// (alerts on channel 1, unless quiet) and its text commands, among them the CAN frame monitor's
// "cde" (off), "cdt" (text) and "cdb" (binary). It has no serial service protocol.
#pragma once

#include <cstdint>

#include "base/src/serial/comport.h"

constexpr uint16_t MUX_SERVICE_PORT = 0;
constexpr uint16_t MUX_CHANNEL_ALERTS = 1;

// The console driver of glenrick's build: output to standard output, nothing received, and
// every set-up command accepted.
bool muxConsoleDriver(ComDriverRequest* request, uint32_t driverHandle);
// Serial layer with glenrick's print limits (399 / 400), port 0 on the console driver with
// buffers of 300 and 16000 bytes, line codes 3, 3, 2, 0. False when any step fails.
bool muxServicePortOpen();
// The service-port selection on port 0 with the channel mask 0, or 1 unless quiet, and the
// frame monitor commands.
void muxServicePortSelect(bool quiet);
// The byte that ends a "cd" command: e, t or b.
void muxMonitorCommand(uint8_t byte);
