// The CAN port layer: a table of numbered CAN ports, each bound to an exchangeable driver (one
// callback taking numbered commands), with a receive ring for drivers that keep none, frame
// counters and a monitor hook that sees every frame passing canPortRead and canPortWrite.
//
// glenrick makes 17 ports (canPortInit(17)) and registers the SocketCAN driver (socketCan.h) on
// the port of its -i option; port 16 is the null port. Its data link reads and writes through the
// driver's own routines and uses the layer for the bit timing only. Fenwold and kestrun use the
// layer the same way with their own drivers; a driver that does not know a command answers false,
// which registration does not look at for the retry flag (command 10).
//
// The frame monitor (canMonitor.h) plugs in through canPortSetMonitor; glenrick's service port
// switches it with its "cd" commands.
#pragma once

#include <cstdint>

// One CAN frame between the layer, the drivers, the data link and the monitor.
struct CanFrame {
  uint32_t id;       // 29 bits (extended) or 11 bits (standard), no flag bits
  uint8_t extended;  // 1: 29-bit identifier
  uint8_t length;    // data bytes, 0 to 8
  uint8_t data[8];   // bytes beyond length are undefined
};

// Driver commands.
enum CanDriverCommand : uint32_t {
  CAN_CMD_OPEN = 0,
  CAN_CMD_RESET = 1,
  CAN_CMD_SET_TIMING = 2,     // parameter: const CanBitTiming*
  CAN_CMD_SEND = 3,           // parameter: const CanFrame*
  CAN_CMD_READ_ROUTINE = 4,   // parameter: CanReadRoutine* to fill
  CAN_CMD_STATUS = 5,         // parameter: uint32_t* status word
  CAN_CMD_RX_BUFFER_SIZE = 6, // answer: the driver's own receive-buffer size, 0 = none
  CAN_CMD_RX_WAITING = 7,     // answer: frames waiting in the driver
  CAN_CMD_RESERVED = 8,       // answer (no layer operation sends it)
  CAN_CMD_RECEIVE = 9,        // parameter: CanFrame* to fill; waits for a frame
  CAN_CMD_RETRY = 10,         // parameter: the retry flag, 0 or 1
  CAN_CMD_CLOSE = 11,
};

// One driver request: the command and one parameter word, a value or a pointer (of this
// machine's width). For an answer the layer sets it to 0 and the driver writes the low 16 bits.
struct CanDriverCmd {
  uint32_t command;
  uintptr_t parameter;
};

using CanDriver = bool (*)(CanDriverCmd* command, uint32_t driverArg);
// Stores one received frame into destination (when not null); sets *stop to end the reader loop.
using CanReadRoutine = bool (*)(CanFrame* destination, uint32_t driverArg, uint8_t* stop);
using CanPortReaderLoop = void (*)(int32_t port);
// (frame, direction 0 received / 1 sent, that direction's counter including this frame)
using CanMonitorHook = void (*)(const CanFrame* frame, uint8_t direction, uint32_t count);

// Bit timing in time quanta: one bit lasts 1 + propSeg + phaseSeg1 + phaseSeg2 quanta.
struct CanBitTiming {
  uint16_t clockKhz;
  uint8_t propSeg;
  uint8_t phaseSeg1;
  uint8_t phaseSeg2;
  uint8_t sjw;
};

constexpr uint32_t CAN_STATUS_RX_OVERFLOW = 0x10000u;  // a frame met a full ring
constexpr int32_t CAN_NULL_PORT = 16;                 // valid whatever the count (17 records needed)

// Bit-rate codes of canPortBitTiming.
enum CanBitRateCode : uint32_t {
  CAN_BITRATE_50K = 0,
  CAN_BITRATE_100K = 1,
  CAN_BITRATE_125K = 2,  // and every code without a rate of its own
  CAN_BITRATE_250K = 3,
  CAN_BITRATE_500K = 4,
  CAN_BITRATE_1M = 5,
};

// Makes a table of count ports (freeing an earlier one); false, and no table, for 0.
bool canPortInit(uint16_t count);
uint16_t canPortCount();
// Port numbers 0 to count - 1 and the null port 16.
bool canPortValid(int32_t port);

// Binds the driver and opens the port through it (commands 0, 4, 6, 10). A driver without a
// receive buffer of its own gets a ring of queueSize frames (at least 1); otherwise queueSize
// becomes the driver's figure.
bool canPortRegisterDriver(int32_t port, CanDriver driver, uint32_t driverArg, uint16_t queueSize, uint8_t retry = 1);
// True for a valid port with a driver; *reader (always filled when given) is canPortReader, which
// a program may run as the port's receive thread.
bool canPortOpen(int32_t port, CanPortReaderLoop* reader);
bool canPortSetTiming(int32_t port, uint16_t clockKhz, uint8_t propSeg, uint8_t phaseSeg1, uint8_t phaseSeg2,
                      uint8_t sjw);
// A standard bit rate (CanBitRateCode): up to three timing records of the same bit time with
// different quantum clocks, until the driver accepts one.
bool canPortBitTiming(int32_t port, uint32_t bitRateCode);
bool canPortSetRetry(int32_t port, uint8_t flag);
bool canPortReset(int32_t port);
// Reset; when that succeeds the ring is emptied and the status word cleared.
bool canPortFlush(int32_t port);
bool canPortClose(int32_t port);

// One received frame: from the ring without waiting, or from the driver (command 9), which may
// wait. Counted and shown to the monitor.
bool canPortRead(int32_t port, CanFrame* frame);
// Sends one frame (command 3); counted and shown to the monitor when the driver took it.
bool canPortWrite(int32_t port, const CanFrame* frame);
// The driver's status word ORed with the port's own (CAN_STATUS_RX_OVERFLOW).
bool canPortStatus(int32_t port, uint32_t* status);
uint16_t canPortQueueSize(int32_t port);
uint16_t canPortPending(int32_t port);
// Frames read and written since start, all ports together; the result is their sum.
uint32_t canPortFrameCounts(uint32_t* received, uint32_t* sent);
void canPortSetMonitor(CanMonitorHook hook);
CanMonitorHook canPortMonitor();

// The receive loop of a port with a ring: fills it through the driver's read routine until the
// routine sets its stop flag. Without a ring it calls the routine once and returns.
void canPortReader(int32_t port);
