// Serial service protocol: framed requests with a 16-bit byte-sum checksum, handlers and replies.
#pragma once

#include <cstddef>
#include <cstdint>

// Reply codes, sent low byte first after every finished or abandoned frame.
constexpr uint16_t SL_REPLY_OK = 0x0F00;
constexpr uint16_t SL_REPLY_BAD_LENGTH = 0x0F02;
constexpr uint16_t SL_REPLY_NOT_HANDLED = 0x0F10;
constexpr uint16_t SL_REPLY_TIMEOUT = 0x0F20;
constexpr uint16_t SL_REPLY_UNKNOWN_ID = 0x0F40;
constexpr uint16_t SL_REPLY_CHECKSUM = 0x0F80;
// Requester side only.
constexpr uint16_t SL_REPLY_ANSWER_CHECKSUM = 0x0F82;
constexpr uint16_t SL_REPLY_NO_ANSWER = 0x0F84;
constexpr uint16_t SL_REPLY_WRONG_ANSWER_ID = 0x0F86;
constexpr uint16_t SL_REPLY_ANSWER_LENGTH = 0x0F88;

constexpr size_t SL_BUFFER_SIZE = 120;      // receive and answer buffers
constexpr size_t SL_HANDLER_COUNT = 25;
constexpr uint32_t SL_BYTE_TIMEOUT_MS = 1000;
constexpr uint32_t SL_REPLY_TIMEOUT_MS = 3000;

// Handler phases and result codes.
constexpr uint32_t SL_PHASE_ID = 0;
constexpr uint32_t SL_PHASE_LENGTH = 1;
constexpr uint32_t SL_PHASE_EXECUTE = 2;
constexpr uint32_t SL_RESULT_KNOWN = 0;
constexpr uint32_t SL_RESULT_UNKNOWN = 1;
constexpr uint32_t SL_RESULT_LENGTH_OK = 2;
constexpr uint32_t SL_RESULT_LENGTH_BAD = 3;  // also in the execute phase: the payload is malformed
constexpr uint32_t SL_RESULT_DONE = 4;
constexpr uint32_t SL_RESULT_ANSWER = 5;

struct SerialLinkResult {
  uint32_t resultCode;
  uint32_t answerId;
  uint16_t answerLength;    // answer frame bytes without the checksum
  uint8_t* answerBuffer;    // where the handler lays the answer frame (id, length, payload)
  uint16_t answerCapacity;  // bytes the handler may use in answerBuffer
};

// (phase, message id, argument, received frame, result) -> true when this handler decides.
using SerialLinkHandler = bool (*)(uint32_t phase, uint16_t id, uint32_t argument, const uint8_t* frame,
                                   SerialLinkResult* result);

// The engine's clock in milliseconds (wrapping); the process clock unless a test hands in its own
// (null: back to the process clock), so that time-outs are driven without waiting.
using SerialLinkClock = uint32_t (*)();
void serialLinkSetClock(SerialLinkClock clock);

bool serialLinkOpen(uint16_t port);
// Drops the frame being received, the answer not yet sent, the request awaited, the connection
// and the file session, as at the start of a program (the registered handlers stay).
void serialLinkResetForTest();
bool serialLinkRegisterHandler(SerialLinkHandler handler);
bool serialLinkPoll();
uint16_t serialLinkChecksum(const uint8_t* bytes, uint8_t count);

// The two handlers of the terminal: connect (message 0x0000) and file access (0x1500 to 0x1556).
bool serialLinkConnectHandler(uint32_t phase, uint16_t id, uint32_t argument, const uint8_t* frame,
                              SerialLinkResult* result);
bool serialLinkFileHandler(uint32_t phase, uint16_t id, uint32_t argument, const uint8_t* frame,
                           SerialLinkResult* result);
// Closes every file the current session opened and ends its transfers (a new connect does it too).
void serialLinkEndSession();

// Requester side, for a program acting as the service computer.
bool serialLinkRequest(const uint8_t* frame, bool expectAnswer, uint32_t userValue, uint16_t expectedId,
                       uint8_t minLength, uint8_t maxLength);
bool serialLinkAwaitAnswer(const uint8_t** frame, uint16_t* code, uint32_t* userValue);
void serialLinkSetDone();
bool serialLinkIsDone();
