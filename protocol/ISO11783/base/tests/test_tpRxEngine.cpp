// The receive sessions of TP, ETP and BAM, driven frame by frame with their own clock.
#include <doctest/doctest.h>

#include <algorithm>
#include <vector>

#include "protocol/ISO11783/base/src/transport/tpFrames.h"
#include "protocol/ISO11783/base/src/transport/tpRxEngine.h"
#include "protocol/ISO11783/base/tests/tpFakeIo.h"

namespace {

constexpr uint8_t kPeer = 0x80;
constexpr uint8_t kUs = 0x26;
constexpr uint32_t kPgn = 0xEA00 - 0x100;  // some PDU1 parameter group: 0xE900

// The 8 data bytes of a CM frame.
IsoMsg cm(uint16_t control, uint32_t size, uint32_t packets, uint32_t next, uint32_t pgn = kPgn, uint8_t source = kPeer,
          uint8_t destination = kUs) {
  IsoMsg m{};
  m.pgn = tpCmBuild(control, size, packets, next, pgn, 0, m.payload);
  m.source = source;
  m.destination = destination;
  m.length = 8;
  return m;
}

// A data packet carrying bytes of the pattern of tpMessage for a message of that size.
IsoMsg dt(uint32_t sequence, uint32_t packet, uint32_t size, bool etp = false, uint8_t source = kPeer,
          uint8_t destination = kUs) {
  IsoMsg m{};
  m.pgn = etp ? ISO_PGN_ETP_DT : ISO_PGN_TP_DT;
  m.source = source;
  m.destination = destination;
  m.length = 8;
  m.payload[0] = static_cast<uint8_t>(sequence);
  for (uint32_t i = 0; i < 7; ++i) {
    const uint32_t at = (packet - 1) * 7 + i;
    m.payload[1 + i] = at < size ? static_cast<uint8_t>(at * 7 + size + at / 251) : 0xFF;
  }
  return m;
}

void feed(TTpRxEngine& engine, const IsoMsg& m, int32_t now) { engine.handle(m, m.payload, now); }

struct Expect {
  uint8_t control;
  uint32_t a;  // CTS: granted; abort: reason; EOMA: size
  uint32_t b;  // CTS: next
};

// The one frame the engine sent, checked by control byte and its two main fields.
void checkOne(TFakeTpIo& io, bool etp, Expect e, uint8_t to = kPeer) {
  const std::vector<TSentFrame> sent = io.take();
  REQUIRE(sent.size() == 1);
  const TSentFrame& f = sent[0];
  CHECK(f.pgn == (etp ? ISO_PGN_ETP_CM : ISO_PGN_TP_CM));
  CHECK(f.destination == to);
  CHECK(f.priority == 6);
  CHECK(f.data[0] == e.control);
  switch (e.control) {
    case TP_CM_CTS: CHECK(f.data[1] == e.a); CHECK(f.data[2] == e.b); break;
    case ETP_CM_CTS: CHECK(f.data[1] == e.a); CHECK(tpLe(f.data + 2, 3) == e.b); break;
    case TP_CM_ABORT: CHECK(f.data[1] == e.a); break;
    case TP_CM_EOMA: CHECK(tpLe(f.data + 1, 2) == e.a); CHECK(f.data[3] == e.b); break;
    case ETP_CM_EOMA: CHECK(tpLe(f.data + 1, 4) == e.a); break;
    default: break;
  }
}

// Feeds packets first..last of a TP message, one per ms.
void packets(TTpRxEngine& engine, TFakeTpIo& io, uint32_t first, uint32_t last, uint32_t size) {
  for (uint32_t p = first; p <= last; ++p) feed(engine, dt(p, p, size), ++io.now);
}

void freeAll(std::vector<IsoMsgHandle> messages) {
  for (IsoMsgHandle m : messages) isoMsgFree(m);
}

}  // namespace

TEST_SUITE("mux") {

TEST_CASE("a TP transfer is granted and reassembled and acknowledged and handed up") {
  TFakeTpIo io;
  TTpRxEngine engine(io);
  feed(engine, cm(TP_CM_RTS, 9, 2, 0), 0);
  checkOne(io, false, {TP_CM_CTS, 2, 1});
  feed(engine, dt(1, 1, 9), 1);
  CHECK(io.take().empty());
  feed(engine, dt(2, 2, 9), 2);
  checkOne(io, false, {TP_CM_EOMA, 9, 2});
  std::vector<IsoMsgHandle> up = io.takeDelivered();
  REQUIRE(up.size() == 1);
  const IsoMsg* m = isoMsg(up[0]);
  CHECK((m->pgn == kPgn && m->source == kPeer && m->destination == kUs && m->priority == 6 && m->status == 0));
  CHECK(tpPatternMatches(up[0], 9));
  CHECK(engine.activeSessions() == 0);
  freeAll(up);
}

TEST_CASE("a completed transfer is acknowledged before its report and the message are handed up") {
  // The acknowledgement waits for nothing that the receiver does with the message.
  for (const bool etp : {false, true}) {
    CAPTURE(etp);
    const uint32_t size = etp ? 2000 : 20;
    const uint32_t total = tpPackets(size);
    TFakeTpIo io;
    TTpRxEngine engine(io);
    IsoMsg first = dt(1, 1, size, etp);
    first.payload[1] = TP_POOL_TRANSFER;
    if (etp) {
      feed(engine, cm(ETP_CM_RTS, size, 0, 0, TP_PGN_VT_TO_ECU_POOL), 0);
      for (uint32_t offset = 0; offset < total; offset += 128) {
        const uint32_t count = std::min<uint32_t>(128, total - offset);
        feed(engine, cm(ETP_CM_DPO, 0, count, offset, TP_PGN_VT_TO_ECU_POOL), ++io.now);
        for (uint32_t k = 1; k <= count; ++k) feed(engine, offset + k == 1 ? first : dt(k, offset + k, size, true), ++io.now);
      }
    } else {
      feed(engine, cm(TP_CM_RTS, size, total, 0, TP_PGN_VT_TO_ECU_POOL), 0);
      feed(engine, first, ++io.now);
      packets(engine, io, 2, total, size);
    }
    const std::vector<TSentFrame> sent = io.take();
    REQUIRE(!sent.empty());
    const TSentFrame& eoma = sent.back();
    CHECK(eoma.data[0] == (etp ? ETP_CM_EOMA : TP_CM_EOMA));
    CHECK(tpLe(eoma.data + 1, etp ? 4 : 2) == size);
    CHECK((eoma.destination == kPeer && eoma.source == kUs && tpLe(eoma.data + 5, 3) == TP_PGN_VT_TO_ECU_POOL));
    // Before it only the in-progress report of the first packet; after it the completion, then the message.
    CHECK(eoma.deliveredBefore == 1);
    const std::vector<IsoMsgHandle> up = io.takeDelivered();
    REQUIRE(up.size() == 3);
    CHECK((isoMsg(up[1])->status == ISOMSG_PROGRESS && isoMsgData(up[1])[1] == TP_PROGRESS_COMPLETE));
    CHECK((isoMsg(up[2])->length == size && isoMsg(up[2])->status == 0 && isoMsgData(up[2])[0] == TP_POOL_TRANSFER));
    freeAll(up);
  }
}

TEST_CASE("while the way up is full no transfer is taken on and in-progress reports wait but a running one completes") {
  TFakeTpIo io;
  TTpRxEngine engine(io);
  feed(engine, cm(TP_CM_RTS, 100, 15, 0, TP_PGN_VT_TO_ECU_POOL), 0);
  io.take();
  IsoMsg first = dt(1, 1, 100);
  first.payload[1] = TP_POOL_TRANSFER;
  feed(engine, first, 1);
  CHECK(io.deliveredCount == 1);
  io.room = false;
  feed(engine, cm(TP_CM_RTS, 100, 15, 0, kPgn, 0x90), 2);
  checkOne(io, false, {TP_CM_ABORT, TP_ABORT_NO_RESOURCES, 0}, 0x90);
  feed(engine, cm(TP_CM_BAM, 100, 15, 0, 0xFECA, 0x91, 0xFF), 3);
  CHECK(io.take().empty());
  CHECK(engine.activeSessions() == 1);
  // A report is due a second later; it goes once there is room again.
  feed(engine, dt(2, 2, 100), 1500);
  CHECK(io.deliveredCount == 1);
  io.room = true;
  feed(engine, dt(3, 3, 100), 1501);
  CHECK(io.deliveredCount == 2);
  io.room = false;
  for (uint32_t p = 4; p <= 15; ++p) feed(engine, dt(p, p, 100), 1501 + p);
  checkOne(io, false, {TP_CM_EOMA, 100, 15});
  std::vector<IsoMsgHandle> up = io.takeDelivered();
  REQUIRE(up.size() == 4);
  CHECK(isoMsgData(up[2])[1] == TP_PROGRESS_COMPLETE);
  CHECK(isoMsg(up[3])->length == 100);
  freeAll(up);
}

TEST_CASE("announced sizes outside what each protocol carries are refused before anything is allocated") {
  struct Case {
    uint16_t control;
    uint32_t size;
    bool etp;
    bool taken;
  };
  const Case cases[] = {
      {TP_CM_RTS, 8, false, false},          {TP_CM_RTS, 9, false, true},
      {TP_CM_RTS, 1785, false, true},        {TP_CM_RTS, 0, false, false},
      {ETP_CM_RTS, 1785, true, false},       {ETP_CM_RTS, 1786, true, true},
      {ETP_CM_RTS, 117440505u, true, true},  {ETP_CM_RTS, 117440506u, true, false},
      {ETP_CM_RTS, 0xFFFFFFFFu, true, false},
  };
  for (const Case& c : cases) {
    CAPTURE(c.size);
    TFakeTpIo io;
    TTpRxEngine engine(io);
    const uint16_t used = isoMsgPoolUsed();
    feed(engine, cm(c.control, c.size, tpPackets(c.size), 0), 0);
    if (c.taken) {
      const uint32_t window = std::min<uint32_t>(c.etp ? 128 : 16, tpPackets(c.size));
      checkOne(io, c.etp, {static_cast<uint8_t>(c.etp ? ETP_CM_CTS : TP_CM_CTS), window, 1});
      CHECK(engine.activeSessions() == 1);
    } else {
      checkOne(io, c.etp, {TP_CM_ABORT, TP_ABORT_NO_RESOURCES, 0});
      CHECK(engine.activeSessions() == 0);
      CHECK(isoMsgPoolUsed() == used);
    }
  }
  // A BAM the size field cannot announce is not taken; nothing is answered to all.
  TFakeTpIo io;
  TTpRxEngine engine(io);
  feed(engine, cm(TP_CM_BAM, 8, 2, 0, kPgn, kPeer, 0xFF), 0);
  CHECK(engine.activeSessions() == 0);
  CHECK(io.take().empty());
}

TEST_CASE("connections to all and from the null or global address are not transfers") {
  TFakeTpIo io;
  TTpRxEngine engine(io);
  feed(engine, cm(TP_CM_RTS, 100, 15, 0, kPgn, kPeer, 0xFF), 0);
  feed(engine, cm(TP_CM_RTS, 100, 15, 0, kPgn, 0xFE, kUs), 0);
  feed(engine, cm(TP_CM_RTS, 100, 15, 0, kPgn, 0xFF, kUs), 0);
  feed(engine, cm(TP_CM_BAM, 100, 15, 0, kPgn, kPeer, kUs), 0);
  CHECK(io.take().empty());
  CHECK(engine.activeSessions() == 0);
}

TEST_CASE("the window a CTS grants is shared out between the active sessions") {
  TFakeTpIo io;
  TTpRxEngine engine(io);
  feed(engine, cm(TP_CM_RTS, 1000, 143, 0, kPgn, 0x81), 0);
  checkOne(io, false, {TP_CM_CTS, 16, 1}, 0x81);
  feed(engine, cm(TP_CM_RTS, 1000, 143, 0, kPgn, 0x82), 0);
  checkOne(io, false, {TP_CM_CTS, 16, 1}, 0x82);  // 16 / 2 is raised to 16
  for (uint8_t s = 0x83; s <= 0x85; ++s) {
    feed(engine, cm(ETP_CM_RTS, 50000, 0, 0, kPgn, s), 0);
    io.take();
  }
  feed(engine, cm(ETP_CM_RTS, 50000, 0, 0, kPgn, 0x86), 0);
  checkOne(io, true, {ETP_CM_CTS, 21, 1}, 0x86);  // six sessions share 128
  // -c 255 with one session grants 255; the sender's own limit from its RTS is kept.
  TFakeTpIo io2;
  io2.tpCts = 255;
  TTpRxEngine engine2(io2);
  feed(engine2, cm(TP_CM_RTS, 1785, 255, 0), 0);
  checkOne(io2, false, {TP_CM_CTS, 255, 1});
  IsoMsg limited = cm(TP_CM_RTS, 1785, 255, 0, kPgn, 0x90);
  limited.payload[4] = 8;
  feed(engine2, limited, 0);
  checkOne(io2, false, {TP_CM_CTS, 8, 1}, 0x90);
}

TEST_CASE("four sessions of ETP with 128 packets per CTS get 32 each") {
  TFakeTpIo io;
  TTpRxEngine engine(io);
  for (uint8_t s = 0x81; s <= 0x83; ++s) feed(engine, cm(ETP_CM_RTS, 5000, 0, 0, kPgn, s), 0);
  io.take();
  feed(engine, cm(ETP_CM_RTS, 5000, 0, 0, kPgn, 0x84), 0);
  checkOne(io, true, {ETP_CM_CTS, 32, 1}, 0x84);
}

TEST_CASE("a packet lost inside a window is asked for again as soon as the window's last one came") {
  TFakeTpIo io;
  TTpRxEngine engine(io);
  const uint32_t size = 140;  // 20 packets
  feed(engine, cm(TP_CM_RTS, size, 20, 0), 0);
  checkOne(io, false, {TP_CM_CTS, 16, 1});
  packets(engine, io, 1, 4, size);
  packets(engine, io, 6, 15, size);
  CHECK(io.take().empty());
  feed(engine, dt(16, 16, size), ++io.now);
  checkOne(io, false, {TP_CM_CTS, 16, 5});
  packets(engine, io, 5, 20, size);
  checkOne(io, false, {TP_CM_EOMA, size, 20});
  std::vector<IsoMsgHandle> up = io.takeDelivered();
  REQUIRE(up.size() == 1);
  CHECK(tpPatternMatches(up[0], size));
  freeAll(up);
}

TEST_CASE("a silent sender gets the CTS four more times and is aborted at the fifth time-out") {
  TFakeTpIo io;
  TTpRxEngine engine(io);
  feed(engine, cm(TP_CM_RTS, 100, 15, 0), 0);
  checkOne(io, false, {TP_CM_CTS, 15, 1});
  int32_t now = 0;
  for (int repeat = 0; repeat < 4; ++repeat) {
    CHECK(engine.msUntilDue(now) == 1500);
    engine.expire(now + 1499);
    CHECK(io.take().empty());
    now += 1500;
    engine.expire(now);
    checkOne(io, false, {TP_CM_CTS, 15, 1});
  }
  engine.expire(now + 1500);
  checkOne(io, false, {TP_CM_ABORT, TP_ABORT_TIMEOUT, 0});
  CHECK(engine.activeSessions() == 0);
  CHECK(engine.msUntilDue(now) == -1);
}

TEST_CASE("every packet that arrives between time-outs starts the retry count again") {
  TFakeTpIo io;
  TTpRxEngine engine(io);
  feed(engine, cm(TP_CM_RTS, 100, 15, 0), 0);
  io.take();
  int32_t now = 0;
  for (uint32_t p = 1; p <= 6; ++p) {
    for (int i = 0; i < 3; ++i) {
      now += 1500;
      engine.expire(now);
    }
    feed(engine, dt(p, p, 100), now);
    now += 750;
    engine.expire(now);
  }
  CHECK(engine.activeSessions() == 1);
}

TEST_CASE("forty sessions are taken and the forty-first is refused with reason 2") {
  TFakeTpIo io;
  TTpRxEngine engine(io);
  for (uint8_t s = 0; s < 40; ++s) feed(engine, cm(TP_CM_RTS, 100, 15, 0, kPgn, static_cast<uint8_t>(0x40 + s)), 0);
  CHECK(engine.activeSessions() == 40);
  io.take();
  feed(engine, cm(TP_CM_RTS, 100, 15, 0, kPgn, 0x90), 0);
  checkOne(io, false, {TP_CM_ABORT, TP_ABORT_NO_RESOURCES, 0}, 0x90);
  feed(engine, cm(ETP_CM_RTS, 5000, 0, 0, kPgn, 0x91), 0);
  checkOne(io, true, {TP_CM_ABORT, TP_ABORT_NO_RESOURCES, 0}, 0x91);
}

TEST_CASE("a second RTS of the same sender replaces its open session without an abort") {
  TFakeTpIo io;
  TTpRxEngine engine(io);
  const uint16_t used = isoMsgPoolUsed();
  feed(engine, cm(TP_CM_RTS, 100, 15, 0), 0);
  packets(engine, io, 1, 3, 100);
  io.take();
  feed(engine, cm(TP_CM_RTS, 30, 5, 0), io.now);
  checkOne(io, false, {TP_CM_CTS, 5, 1});
  CHECK(engine.activeSessions() == 1);
  CHECK(isoMsgPoolUsed() == used + 1);
  packets(engine, io, 1, 5, 30);
  checkOne(io, false, {TP_CM_EOMA, 30, 5});
  std::vector<IsoMsgHandle> up = io.takeDelivered();
  REQUIRE(up.size() == 1);
  CHECK(tpPatternMatches(up[0], 30));
  freeAll(up);
}

TEST_CASE("sequence number 0 and duplicates and numbers past the window or the message and short packets are ignored") {
  TFakeTpIo io;
  TTpRxEngine engine(io);
  const uint32_t size = 20;  // 3 packets, the last one carries 6 bytes
  feed(engine, cm(TP_CM_RTS, size, 3, 0), 0);
  io.take();
  feed(engine, dt(0, 1, size), 1);
  feed(engine, dt(1, 1, size), 2);
  feed(engine, dt(1, 1, size), 3);
  feed(engine, dt(255, 255, size), 4);
  feed(engine, dt(4, 4, size), 5);
  IsoMsg shortLast = dt(3, 3, size);
  shortLast.length = 5;  // 4 of the 6 bytes it has to carry
  feed(engine, dt(2, 2, size), 6);
  feed(engine, shortLast, 7);
  CHECK(io.take().empty());
  shortLast.length = 7;  // exactly the bytes that are left is enough
  feed(engine, shortLast, 8);
  checkOne(io, false, {TP_CM_EOMA, size, 3});
  std::vector<IsoMsgHandle> up = io.takeDelivered();
  REQUIRE(up.size() == 1);
  CHECK(tpPatternMatches(up[0], size));
  freeAll(up);
}

TEST_CASE("ETP windows follow the DPO and a DPO outside the message or the grant aborts the session") {
  const uint32_t size = 2000;  // 286 packets
  TFakeTpIo io;
  TTpRxEngine engine(io);
  feed(engine, cm(ETP_CM_RTS, size, 0, 0), 0);
  checkOne(io, true, {ETP_CM_CTS, 128, 1});
  for (uint32_t window = 0; window < 3; ++window) {
    const uint32_t offset = window * 128;
    const uint32_t count = window < 2 ? 128 : 30;
    feed(engine, cm(ETP_CM_DPO, 0, count, offset), ++io.now);
    for (uint32_t k = 1; k <= count; ++k) feed(engine, dt(k, offset + k, size, true), ++io.now);
    if (window < 2) checkOne(io, true, {ETP_CM_CTS, window == 0 ? 128u : 30u, offset + 129});
  }
  checkOne(io, true, {ETP_CM_EOMA, size, 0});
  std::vector<IsoMsgHandle> up = io.takeDelivered();
  REQUIRE(up.size() == 1);
  CHECK(tpPatternMatches(up[0], size));
  freeAll(up);

  struct Case {
    uint32_t packets;
    uint32_t offset;
  };
  for (Case c : {Case{0, 0}, Case{129, 0}, Case{128, 200}, Case{1, 286}, Case{1, 0xFFFFFF}}) {
    CAPTURE(c.packets);
    CAPTURE(c.offset);
    feed(engine, cm(ETP_CM_RTS, size, 0, 0), 0);
    io.take();
    feed(engine, cm(ETP_CM_DPO, 0, c.packets, c.offset), 1);
    checkOne(io, true, {TP_CM_ABORT, TP_ABORT_NO_RESOURCES, 0});
    CHECK(engine.activeSessions() == 0);
  }
}

TEST_CASE("a BAM is reassembled without answers and dropped when its packets stop") {
  TFakeTpIo io;
  TTpRxEngine engine(io);
  const uint32_t size = 1785;
  feed(engine, cm(TP_CM_BAM, size, 255, 0, 0xFECA, kPeer, 0xFF), 0);
  for (uint32_t p = 1; p <= 255; ++p) feed(engine, dt(p, p, size, false, kPeer, 0xFF), static_cast<int32_t>(p * 50));
  CHECK(io.take().empty());
  std::vector<IsoMsgHandle> up = io.takeDelivered();
  REQUIRE(up.size() == 1);
  CHECK(isoMsg(up[0])->destination == 0xFF);
  CHECK(tpPatternMatches(up[0], size));
  freeAll(up);

  // A sender that stops after its announcement, or after some packets, frees the session.
  feed(engine, cm(TP_CM_BAM, 100, 15, 0, 0xFECA, kPeer, 0xFF), 0);
  CHECK(engine.activeSessions() == 1);
  engine.expire(750);
  CHECK(engine.activeSessions() == 0);
  feed(engine, cm(TP_CM_BAM, 100, 15, 0, 0xFECA, kPeer, 0xFF), 0);
  feed(engine, dt(1, 1, 100, false, kPeer, 0xFF), 100);
  engine.expire(849);
  CHECK(engine.activeSessions() == 1);
  engine.expire(850);
  CHECK(engine.activeSessions() == 0);
  CHECK(io.take().empty());
}

TEST_CASE("an object pool transfer reports its progress at most once a second and its completion") {
  TFakeTpIo io;
  TTpRxEngine engine(io);
  const uint32_t size = 50000;  // 7143 packets
  const uint32_t total = tpPackets(size);
  feed(engine, cm(ETP_CM_RTS, size, 0, 0, TP_PGN_VT_TO_ECU_POOL), 0);
  io.take();
  uint32_t next = 1;
  while (next <= total) {
    const uint32_t count = std::min<uint32_t>(128, total - next + 1);
    feed(engine, cm(ETP_CM_DPO, 0, count, next - 1, TP_PGN_VT_TO_ECU_POOL), io.now);
    for (uint32_t k = 1; k <= count; ++k) {
      IsoMsg packet = dt(k, next - 1 + k, size, true);
      if (next - 1 + k == 1) packet.payload[1] = TP_POOL_TRANSFER;
      io.now += 2;  // about the bus rate
      feed(engine, packet, io.now);
    }
    next += count;
    io.take();
  }
  std::vector<IsoMsgHandle> up = io.takeDelivered();
  REQUIRE(up.size() >= 3);
  size_t running = 0;
  for (size_t i = 0; i + 2 < up.size(); ++i) {
    const IsoMsg* r = isoMsg(up[i]);
    REQUIRE(r->status == ISOMSG_PROGRESS);
    const uint8_t* d = isoMsgData(up[i]);
    CHECK((r->length == 10 && r->pgn == ISO_PGN_PROPRIETARY_A && d[0] == 4 && d[1] == TP_PROGRESS_RUNNING));
    CHECK(tpLe(d + 6, 4) == size);
    CHECK(tpLe(d + 2, 4) <= size);
    ++running;
  }
  CHECK(running <= static_cast<size_t>(io.now / 1000 + 1));
  CHECK(running >= static_cast<size_t>(io.now / 1000 - 1));
  const uint8_t* done = isoMsgData(up[up.size() - 2]);
  CHECK((done[1] == TP_PROGRESS_COMPLETE && tpLe(done + 2, 4) == size));
  CHECK(isoMsg(up.back())->status == 0);
  CHECK(isoMsg(up.back())->length == size);
  freeAll(up);
}

TEST_CASE("an abort from the sender ends its session and a reporting one says so") {
  TFakeTpIo io;
  TTpRxEngine engine(io);
  feed(engine, cm(TP_CM_RTS, 100, 15, 0, TP_PGN_VT_TO_ECU_POOL), 0);
  IsoMsg first = dt(1, 1, 100);
  first.payload[1] = TP_POOL_TRANSFER;
  feed(engine, first, 1);
  freeAll(io.takeDelivered());
  const uint16_t used = isoMsgPoolUsed();
  IsoMsg abort = cm(TP_CM_ABORT, 0, 0, 0, TP_PGN_VT_TO_ECU_POOL);
  abort.payload[1] = 1;
  feed(engine, abort, 2);
  CHECK(engine.activeSessions() == 0);
  std::vector<IsoMsgHandle> up = io.takeDelivered();
  REQUIRE(up.size() == 1);
  CHECK(isoMsgData(up[0])[1] == TP_PROGRESS_ABORTED);
  CHECK(tpLe(isoMsgData(up[0]) + 2, 4) == 7);
  freeAll(up);
  CHECK(isoMsgPoolUsed() == used - 1);
}

}  // TEST_SUITE
