// The test command handler contract shared by every kestrun handler: the phase steps (code
// check, length check, execution), payload access that never reads beyond the frame, and the
// reply frame laid into the protocol's record.
#pragma once

#include "base/src/serial/serialLink.h"

#include <cstddef>
#include <cstdint>

// One command of a handler: its code and the data length N it requires.
struct TTestCommand {
  uint16_t code;
  uint8_t length;
};

enum class TTestStep {
  NotMine,   // the handler returns false
  Answered,  // the phase is done; the handler returns true
  Execute,   // phase 2 of one of the handler's commands with its length checked: act now
};

// Runs phases 0 and 1 for the handler's commands and, in phase 2, checks the frame and its data
// length again before the handler reads any of it (a length that does not fit is answered as a
// length error). Commands outside the list are not the handler's.
TTestStep testCommandStep(uint32_t phase, uint16_t code, uint32_t argument, const uint8_t* frame,
                          SerialLinkResult* result, const TTestCommand* commands, size_t count);

template <size_t N>
TTestStep testCommandStep(uint32_t phase, uint16_t code, uint32_t argument, const uint8_t* frame,
                          SerialLinkResult* result, const TTestCommand (&commands)[N]) {
  return testCommandStep(phase, code, argument, frame, result, commands, N);
}

// Data byte k of a request frame (frame byte k + 3), and little-endian fields of the data.
inline uint8_t testData(const uint8_t* frame, size_t k) { return frame[3 + k]; }
inline uint16_t testData16(const uint8_t* frame, size_t k) {
  return uint16_t(frame[3 + k] | (frame[4 + k] << 8));
}
inline uint32_t testData32(const uint8_t* frame, size_t k) {
  return uint32_t(frame[3 + k]) | (uint32_t(frame[4 + k]) << 8) | (uint32_t(frame[5 + k]) << 16) |
         (uint32_t(frame[6 + k]) << 24);
}

// Builds a reply frame's data in order, little-endian.
class TReplyData {
public:
  TReplyData& u8(uint8_t value);
  TReplyData& u16(uint16_t value);
  TReplyData& u32(uint32_t value);
  const uint8_t* bytes() const { return m_bytes; }
  uint8_t size() const { return m_size; }

private:
  uint8_t m_bytes[64] = {};
  uint8_t m_size = 0;
};

// Lays the reply frame (reply code, M, data) into the record and sets the state "status and
// reply frame"; a reply that does not fit the buffer leaves the status only.
void testReply(SerialLinkResult* result, uint16_t replyCode, const TReplyData& data);
// The state "status only".
void testDone(SerialLinkResult* result);
