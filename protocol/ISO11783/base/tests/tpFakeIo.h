// A recording TTpIo for the transport engines' tests: frames sent, messages delivered, a clock
// that moves only when the test (or a pacing pause) moves it, and frames fed back in.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "protocol/ISO11783/base/src/buffers/isoMsg.h"
#include "protocol/ISO11783/base/src/datalink/isoFrame.h"
#include "protocol/ISO11783/base/src/transport/tpIo.h"

struct TSentFrame {
  uint8_t priority;
  uint32_t pgn;
  uint8_t destination;
  uint8_t source;
  uint8_t length;
  uint8_t data[8];
  size_t deliveredBefore;  // messages handed on before this frame went out
};

class TFakeTpIo : public TTpIo {
public:
  ~TFakeTpIo() override {
    for (IsoMsgHandle m : delivered) isoMsgFree(m);
  }

  bool sendFrame(uint8_t priority, uint32_t pgn, uint8_t destination, uint8_t source, uint8_t length,
                 const uint8_t* data) override {
    if (sendsLeft == 0) return false;
    if (sendsLeft > 0) --sendsLeft;
    TSentFrame f{priority, pgn, destination, source, length, {}, deliveredCount};
    std::memcpy(f.data, data, length > 8 ? 8 : length);
    frames.push_back(f);
    return true;
  }
  void deliver(IsoMsgHandle message) override {
    ++deliveredCount;
    // A receiver that is done with a message at once frees it before the engine goes on.
    if (freeOnDeliver) {
      isoMsgFree(message);
      return;
    }
    delivered.push_back(message);
  }
  bool roomToDeliver() override { return room; }
  uint32_t packetsPerCts(bool etp) override { return etp ? etpCts : tpCts; }
  int32_t nowMs() override { return now; }
  void sleepMs(int32_t ms) override {
    now += ms;
    slept += ms;
  }

  // Frames sent since the last call.
  std::vector<TSentFrame> take() {
    std::vector<TSentFrame> out;
    out.swap(frames);
    return out;
  }
  // Messages delivered since the last call (the caller frees them).
  std::vector<IsoMsgHandle> takeDelivered() {
    std::vector<IsoMsgHandle> out;
    out.swap(delivered);
    return out;
  }

  std::vector<TSentFrame> frames;
  std::vector<IsoMsgHandle> delivered;
  uint32_t tpCts = 16;
  uint32_t etpCts = 128;
  int32_t now = 0;
  int32_t slept = 0;
  int sendsLeft = -1;  // frames that still go out; -1 = all
  size_t deliveredCount = 0;
  bool freeOnDeliver = false;
  bool room = true;  // the way up takes more than what must be delivered
};

// A received frame as the data link hands it to the engines: a message record on the stack.
inline IsoMsg tpFrame(uint32_t pgn, uint8_t source, uint8_t destination, std::initializer_list<uint8_t> bytes) {
  IsoMsg m{};
  m.priority = 6;
  m.pgn = pgn;
  m.source = source;
  m.destination = destination;
  m.length = static_cast<uint32_t>(bytes.size() > 8 ? 8 : bytes.size());
  size_t i = 0;
  for (uint8_t b : bytes) {
    if (i < 8) m.payload[i++] = b;
  }
  return m;
}

inline IsoMsg tpFrame(const TSentFrame& sent) {
  IsoMsg m{};
  m.priority = sent.priority;
  m.pgn = sent.pgn;
  m.source = sent.source;
  m.destination = sent.destination;
  m.length = sent.length;
  std::memcpy(m.payload, sent.data, 8);
  return m;
}

// A message to send: length bytes of a counting pattern seeded by the length.
inline IsoMsgHandle tpMessage(uint32_t length, uint32_t pgn, uint8_t source, uint8_t destination, uint8_t status = 0) {
  IsoMsgHandle h = isoMsgAlloc(length, 0);
  IsoMsg* m = isoMsg(h);
  m->status = status;
  m->priority = 6;
  m->pgn = pgn;
  m->source = source;
  m->destination = destination;
  m->sourceHandle = m->destinationHandle = ISO_HANDLE_NONE;
  uint8_t* data = isoMsgData(h);
  for (uint32_t i = 0; i < length; ++i) data[i] = static_cast<uint8_t>(i * 7 + length + i / 251);
  return h;
}

inline bool tpPatternMatches(IsoMsgHandle h, uint32_t length) {
  const uint8_t* data = isoMsgData(h);
  if (isoMsg(h)->length != length || data == nullptr) return false;
  for (uint32_t i = 0; i < length; ++i) {
    if (data[i] != static_cast<uint8_t>(i * 7 + length + i / 251)) return false;
  }
  return true;
}

inline uint32_t tpLe(const uint8_t* at, int bytes) {
  uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | at[i];
  return value;
}
