// Linux serial-port driver of the serial port layer: the board's UARTs "/dev/ttyO0" to
// "/dev/ttyO3", each with a receive ring fed by one reader thread that waits on every open port,
// writes straight to the device and line settings applied with stty.
#pragma once

#include "base/src/serial/comport.h"

#include <cstdint>
#include <string>

constexpr int COMLINUX_DEVICES = 4;

// The driver entry handed to comportOpen; the driver handle is the device number 0-3.
bool comLinuxDriver(ComDriverRequest* request, uint32_t device);

// The stty command line for a device and the layer's four line codes.
std::string comLinuxLineCommand(uint32_t device, uint32_t baudCode, uint32_t sizeCode, uint32_t parityCode,
                                uint32_t stopCode);

// Stops the reader thread, closes every port and frees the rings: the driver as at program
// start (tests).
void comLinuxShutdown();
