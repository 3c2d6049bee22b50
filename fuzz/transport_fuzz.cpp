// Fuzz target: TP, ETP and BAM frames as they arrive from the bus, in any order and with any
// sizes, fed to the receive sessions (reassembly) and to a transmit session whose receiver
// answers with them; time moves on between frames so that the time-outs run too.
//
// Input: a first byte for the sending side (its message size, 9 bytes to an ETP length), then
// records of 11 bytes: kind (bits 0-1 the PGN: TP.CM, ETP.CM, TP.DT, ETP.DT; bit 2 to the
// sending side; bits 3-7 the milliseconds before it, times 50), source, destination, 8 data
// bytes. Announced ETP sizes above 200 000 are folded below it to keep the memory in bounds.
// link: isobase base linuxbase rtkernel
#include <cstdint>
#include <cstring>

#include "fuzz/fuzzSupport.h"
#include "protocol/ISO11783/base/src/datalink/isoFrame.h"
#include "protocol/ISO11783/base/src/transport/tpFrames.h"
#include "protocol/ISO11783/base/src/transport/tpRxEngine.h"
#include "protocol/ISO11783/base/src/transport/tpTxSession.h"

namespace {

using fuzzsupport::expect;

class TFuzzIo : public TTpIo {
public:
  bool sendFrame(uint8_t priority, uint32_t pgn, uint8_t, uint8_t, uint8_t length, const uint8_t* data) override {
    expect(priority <= 7 && length == 8 && data != nullptr, "frame out of shape");
    expect(pgn == ISO_PGN_TP_CM || pgn == ISO_PGN_ETP_CM || pgn == ISO_PGN_TP_DT || pgn == ISO_PGN_ETP_DT,
           "frame of another PGN");
    ++frames;
    return (frames & 0x3F) != 0;  // now and then a frame does not go out
  }
  void deliver(IsoMsgHandle message) override {
    const IsoMsg* m = isoMsg(message);
    expect(m != nullptr && isoMsgData(message) != nullptr, "delivered message without payload");
    if (m->status == ISOMSG_PROGRESS) {
      expect(m->length == 10 && isoMsgData(message)[0] == 4, "progress report out of shape");
    } else {
      expect(m->length >= TP_MIN_SIZE && m->length <= ETP_MAX_SIZE, "reassembled size out of range");
    }
    isoMsgFree(message);
  }
  uint32_t packetsPerCts(bool etp) override { return etp ? 128 : 16; }
  int32_t nowMs() override { return now; }
  void sleepMs(int32_t ms) override { now += ms; }

  int32_t now = 0;
  uint32_t frames = 0;
};

constexpr uint32_t kPgns[4] = {ISO_PGN_TP_CM, ISO_PGN_ETP_CM, ISO_PGN_TP_DT, ISO_PGN_ETP_DT};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::setUp();
  isoMsgPoolReady();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint16_t poolBefore = isoMsgPoolUsed();
  {
    TFuzzIo io;
    TTpRxEngine rx(io);
    TTpTxSession tx(io);
    const uint32_t length = 9u + static_cast<uint32_t>(data[0]) * 13u;  // up to ETP sizes
    IsoMsgHandle message = isoMsgAlloc(length, 0);
    IsoMsg* m = isoMsg(message);
    m->status = ISOMSG_CONFIRM;
    m->priority = 6;
    m->pgn = 0xE900;
    m->source = 0x26;
    m->destination = 0x80;
    std::memset(isoMsgData(message), 0x5A, length);
    tx.begin(message, io.now);

    for (size_t at = 1; at + 11 <= size; at += 11) {
      const uint8_t* r = data + at;
      io.now += (r[0] >> 3) * 50;
      IsoMsg frame{};
      frame.pgn = kPgns[r[0] & 3];
      frame.source = r[1];
      frame.destination = r[2];
      frame.length = 8;
      frame.priority = 6;
      std::memcpy(frame.payload, r + 3, 8);
      if (frame.pgn == ISO_PGN_ETP_CM && frame.payload[0] == ETP_CM_RTS) {
        uint32_t announced = static_cast<uint32_t>(frame.payload[1]) | (static_cast<uint32_t>(frame.payload[2]) << 8) |
                             (static_cast<uint32_t>(frame.payload[3]) << 16) | (static_cast<uint32_t>(frame.payload[4]) << 24);
        if (announced > 200000) announced = 1786 + announced % 198214;
        for (int i = 0; i < 4; ++i) frame.payload[1 + i] = static_cast<uint8_t>(announced >> (8 * i));
      }
      if ((r[0] & 4) != 0) {
        tx.reply(frame, frame.payload, io.now);
        tx.expire(io.now);
      } else {
        rx.handle(frame, frame.payload, io.now);
      }
      rx.expire(io.now);
      expect(rx.activeSessions() <= TP_RX_SESSIONS, "more sessions than there are");
    }
    if (!tx.active()) {
      IsoMsgHandle done = tx.take();
      const uint8_t status = isoMsg(done)->status;
      expect(status == ISOMSG_CONFIRM || status == ISOMSG_TIMED_OUT || status == ISOMSG_ABORTED,
             "transfer ended with another status");
      isoMsgFree(done);
    }
  }
  expect(isoMsgPoolUsed() == poolBefore, "messages left over");
  return 0;
}
