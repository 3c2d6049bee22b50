// glenrick's build of the serial port and service-port selection.
#include "apps/glenrick/muxServicePort.h"

#include "base/src/serial/comselect.h"
#include "base/src/serial/consoleComDriver.h"
#include "protocol/ISO11783/base/src/can/canMonitor.h"
#include "protocol/ISO11783/base/src/can/canPort.h"

bool muxConsoleDriver(ComDriverRequest* request, uint32_t driverHandle) {
  if (request == nullptr) return false;
  switch (request->command) {
    case COM_START_TX:
    case COM_TX_DONE:
      return true;  // the console has no transmitter to start or stop
    default:
      return consoleComDriver(request, driverHandle);
  }
}

bool muxServicePortOpen() {
  comportSetPrintLimits(399, 400);
  if (!comportInit()) return false;
  ComPortHandler rx = nullptr;
  ComPortHandler tx = nullptr;
  if (!comportOpen(MUX_SERVICE_PORT, muxConsoleDriver, 300, 16000, &rx, &tx, 0)) return false;
  return comportSetParameters(MUX_SERVICE_PORT, 3, 3, 2, 0);
}

void muxServicePortSelect(bool quiet) {
  comselectSetProtocolEnabled(false);
  comselectSetMonitorCommand(muxMonitorCommand);
  comselectSetPort(MUX_SERVICE_PORT);
  comselectSetMask(0);
  if (!quiet) comselectSetMask(static_cast<uint16_t>(comselectGetMask() | MUX_CHANNEL_ALERTS));
}

void muxMonitorCommand(uint8_t byte) {
  switch (byte) {
    case 'e': canPortSetMonitor(nullptr); break;
    case 't': canPortSetMonitor(canMonitorPrint); break;
    case 'b': canPortSetMonitor(canMonitorBinary); break;
    default: break;
  }
}
