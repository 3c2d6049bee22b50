// The sending side of TP, ETP and BAM, driven frame by frame, and transfers between a sending
// and a receiving engine wired to each other.
#include <doctest/doctest.h>

#include <algorithm>
#include <vector>

#include "protocol/ISO11783/base/src/transport/bamSender.h"
#include "protocol/ISO11783/base/src/transport/tpFrames.h"
#include "protocol/ISO11783/base/src/transport/tpRxEngine.h"
#include "protocol/ISO11783/base/src/transport/tpTxSession.h"
#include "protocol/ISO11783/base/tests/tpFakeIo.h"

namespace {

constexpr uint8_t kUs = 0x26;
constexpr uint8_t kPeer = 0x80;
constexpr uint32_t kPgn = 0xE900;

// A reply of the peer to our transfer (the control picks the protocol; packets is also the size
// of an acknowledgement).
IsoMsg reply(uint16_t control, uint32_t packets, uint32_t next, uint32_t pgn = kPgn, uint8_t source = kPeer) {
  IsoMsg m{};
  m.pgn = tpCmBuild(control, packets, packets, next, pgn, 1, m.payload);
  m.source = source;
  m.destination = kUs;
  m.length = 8;
  return m;
}

void answer(TTpTxSession& session, const IsoMsg& m, int32_t now) { session.reply(m, m.payload, now); }

std::vector<TSentFrame> dataFrames(const std::vector<TSentFrame>& frames) {
  std::vector<TSentFrame> out;
  for (const TSentFrame& f : frames) {
    if (f.pgn == ISO_PGN_TP_DT || f.pgn == ISO_PGN_ETP_DT) out.push_back(f);
  }
  return out;
}

// Moves every frame one side sent to the other until neither sends more, then lets the clock
// run on to the next time-out when the transfer is not over yet.
void pump(TFakeTpIo& txIo, TTpTxSession& tx, TFakeTpIo& rxIo, TTpRxEngine& rx, int rounds = 100000) {
  for (int i = 0; i < rounds && tx.active(); ++i) {
    const std::vector<TSentFrame> down = txIo.take();
    for (const TSentFrame& f : down) {
      const IsoMsg m = tpFrame(f);
      rx.handle(m, m.payload, rxIo.now);
    }
    const std::vector<TSentFrame> up = rxIo.take();
    for (const TSentFrame& f : up) {
      const IsoMsg m = tpFrame(f);
      tx.reply(m, m.payload, txIo.now);
    }
    if (down.empty() && up.empty()) {
      const int32_t wait = tx.msUntilDue(txIo.now);
      txIo.now += wait;
      rxIo.now += wait;
      tx.expire(txIo.now);
      rx.expire(rxIo.now);
    }
  }
}

}  // namespace

TEST_SUITE("mux") {

TEST_CASE("a 9-byte message goes as RTS and two packets on the CTS and ends with the acknowledgement") {
  TFakeTpIo io;
  TTpTxSession tx(io);
  tx.begin(tpMessage(9, kPgn, kUs, kPeer, ISOMSG_CONFIRM), 0);
  std::vector<TSentFrame> sent = io.take();
  REQUIRE(sent.size() == 1);
  CHECK((sent[0].pgn == ISO_PGN_TP_CM && sent[0].destination == kPeer && sent[0].source == kUs));
  const uint8_t rts[8] = {TP_CM_RTS, 9, 0, 2, 0xFF, 0x00, 0xE9, 0x00};
  CHECK(std::equal(rts, rts + 8, sent[0].data));
  CHECK(tx.msUntilDue(0) == 1500);
  io.now = 10;
  answer(tx, reply(TP_CM_CTS, 2, 1), 10);
  sent = io.take();
  REQUIRE(sent.size() == 2);
  CHECK((sent[0].pgn == ISO_PGN_TP_DT && sent[0].priority == 7 && sent[0].data[0] == 1 && sent[1].data[0] == 2));
  CHECK((sent[1].data[3] == 0xFF && sent[1].data[7] == 0xFF));
  CHECK(tx.msUntilDue(10) == 1500);
  CHECK(tx.take() == nullptr);  // still running
  answer(tx, reply(TP_CM_EOMA, 9, 0), 20);
  CHECK_FALSE(tx.active());
  IsoMsgHandle done = tx.take();
  REQUIRE(done != nullptr);
  CHECK(isoMsg(done)->status == ISOMSG_CONFIRM);  // the release step turns it into "sent"
  isoMsgFree(done);
}

TEST_CASE("TP carries up to 1785 bytes and ETP from 1786 on") {
  for (uint32_t length : {1785u, 1786u}) {
    TFakeTpIo io;
    TTpTxSession tx(io);
    tx.begin(tpMessage(length, kPgn, kUs, kPeer), 0);
    const std::vector<TSentFrame> sent = io.take();
    REQUIRE(sent.size() == 1);
    if (length == 1785) {
      CHECK((sent[0].pgn == ISO_PGN_TP_CM && sent[0].data[0] == TP_CM_RTS && sent[0].data[3] == 255));
    } else {
      CHECK((sent[0].pgn == ISO_PGN_ETP_CM && sent[0].data[0] == ETP_CM_RTS && tpLe(sent[0].data + 1, 4) == 1786));
    }
  }
}

TEST_CASE("a CTS of 0 packets holds and a CTS beyond the message gets only the packets that exist") {
  TFakeTpIo io;
  TTpTxSession tx(io);
  tx.begin(tpMessage(30, kPgn, kUs, kPeer), 0);  // 5 packets
  io.take();
  answer(tx, reply(TP_CM_CTS, 0, 0xFF), 1000);
  CHECK(io.take().empty());
  CHECK(tx.msUntilDue(1000) == 1500);
  answer(tx, reply(TP_CM_CTS, 16, 4), 2000);
  std::vector<TSentFrame> sent = dataFrames(io.take());
  REQUIRE(sent.size() == 2);
  CHECK((sent[0].data[0] == 4 && sent[1].data[0] == 5 && sent[1].data[3] == 0xFF));
  // A first packet beyond the end is a request the message cannot serve.
  answer(tx, reply(TP_CM_CTS, 1, 6), 2100);
  sent = io.take();
  REQUIRE(sent.size() == 1);
  CHECK((sent[0].data[0] == TP_CM_ABORT && sent[0].data[1] == TP_ABORT_NO_RESOURCES));
  IsoMsgHandle done = tx.take();
  REQUIRE(done != nullptr);
  CHECK(isoMsg(done)->status == ISOMSG_TIMED_OUT);
  isoMsgFree(done);
}

TEST_CASE("a silent receiver times the transfer out and an abort from it ends the transfer") {
  struct Case {
    bool etp;
    bool receiverAborts;
    uint8_t status;
  };
  for (Case c : {Case{false, false, ISOMSG_TIMED_OUT}, Case{true, false, ISOMSG_TIMED_OUT},
                 Case{false, true, ISOMSG_ABORTED}, Case{true, true, ISOMSG_ABORTED}}) {
    CAPTURE(c.etp);
    CAPTURE(c.receiverAborts);
    TFakeTpIo io;
    TTpTxSession tx(io);
    tx.begin(tpMessage(c.etp ? 5000 : 100, kPgn, kUs, kPeer, ISOMSG_CONFIRM), 0);
    io.take();
    // Answers from another node, about another PGN, or of the other protocol do not count.
    answer(tx, reply(tpAbortControl(c.etp), 0, 0, kPgn, 0x81), 100);
    answer(tx, reply(tpAbortControl(!c.etp), 0, 0), 100);
    answer(tx, reply(tpAbortControl(c.etp), 0, 0, kPgn + 0x100), 100);
    answer(tx, reply(c.etp ? TP_CM_CTS : ETP_CM_CTS, 5, 1), 100);
    CHECK(tx.active());
    CHECK(io.take().empty());
    if (c.receiverAborts) {
      answer(tx, reply(tpAbortControl(c.etp), 0, 0), 200);
      CHECK(io.take().empty());
    } else {
      tx.expire(1499);
      CHECK(tx.active());
      tx.expire(1500);
      const std::vector<TSentFrame> sent = io.take();
      REQUIRE(sent.size() == 1);
      CHECK((sent[0].pgn == (c.etp ? ISO_PGN_ETP_CM : ISO_PGN_TP_CM) && sent[0].data[0] == TP_CM_ABORT &&
             sent[0].data[1] == TP_ABORT_TIMEOUT && sent[0].destination == kPeer));
    }
    IsoMsgHandle done = tx.take();
    REQUIRE(done != nullptr);
    CHECK(isoMsg(done)->status == c.status);
    isoMsgFree(done);
  }
}

TEST_CASE("an ETP window is announced with a DPO and numbered from 1") {
  TFakeTpIo io;
  TTpTxSession tx(io);
  const uint32_t length = 3000;  // 429 packets
  tx.begin(tpMessage(length, kPgn, kUs, kPeer), 0);
  io.take();
  answer(tx, reply(ETP_CM_CTS, 255, 300), 10);
  const std::vector<TSentFrame> sent = io.take();
  REQUIRE(sent.size() == 1 + 130);
  CHECK((sent[0].pgn == ISO_PGN_ETP_CM && sent[0].data[0] == ETP_CM_DPO && sent[0].data[1] == 130 &&
         tpLe(sent[0].data + 2, 3) == 299));
  CHECK((sent[1].pgn == ISO_PGN_ETP_DT && sent[1].data[0] == 1 && sent[130].data[0] == 130));
  // Packet 300 starts at byte 2093; the message's pattern at that byte.
  CHECK(sent[1].data[1] == static_cast<uint8_t>(2093 * 7 + length + 2093 / 251));
  // Packets granted from a next packet of 0 name nothing: ignored.
  answer(tx, reply(ETP_CM_CTS, 5, 0), 20);
  CHECK(io.take().empty());
  CHECK(tx.active());
}

TEST_CASE("a long window is paced to about two packets a millisecond") {
  TFakeTpIo io;
  TTpTxSession tx(io);
  tx.begin(tpMessage(1785, kPgn, kUs, kPeer), 0);
  answer(tx, reply(TP_CM_CTS, 255, 1), 0);
  CHECK(dataFrames(io.take()).size() == 255);
  // Frames take no time here, so the pauses make up the whole pace.
  CHECK(io.slept >= 100);
  CHECK(io.slept <= 127);
}

TEST_CASE("a request that cannot go out or a message no protocol carries fails at once") {
  TFakeTpIo io;
  io.sendsLeft = 0;
  TTpTxSession tx(io);
  tx.begin(tpMessage(100, kPgn, kUs, kPeer, ISOMSG_CONFIRM), 0);
  IsoMsgHandle done = tx.take();
  REQUIRE(done != nullptr);
  CHECK(isoMsg(done)->status == ISOMSG_TIMED_OUT);
  isoMsgFree(done);
  io.sendsLeft = -1;
  tx.begin(tpMessage(100, kPgn, kUs, 0xFF), 0);
  done = tx.take();
  REQUIRE(done != nullptr);
  CHECK(isoMsg(done)->status == ISOMSG_TIMED_OUT);
  CHECK(io.take().empty());
  isoMsgFree(done);
}

TEST_CASE("a BAM announces the message and sends a packet every 60 ms") {
  TFakeTpIo io;
  TBamSender bam(io);
  bam.begin(tpMessage(9, 0xFECA, kUs, 0xFF, ISOMSG_CONFIRM), 0);
  std::vector<TSentFrame> sent = io.take();
  REQUIRE(sent.size() == 1);
  const uint8_t announce[8] = {TP_CM_BAM, 9, 0, 2, 0xFF, 0xCA, 0xFE, 0x00};
  CHECK((sent[0].destination == 0xFF && std::equal(announce, announce + 8, sent[0].data)));
  bam.step(59);
  CHECK(io.take().empty());
  CHECK(bam.msUntilDue(59) == 1);
  bam.step(60);
  bam.step(60);
  sent = io.take();
  REQUIRE(sent.size() == 1);
  CHECK((sent[0].pgn == ISO_PGN_TP_DT && sent[0].destination == 0xFF && sent[0].data[0] == 1));
  bam.step(119);
  CHECK(bam.active());
  bam.step(120);
  sent = io.take();
  REQUIRE(sent.size() == 1);
  CHECK((sent[0].data[0] == 2 && sent[0].data[1] == 7 * 7 + 9 && sent[0].data[2] == 8 * 7 + 9 && sent[0].data[3] == 0xFF));
  CHECK_FALSE(bam.active());
  IsoMsgHandle done = bam.take();
  CHECK(isoMsg(done)->status == ISOMSG_CONFIRM);
  isoMsgFree(done);
}

TEST_CASE("a BAM longer than 1785 bytes or with a packet that did not go out fails") {
  TFakeTpIo io;
  TBamSender bam(io);
  bam.begin(tpMessage(1786, 0xFECA, kUs, 0xFF), 0);
  CHECK(io.take().empty());
  IsoMsgHandle done = bam.take();
  REQUIRE(done != nullptr);
  CHECK(isoMsg(done)->status == ISOMSG_TIMED_OUT);
  isoMsgFree(done);

  io.sendsLeft = 3;
  bam.begin(tpMessage(100, 0xFECA, kUs, 0xFF), 0);
  for (int32_t t = 60; bam.active(); t += 60) bam.step(t);
  CHECK(io.take().size() == 3);
  done = bam.take();
  CHECK(isoMsg(done)->status == ISOMSG_TIMED_OUT);
  isoMsgFree(done);
}

TEST_CASE("transfers between a sending and a receiving engine keep their content at the size edges") {
  for (uint32_t length : {9u, 1785u, 1786u, 149644u}) {
    for (uint32_t perCts : {16u, 255u}) {
      CAPTURE(length);
      CAPTURE(perCts);
      TFakeTpIo txIo;
      TFakeTpIo rxIo;
      rxIo.tpCts = perCts;
      rxIo.etpCts = perCts;
      TTpTxSession tx(txIo);
      TTpRxEngine rx(rxIo);
      tx.begin(tpMessage(length, kPgn, kUs, kPeer, ISOMSG_CONFIRM), 0);
      pump(txIo, tx, rxIo, rx);
      IsoMsgHandle sent = tx.take();
      REQUIRE(sent != nullptr);
      CHECK(isoMsg(sent)->status == ISOMSG_CONFIRM);
      isoMsgFree(sent);
      std::vector<IsoMsgHandle> up = rxIo.takeDelivered();
      REQUIRE(up.size() == 1);
      CHECK(tpPatternMatches(up[0], length));
      CHECK((isoMsg(up[0])->source == kUs && isoMsg(up[0])->destination == kPeer && isoMsg(up[0])->pgn == kPgn));
      isoMsgFree(up[0]);
    }
  }
}

TEST_CASE("a transfer survives lost data packets through the receiver's repeated CTS") {
  TFakeTpIo txIo;
  TFakeTpIo rxIo;
  TTpTxSession tx(txIo);
  TTpRxEngine rx(rxIo);
  const uint32_t length = 5000;
  tx.begin(tpMessage(length, kPgn, kUs, kPeer), 0);
  size_t dataSeen = 0;
  for (int i = 0; i < 10000 && tx.active(); ++i) {
    for (const TSentFrame& f : txIo.take()) {
      // Every 37th data packet is lost on the way.
      if (f.pgn == ISO_PGN_ETP_DT && ++dataSeen % 37 == 0) continue;
      const IsoMsg m = tpFrame(f);
      rx.handle(m, m.payload, rxIo.now);
    }
    const std::vector<TSentFrame> up = rxIo.take();
    for (const TSentFrame& f : up) {
      const IsoMsg m = tpFrame(f);
      tx.reply(m, m.payload, txIo.now);
    }
    if (up.empty()) {
      const int32_t wait = std::max(0, rx.msUntilDue(rxIo.now));
      txIo.now += wait;
      rxIo.now += wait;
      rx.expire(rxIo.now);
      tx.expire(txIo.now);
    }
  }
  IsoMsgHandle sent = tx.take();
  REQUIRE(sent != nullptr);
  CHECK(isoMsg(sent)->status == 0);
  isoMsgFree(sent);
  std::vector<IsoMsgHandle> up = rxIo.takeDelivered();
  REQUIRE(up.size() == 1);
  CHECK(tpPatternMatches(up[0], length));
  isoMsgFree(up[0]);
}

}  // TEST_SUITE
