// Console COM driver: a serial-port driver whose output goes to standard output and which never receives.
#pragma once

#include "base/src/serial/comport.h"

#include <cstdint>

// The driver entry of the serial port layer; the driver handle is not used.
bool consoleDriver(ComDriverRequest* request, uint32_t driverHandle);
// The same driver under the name the port owners use.
inline bool consoleComDriver(ComDriverRequest* request, uint32_t driverHandle) {
  return consoleDriver(request, driverHandle);
}
