// The CAN frame monitor: hooks for canPortSetMonitor that print every frame passing the port
// layer on the service COM port, as a text line or as a checksummed binary record, and count
// the frames they must skip while the port cannot take more (reporting the counts once it has
// drained). glenrick's service port switches them: "cdt" text, "cdb" binary, "cde" off.
#pragma once

#include <cstddef>
#include <cstdint>

#include "protocol/ISO11783/base/src/can/canPort.h"

constexpr uint16_t CAN_MONITOR_COM_PORT = 0;  // the service port of the serial port layer
constexpr size_t CAN_MONITOR_LINE_MAX = 64;   // longest text line, terminating zero included
constexpr size_t CAN_MONITOR_RECORD_MAX = 24; // longest binary record (21 bytes) and spare

void canMonitorPrint(const CanFrame* frame, uint8_t direction, uint32_t count);
void canMonitorBinary(const CanFrame* frame, uint8_t direction, uint32_t count);

// The monitor's output for one frame, without sending it: "%8lu %s %8lX" of the time in ms, "Rx"
// or "Tx" and the id, " %02X" per data byte and "\n" (returns the length); and the binary frame
// record: 2, 3, n, time (u32), flags (length | 0x10 extended | 0x20 sent), the id (u32 extended,
// u16 standard), the data bytes, then the sum of all bytes before it (returns the record's length).
// A length above 8 counts as 8.
size_t canMonitorFormatLine(const CanFrame& frame, uint8_t direction, uint32_t timeMs, char* line, size_t size);
size_t canMonitorFormatRecord(const CanFrame& frame, uint8_t direction, uint32_t timeMs, uint8_t* record,
                              size_t size);
