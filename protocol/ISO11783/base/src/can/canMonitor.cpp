// The frame monitor's text and binary forms on the service port, with skip counting while it is full.
#include "protocol/ISO11783/base/src/can/canMonitor.h"

#include <cstdio>
#include <mutex>

#include "base/src/serial/comport.h"
#include "sw_drv/RTkernel/linux/src/rtkernel.h"

namespace {

// One form's state. The hooks run on the threads that read and write frames, so the state has a
// lock of its own; it is never held while waiting, as the port is written without waiting.
struct TMonitorState {
  std::mutex lock;
  bool skipping = false;
  uint16_t skippedRx = 0;
  uint16_t skippedTx = 0;
  uint16_t resumeLevel = 0;
};

TMonitorState& textState() {
  static TMonitorState state;
  return state;
}

TMonitorState& binaryState() {
  static TMonitorState state;
  return state;
}

uint8_t dataLength(const CanFrame& frame) { return frame.length > 8 ? 8 : frame.length; }

uint16_t below(uint16_t pending, uint16_t margin) {
  return pending > margin ? static_cast<uint16_t>(pending - margin) : 0;
}

void noteSkipped(TMonitorState& s, uint8_t direction) {
  uint16_t& counter = direction == 1 ? s.skippedTx : s.skippedRx;
  if (counter != UINT16_MAX) ++counter;
}

// The skip report goes out once the port has drained to the resume level. The counts name
// exactly the frames that were not shown: the frame at hand is counted only when it is skipped
// too.
template <typename Report>
bool resumed(TMonitorState& s, Report report) {
  if (!s.skipping) return true;
  if (comportTxPending(CAN_MONITOR_COM_PORT) > s.resumeLevel || !report(s)) return false;
  s.skipping = false;
  s.skippedRx = 0;
  s.skippedTx = 0;
  return true;
}

void startSkipping(TMonitorState& s, uint8_t direction, uint16_t margin) {
  s.skipping = true;
  s.resumeLevel = below(comportTxPending(CAN_MONITOR_COM_PORT), margin);
  noteSkipped(s, direction);
}

}  // namespace

size_t canMonitorFormatLine(const CanFrame& frame, uint8_t direction, uint32_t timeMs, char* line, size_t size) {
  if (line == nullptr || size < CAN_MONITOR_LINE_MAX) return 0;
  int at = std::snprintf(line, size, "%8lu %s %8lX", static_cast<unsigned long>(timeMs), direction == 1 ? "Tx" : "Rx",
                         static_cast<unsigned long>(frame.id));
  for (uint8_t i = 0; i < dataLength(frame); ++i) {
    at += std::snprintf(line + at, size - static_cast<size_t>(at), " %02X", frame.data[i]);
  }
  at += std::snprintf(line + at, size - static_cast<size_t>(at), "\n");
  return static_cast<size_t>(at);
}

size_t canMonitorFormatRecord(const CanFrame& frame, uint8_t direction, uint32_t timeMs, uint8_t* record,
                              size_t size) {
  if (record == nullptr || size < CAN_MONITOR_RECORD_MAX) return 0;
  const uint8_t length = dataLength(frame);
  size_t at = 0;
  record[at++] = 2;
  record[at++] = 3;
  record[at++] = 0;  // filled below
  for (int shift = 0; shift < 32; shift += 8) record[at++] = static_cast<uint8_t>(timeMs >> shift);
  record[at++] = static_cast<uint8_t>(length | (frame.extended ? 0x10 : 0) | (direction == 1 ? 0x20 : 0));
  const int idBits = frame.extended ? 32 : 16;
  for (int shift = 0; shift < idBits; shift += 8) record[at++] = static_cast<uint8_t>(frame.id >> shift);
  for (uint8_t i = 0; i < length; ++i) record[at++] = frame.data[i];
  record[2] = static_cast<uint8_t>(at - 3);
  uint8_t sum = 0;
  for (size_t i = 0; i < at; ++i) sum = static_cast<uint8_t>(sum + record[i]);
  record[at++] = sum;
  return at;
}

void canMonitorPrint(const CanFrame* frame, uint8_t direction, uint32_t count) {
  (void)count;
  if (frame == nullptr) return;
  TMonitorState& s = textState();
  std::lock_guard<std::mutex> guard(s.lock);
  const bool shown = resumed(s, [](TMonitorState& state) {
    return comportPrintf(CAN_MONITOR_COM_PORT, 0, "%8lu Frames skipped: Rx: %u, Tx: %u\n",
                         static_cast<unsigned long>(static_cast<uint32_t>(rtkTimeMs())), unsigned(state.skippedRx),
                         unsigned(state.skippedTx));
  });
  if (!shown) {
    noteSkipped(s, direction);
    return;
  }
  char line[CAN_MONITOR_LINE_MAX];
  const size_t length =
      canMonitorFormatLine(*frame, direction, static_cast<uint32_t>(rtkTimeMs()), line, sizeof line);
  if (!comportWrite(CAN_MONITOR_COM_PORT, line, static_cast<uint16_t>(length))) startSkipping(s, direction, 150);
}

void canMonitorBinary(const CanFrame* frame, uint8_t direction, uint32_t count) {
  (void)count;
  if (frame == nullptr) return;
  TMonitorState& s = binaryState();
  std::lock_guard<std::mutex> guard(s.lock);
  const bool shown = resumed(s, [](TMonitorState& state) {
    uint8_t report[8] = {2, 4, 4, static_cast<uint8_t>(state.skippedRx), static_cast<uint8_t>(state.skippedRx >> 8),
                         static_cast<uint8_t>(state.skippedTx), static_cast<uint8_t>(state.skippedTx >> 8), 0};
    for (size_t i = 0; i < 7; ++i) report[7] = static_cast<uint8_t>(report[7] + report[i]);
    return comportWrite(CAN_MONITOR_COM_PORT, report, sizeof report);
  });
  if (!shown) {
    noteSkipped(s, direction);
    return;
  }
  uint8_t record[CAN_MONITOR_RECORD_MAX];
  const size_t length =
      canMonitorFormatRecord(*frame, direction, static_cast<uint32_t>(rtkTimeMs()), record, sizeof record);
  if (!comportWrite(CAN_MONITOR_COM_PORT, record, static_cast<uint16_t>(length))) startSkipping(s, direction, 30);
}
