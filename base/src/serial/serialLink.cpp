// Serial service protocol: frame receiver, handler registry, answers, connect handler and requester.
#include "base/src/serial/serialLink.h"

#include "base/src/serial/comport.h"

#include <atomic>
#include "sw_drv/RTkernel/linux/src/rtkernel.h"

#include <cstring>

namespace {

enum RxState : uint32_t { RX_IDLE = 0, RX_ID = 1, RX_LENGTH = 2, RX_PAYLOAD = 3, RX_CHECKSUM = 4, RX_COMPLETE = 5 };

struct Receiver {
  uint8_t buffer[SL_BUFFER_SIZE] = {};
  uint16_t index = 0;
  uint32_t state = RX_IDLE;
  uint16_t fieldCount = 0;  // bytes of the current field taken so far
  uint32_t lastByteTime = 0;
  uint16_t id = 0;
  uint8_t length = 0;
  uint16_t checksum = 0;

  void reset() {
    index = 0;
    fieldCount = 0;
    id = 0;
    length = 0;
    checksum = 0;
  }
};

struct Requester {
  bool waiting = false;
  bool expectAnswer = false;
  uint32_t userValue = 0;
  uint16_t expectedId = 0;
  uint8_t minLength = 0;
  uint8_t maxLength = 0;
  uint16_t replyCode = 0;
  uint32_t deadline = 0;
  bool done = false;
  uint8_t reply[2] = {};
  uint16_t replyBytes = 0;
  bool replyIn = false;
  Receiver answer;
};

uint16_t g_port = 0;
SerialLinkHandler g_handlers[SL_HANDLER_COUNT] = {};
uint8_t g_handlerCount = 0;
Receiver g_rx;
uint8_t g_answer[SL_BUFFER_SIZE] = {};
uint16_t g_answerLength = 0;  // frame bytes to send, checksum included
bool g_answerSent = true;
bool g_answerReady = false;
Requester g_req;

// Connect handler state.
uint8_t g_connectByte = 0;
bool g_connected = false;

uint32_t processClock() { return uint32_t(rtkTimeMs()); }
std::atomic<SerialLinkClock> g_clock{&processClock};

uint32_t now() { return g_clock.load()(); }

uint16_t sum16(const uint8_t* bytes, size_t count) {
  uint16_t sum = 0;
  for (size_t i = 0; i < count; ++i) sum = uint16_t(sum + bytes[i]);
  return sum;
}

void flushInput() {
  while (comportAvailable(g_port) > 0) comportGetChar(g_port);
}

void sendReply(uint16_t code) {
  const uint8_t bytes[2] = {uint8_t(code & 0xFF), uint8_t(code >> 8)};
  comportWrite(g_port, bytes, 2);
}

bool ask(uint32_t phase, uint32_t argument, SerialLinkResult& result) {
  for (uint8_t i = 0; i < g_handlerCount; ++i) {
    result = SerialLinkResult{SL_RESULT_UNKNOWN, 0, 0, g_answer, uint16_t(SL_BUFFER_SIZE - 2)};
    if (g_handlers[i](phase, g_rx.id, argument, g_rx.buffer, &result)) return true;
  }
  return false;
}

void abandon(uint16_t code) {
  sendReply(code);
  flushInput();
  g_rx.state = RX_IDLE;
}

void dispatch() {
  SerialLinkResult result{};
  const uint32_t argument = uint32_t(g_rx.length) | (uint32_t(g_rx.length + 5u) << 16);
  const bool handled = ask(SL_PHASE_EXECUTE, argument, result);
  if (handled && (result.resultCode == SL_RESULT_DONE || result.resultCode == SL_RESULT_ANSWER)) {
    if (result.resultCode == SL_RESULT_ANSWER && result.answerLength >= 3 &&
        result.answerLength <= SL_BUFFER_SIZE - 2) {
      const uint16_t checksum = sum16(g_answer, result.answerLength);
      g_answer[result.answerLength] = uint8_t(checksum & 0xFF);
      g_answer[result.answerLength + 1] = uint8_t(checksum >> 8);
      g_answerLength = uint16_t(result.answerLength + 2);
      g_answerReady = true;
    }
    sendReply(SL_REPLY_OK);
  } else if (handled && result.resultCode == SL_RESULT_LENGTH_BAD) {
    sendReply(SL_REPLY_BAD_LENGTH);
  } else {
    sendReply(SL_REPLY_NOT_HANDLED);
  }
}

// One receive step of the frame layer; handles at most one complete frame.
void receive() {
  for (;;) {
    Receiver& rx = g_rx;
    if (rx.state == RX_IDLE) {
      rx.reset();
      if (comportAvailable(g_port) == 0) return;
      rx.lastByteTime = now();
      rx.state = RX_ID;
    }
    if (rx.state == RX_COMPLETE) {
      dispatch();
      rx.state = RX_IDLE;
      return;
    }
    if (comportAvailable(g_port) == 0) {
      if (now() - rx.lastByteTime > SL_BYTE_TIMEOUT_MS) abandon(SL_REPLY_TIMEOUT);
      return;
    }
    const uint8_t byte = comportGetChar(g_port);
    rx.lastByteTime = now();
    SerialLinkResult result{};
    switch (rx.state) {
      case RX_ID:
        rx.buffer[rx.index++] = byte;
        if (++rx.fieldCount < 2) break;
        rx.id = uint16_t(rx.buffer[0] | (rx.buffer[1] << 8));
        rx.fieldCount = 0;
        if (!ask(SL_PHASE_ID, 0, result) || result.resultCode != SL_RESULT_KNOWN) {
          abandon(SL_REPLY_UNKNOWN_ID);
          return;
        }
        rx.state = RX_LENGTH;
        break;
      case RX_LENGTH:
        rx.buffer[rx.index++] = byte;
        rx.length = byte;
        // Whatever a handler accepts, the frame must fit the receive buffer.
        if (3u + rx.length + 2u > SL_BUFFER_SIZE || !ask(SL_PHASE_LENGTH, rx.length, result) ||
            result.resultCode != SL_RESULT_LENGTH_OK) {
          abandon(SL_REPLY_BAD_LENGTH);
          return;
        }
        rx.state = rx.length == 0 ? RX_CHECKSUM : RX_PAYLOAD;
        break;
      case RX_PAYLOAD:
        rx.buffer[rx.index++] = byte;
        if (++rx.fieldCount >= rx.length) {
          rx.fieldCount = 0;
          rx.state = RX_CHECKSUM;
        }
        break;
      case RX_CHECKSUM:
        rx.checksum = uint16_t(rx.checksum | (uint16_t(byte) << (8 * rx.fieldCount)));
        if (++rx.fieldCount < 2) break;
        if (rx.checksum != sum16(rx.buffer, 3u + rx.length)) {
          abandon(SL_REPLY_CHECKSUM);
          return;
        }
        rx.state = RX_COMPLETE;
        break;
      default:
        rx.state = RX_IDLE;
        return;
    }
  }
}

void sendAnswer() {
  if (!g_answerReady) return;
  g_answerSent = comportWrite(g_port, g_answer, g_answerLength);
  if (g_answerSent) g_answerReady = false;
}

bool knownReply(uint16_t code) {
  switch (code) {
    case SL_REPLY_OK: case SL_REPLY_BAD_LENGTH: case SL_REPLY_NOT_HANDLED: case SL_REPLY_TIMEOUT:
    case SL_REPLY_UNKNOWN_ID: case SL_REPLY_CHECKSUM:
      return true;
    default:
      return false;
  }
}

}  // namespace

void serialLinkSetClock(SerialLinkClock clock) { g_clock.store(clock != nullptr ? clock : &processClock); }

bool serialLinkOpen(uint16_t port) {
  g_port = port;
  return comportSetParameters(port, 3, 3, 2, 0);
}

void serialLinkResetForTest() {
  g_rx = Receiver{};
  g_answerLength = 0;
  g_answerSent = true;
  g_answerReady = false;
  g_req = Requester{};
  g_connectByte = 0;
  g_connected = false;
  serialLinkEndSession();
}

bool serialLinkRegisterHandler(SerialLinkHandler handler) {
  if (handler == nullptr || g_handlerCount >= SL_HANDLER_COUNT) return false;
  g_handlers[g_handlerCount++] = handler;
  return true;
}

bool serialLinkPoll() {
  // An answer whose write failed goes out again before anything new is received.
  if (!g_answerSent) sendAnswer();
  if (g_answerSent) {
    receive();
    sendAnswer();
  }
  return true;
}

uint16_t serialLinkChecksum(const uint8_t* bytes, uint8_t count) { return bytes ? sum16(bytes, count) : 0; }

bool serialLinkConnectHandler(uint32_t phase, uint16_t id, uint32_t argument, const uint8_t* frame,
                              SerialLinkResult* result) {
  if (id != 0x0000 || result == nullptr) return false;
  switch (phase) {
    case SL_PHASE_ID:
      result->resultCode = SL_RESULT_KNOWN;
      return true;
    case SL_PHASE_LENGTH:
      result->resultCode = argument == 1 ? SL_RESULT_LENGTH_OK : SL_RESULT_LENGTH_BAD;
      return true;
    case SL_PHASE_EXECUTE: {
      g_connectByte = frame[3];
      g_connected = true;
      // A connect starts a new session: whatever the previous one left open is closed.
      serialLinkEndSession();
      static const uint8_t answer[] = {0x01, 0x00, 0x02, 19, 1};
      std::memcpy(result->answerBuffer, answer, sizeof answer);
      result->answerId = 0x0001;
      result->answerLength = sizeof answer;
      result->resultCode = SL_RESULT_ANSWER;
      return true;
    }
    default:
      return false;
  }
}

bool serialLinkRequest(const uint8_t* frame, bool expectAnswer, uint32_t userValue, uint16_t expectedId,
                       uint8_t minLength, uint8_t maxLength) {
  if (frame == nullptr) return false;
  const uint16_t length = uint16_t(frame[2] + 5u);
  g_req = Requester{};
  g_req.expectAnswer = expectAnswer;
  g_req.userValue = userValue;
  g_req.expectedId = expectedId;
  g_req.minLength = minLength;
  g_req.maxLength = maxLength;
  g_req.deadline = now() + SL_REPLY_TIMEOUT_MS;
  g_req.waiting = true;
  return comportWrite(g_port, frame, length);
}

bool serialLinkAwaitAnswer(const uint8_t** frame, uint16_t* code, uint32_t* userValue) {
  Requester& r = g_req;
  auto finish = [&](uint16_t reply) {
    r.replyCode = reply;
    r.waiting = false;
    if (reply != SL_REPLY_OK) flushInput();
    if (frame) *frame = r.answer.buffer;
    if (code) *code = reply;
    if (userValue) *userValue = r.userValue;
    return true;
  };
  if (!r.waiting) return finish(r.replyCode);
  if (!r.replyIn) {
    while (r.replyBytes < 2 && comportAvailable(g_port) > 0) r.reply[r.replyBytes++] = comportGetChar(g_port);
    if (r.replyBytes < 2) {
      if (int32_t(now() - r.deadline) >= 0) return finish(SL_REPLY_NO_ANSWER);
      return false;
    }
    r.replyIn = true;
    const uint16_t reply = uint16_t(r.reply[0] | (r.reply[1] << 8));
    if (reply != SL_REPLY_OK) return finish(knownReply(reply) ? reply : SL_REPLY_NOT_HANDLED);
    if (!r.expectAnswer) return finish(SL_REPLY_OK);
    r.answer.reset();
    r.answer.state = RX_ID;
    r.answer.lastByteTime = now();
  }
  Receiver& a = r.answer;
  while (comportAvailable(g_port) > 0) {
    const uint8_t byte = comportGetChar(g_port);
    a.lastByteTime = now();
    switch (a.state) {
      case RX_ID:
        a.buffer[a.index++] = byte;
        if (++a.fieldCount < 2) break;
        a.fieldCount = 0;
        a.id = uint16_t(a.buffer[0] | (a.buffer[1] << 8));
        if (a.id != r.expectedId) return finish(SL_REPLY_WRONG_ANSWER_ID);
        a.state = RX_LENGTH;
        break;
      case RX_LENGTH:
        a.buffer[a.index++] = byte;
        a.length = byte;
        if (a.length < r.minLength || a.length > r.maxLength || 3u + a.length + 2u > SL_BUFFER_SIZE)
          return finish(SL_REPLY_ANSWER_LENGTH);
        a.state = a.length == 0 ? RX_CHECKSUM : RX_PAYLOAD;
        break;
      case RX_PAYLOAD:
        a.buffer[a.index++] = byte;
        if (++a.fieldCount >= a.length) {
          a.fieldCount = 0;
          a.state = RX_CHECKSUM;
        }
        break;
      case RX_CHECKSUM:
        a.checksum = uint16_t(a.checksum | (uint16_t(byte) << (8 * a.fieldCount)));
        if (++a.fieldCount < 2) break;
        if (a.checksum != sum16(a.buffer, 3u + a.length)) return finish(SL_REPLY_ANSWER_CHECKSUM);
        return finish(SL_REPLY_OK);
      default:
        return finish(SL_REPLY_NOT_HANDLED);
    }
  }
  if (now() - a.lastByteTime > SL_BYTE_TIMEOUT_MS) return finish(SL_REPLY_NO_ANSWER);
  return false;
}

void serialLinkSetDone() { g_req.done = true; }

bool serialLinkIsDone() { return g_req.done; }
