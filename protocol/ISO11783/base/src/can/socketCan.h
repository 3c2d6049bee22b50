// The SocketCAN port driver of the CAN port layer (canPort.h): ports 0 to 11 are the interfaces
// "can0" to "can11", ports from the vcan offset (12) to 15 are "vcan0" to "vcan3", port 16 is
// the null port (opens nothing, delivers nothing, swallows every frame). It reaches the bus
// through the CAN socket interface (platform/linux/base/src/can/canSocket.h), so with SIMCAN_DIR
// set it runs on the simulated bus, where "ifconfig <if> up" is not run.
//
// The data link reads and writes through socketCanRead and socketCanWrite directly: one thread
// reads a port while any number of threads write it. A read waits in poll on the socket and on
// a wake-up pipe, so that socketCanClose can end it.
#pragma once

#include <cstdint>
#include <string>

#include "protocol/ISO11783/base/src/can/canPort.h"

constexpr uint32_t SOCKETCAN_PORTS = 17;  // 0 to 16
constexpr uint32_t SOCKETCAN_NULL_PORT = 16;
// The error classes delivered as error frames: all but lost arbitration.
constexpr uint32_t SOCKETCAN_ERROR_MASK = 0x1FFFFFFDu;

// The port layer's driver callback; driverArg is the port number. Command 3 answers whether the
// frame went out (true for the null port), so canPortWrite never counts a frame as sent that was
// not.
bool socketCanDriver(CanDriverCmd* command, uint32_t port);

// Waits for one data frame; false when the port is closed or closing (or above 16). Remote
// frames, error frames and short records are skipped. The null port waits for ever.
bool socketCanRead(CanFrame* frame, uint32_t port);
bool socketCanRead(CanFrame* frame);
// Sends one frame; true only when the whole frame was written (for the null port: swallowed).
// While the interface's transmit queue is full the write is retried every 2 ms if the retry flag
// is on and given up at once if it is off; any other error gives it up. A frame given up is
// never reported as sent.
bool socketCanWrite(const CanFrame* frame, uint32_t port);
bool socketCanWrite(const CanFrame* frame);

bool socketCanOpen(uint32_t port);
void socketCanClose(uint32_t port);
void socketCanSetRetry(uint8_t flag, uint32_t port);
uint32_t socketCanVcanOffset();
// kestrun's build moves the first virtual interface port; values of 16 and above are ignored.
void socketCanSetVcanOffset(uint32_t offset);
// The port that glenrick's option -i names: a number is that port, "v" and a number n is the
// vcan offset + n, "NULL" the null port; -1 for any other text. The result is not range-checked
// ("v5" gives 17, which the port layer refuses).
int32_t socketCanPortFromOption(const char* text);
// "can3", "vcan0" ...; empty for the null port and ports above 16.
std::string socketCanInterfaceName(uint32_t port);
// Why the last open of the port failed, for the caller's log ("can3: no such CAN interface").
std::string socketCanOpenError(uint32_t port);

// What one record read from a raw CAN socket is for the driver: a data frame (stored into *frame),
// an error frame that changes the controller's error state, or something skipped (remote frames,
// other error frames, short records).
enum SocketCanRecord : uint8_t {
  SOCKETCAN_SKIPPED = 0,
  SOCKETCAN_DATA = 1,
  SOCKETCAN_BUS_OFF = 2,
  SOCKETCAN_ERROR_PASSIVE = 3,  // controller state: receive or transmit error passive
  SOCKETCAN_ERROR_ACTIVE = 4,   // controller state: back to active or warning, below passive
  SOCKETCAN_RESTARTED = 5,      // the controller restarted after bus-off
};
SocketCanRecord socketCanDecode(const void* record, size_t length, CanFrame* frame);

// The error state of a port's controller as its error frames tell it, and the one log line
// each change deserves ("error passive", "back from bus-off" ...; null for no change).
enum SocketCanErrorState : uint8_t {
  SOCKETCAN_STATE_ACTIVE = 0,
  SOCKETCAN_STATE_PASSIVE = 1,
  SOCKETCAN_STATE_BUS_OFF = 2,
};
const char* socketCanErrorChange(SocketCanErrorState& state, SocketCanRecord record);
