// Two data links on one simulated bus: transfers both ways at the size edges with their
// content, BAM, faults injected on the bus, glenrick's module functions on the CAN port layer,
// and stopping while nobody reads.
#include <doctest/doctest.h>

#include <linux/can.h>

#include <memory>
#include <vector>

#include "protocol/ISO11783/base/src/can/canPort.h"
#include "protocol/ISO11783/base/src/can/socketCan.h"
#include "protocol/ISO11783/base/src/datalink/datalink.h"
#include "protocol/ISO11783/base/src/datalink/datalinkCore.h"
#include "protocol/ISO11783/base/tests/linkTestPorts.h"
#include "protocol/ISO11783/base/tests/tpFakeIo.h"
#include "sim/can/canHubFixture.h"

namespace {

constexpr uint8_t kA = 0x26;
constexpr uint8_t kB = 0x80;
constexpr uint8_t kC = 0x90;

struct TNode {
  TNode(uint8_t address, const TDataLinkTiming& timing) : port("can0"), link(port, boxes.transmit, boxes.confirmation, boxes.receive, 21, timing) {
    link.addAddress(address);
  }
  ~TNode() { link.stop(); }
  TBusLinkPort port;
  TLinkMailboxes boxes;
  TDataLink link;
};

struct TTwoNodes {
  TTwoNodes() : hub({"can0"}, {"--no-pacing"}) {
    REQUIRE(hub.running());
    TDataLinkTiming timing;
    timing.bamIntervalMs = 5;
    a = std::make_unique<TNode>(kA, timing);
    b = std::make_unique<TNode>(kB, timing);
  }
  SimCanHub hub;
  std::unique_ptr<TNode> a;
  std::unique_ptr<TNode> b;
};

// Sends length bytes of the test pattern from one node to the other (or to all) and checks what
// arrives and what the sender is told.
void transfer(TNode& from, TNode& to, uint8_t source, uint8_t destination, uint32_t length, uint32_t pgn = 0xE900) {
  CAPTURE(length);
  rtkMailboxPut(&from.boxes.transmit, tpMessage(length, pgn, source, destination, ISOMSG_CONFIRM));
  IsoMsgHandle got = nextMessage(to.boxes.receive, 8000);
  REQUIRE(got != nullptr);
  CHECK(tpPatternMatches(got, length));
  CHECK((isoMsg(got)->source == source && isoMsg(got)->destination == destination && isoMsg(got)->pgn == pgn));
  isoMsgFree(got);
  IsoMsgHandle confirmed = nextMessage(from.boxes.confirmation, 4000);
  REQUIRE(confirmed != nullptr);
  CHECK(isoMsg(confirmed)->status == ISOMSG_SENT);
  isoMsgFree(confirmed);
}

}  // namespace

TEST_SUITE("mux") {

TEST_CASE("transfers between two data links keep their content at every size edge both ways") {
  TTwoNodes bus;
  for (uint32_t length : {8u, 9u, 1785u, 1786u, 20000u}) {
    transfer(*bus.a, *bus.b, kA, kB, length);
    transfer(*bus.b, *bus.a, kB, kA, length);
  }
  transfer(*bus.a, *bus.b, kA, 0xFF, 100, 0xFECA);
  CHECK(bus.hub.count("can0", "dropped") == 0);
}

TEST_CASE("a transfer survives a lost packet and error frames and a bus-off and the link serves on") {
  TTwoNodes bus;
  REQUIRE(bus.hub.command("can0", "drop 1 match 0x00EB0000/0x00FF0000 skip 3"));
  transfer(*bus.a, *bus.b, kA, kB, 1000);
  CHECK(bus.hub.count("can0", "dropped") == 1);
  REQUIRE(bus.hub.command("can0", "drop 1 match 0x00EC0000/0x00FF0000"));  // the first RTS is lost
  rtkMailboxPut(&bus.a->boxes.transmit, tpMessage(100, 0xE900, kA, kB, ISOMSG_CONFIRM));
  IsoMsgHandle lost = nextMessage(bus.a->boxes.confirmation, 4000);
  REQUIRE(lost != nullptr);
  CHECK(isoMsg(lost)->status == ISOMSG_TIMED_OUT);
  isoMsgFree(lost);
  REQUIRE(bus.hub.command("can0", "error passive"));
  REQUIRE(bus.hub.command("can0", "error active"));
  // A's abort of the timed-out transfer names its PGN but no direction: reaching B after B's own
  // RTS to A of that PGN, it ends B's transfer too, as a responder's abort would. The way back
  // carries another PGN, so a slow reader at B cannot take the stale abort for A's answer.
  transfer(*bus.b, *bus.a, kB, kA, 500, 0xEF00);
  REQUIRE(bus.hub.command("can0", "busoff restart 200"));
  transfer(*bus.a, *bus.b, kA, kB, 3000);
  transfer(*bus.a, *bus.b, kA, kB, 8);
}

TEST_CASE("a full receive mailbox holds back neither the acknowledgement nor other transfers and each arrives once") {
  TTwoNodes bus;
  TDataLinkTiming timing;
  timing.bamIntervalMs = 5;
  TNode c(kC, timing);
  // B's reader is behind: its mailbox holds 100 frames of another node, and nobody reads it.
  auto flood = libbase::TCanSocket::open("can0");
  REQUIRE(flood);
  for (int i = 0; i < 100; ++i) {
    can_frame f{};
    f.can_id = CAN_EFF_FLAG | 0x18FECA81u;
    f.len = 1;
    f.data[0] = static_cast<uint8_t>(i);
    while (flood->write(f) == libbase::TCanResult::NoBuffers) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  REQUIRE(waitFor([&] { return rtkMailboxCount(&bus.b->boxes.receive) == 100; }));
  // A TP and an ETP transfer to B at once: each sender is told it went through (its 1500 ms wait
  // for the acknowledgement did not run out), while B's reader has not taken one message yet.
  rtkMailboxPut(&bus.a->boxes.transmit, tpMessage(1000, 0xE900, kA, kB, ISOMSG_CONFIRM));
  rtkMailboxPut(&c.boxes.transmit, tpMessage(3000, 0xE900, kC, kB, ISOMSG_CONFIRM));
  for (TNode* sender : {bus.a.get(), &c}) {
    IsoMsgHandle confirmed = nextMessage(sender->boxes.confirmation, 4000);
    REQUIRE(confirmed != nullptr);
    CHECK(isoMsg(confirmed)->status == ISOMSG_SENT);
    isoMsgFree(confirmed);
  }
  CHECK(rtkMailboxCount(&bus.b->boxes.receive) == 100);
  // The reader catches up: the frames in their order, then each transfer once.
  for (int i = 0; i < 100; ++i) {
    IsoMsgHandle m = nextMessage(bus.b->boxes.receive);
    REQUIRE(m != nullptr);
    CHECK((isoMsg(m)->source == 0x81 && isoMsgData(m)[0] == i));
    isoMsgFree(m);
  }
  int fromA = 0;
  int fromC = 0;
  while (IsoMsgHandle m = nextMessage(bus.b->boxes.receive, 300)) {
    if (isoMsg(m)->source == kA && tpPatternMatches(m, 1000)) ++fromA;
    if (isoMsg(m)->source == kC && tpPatternMatches(m, 3000)) ++fromC;
    isoMsgFree(m);
  }
  CHECK(fromA == 1);
  CHECK(fromC == 1);
}

TEST_CASE("glenrick's data link comes up on the CAN port layer's port and answers its probe") {
  SimCanHub hub({"can0"}, {"--no-pacing"});
  REQUIRE(hub.running());
  REQUIRE(canPortInit(17));
  REQUIRE(canPortRegisterDriver(0, socketCanDriver, 0, 1000));
  TLinkMailboxes boxes;
  CHECK_FALSE(datalinkInit(&boxes.transmit, &boxes.confirmation, nullptr, 21));
  CHECK_FALSE(datalinkUp());
  REQUIRE(datalinkSetCanPort(0));
  REQUIRE(datalinkInit(&boxes.transmit, &boxes.confirmation, &boxes.receive, 21));
  CHECK_FALSE(datalinkSetCanPort(3));
  CHECK(datalinkCanPort() == 0);
  CHECK_FALSE(datalinkAddAddress(254));
  CHECK(datalinkAddAddress(kA));

  auto peer = libbase::TCanSocket::open("can0");
  REQUIRE(peer);
  REQUIRE(peer->setReceiveTimeout(2000));
  can_frame probe{};
  probe.can_id = CAN_EFF_FLAG | 0x18EF2680u;
  probe.len = 8;
  const uint8_t request[8] = {0xFE, 0x00, 0x77, 0, 0, 0, 0, 0};
  std::memcpy(probe.data, request, 8);
  REQUIRE(peer->write(probe) == libbase::TCanResult::Ok);
  can_frame answer{};
  REQUIRE(peer->read(answer) == libbase::TCanResult::Ok);
  CHECK(answer.can_id == (CAN_EFF_FLAG | 0x00EF8026u));
  CHECK((answer.len == 7 && answer.data[0] == 0xFF && answer.data[2] == 0x77));

  // The packets per CTS are clamped and reported back.
  const uint32_t tp = datalinkSetTpMaxCts(300);
  CHECK(datalinkTpMaxCts() == 255);
  CHECK(datalinkSetTpMaxCts(3) == 255);
  CHECK(datalinkTpMaxCts() == 16);
  datalinkSetTpMaxCts(tp);
  const uint32_t etp = datalinkSetEtpMaxCts(255);
  CHECK(datalinkEtpMaxCts() == 255);
  datalinkSetEtpMaxCts(etp);

  datalinkShutdown();
  CHECK_FALSE(datalinkUp());
  CHECK(datalinkSetCanPort(0));
  canPortClose(0);
}

TEST_CASE("the data link stops while the mailboxes it fills are full and nobody reads them") {
  TTwoNodes bus;
  auto flood = libbase::TCanSocket::open("can0");
  REQUIRE(flood);
  can_frame f{};
  f.can_id = CAN_EFF_FLAG | 0x18FECA81u;
  f.len = 8;
  for (int i = 0; i < 300; ++i) {
    while (flood->write(f) == libbase::TCanResult::NoBuffers) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  CHECK(waitFor([&] { return rtkMailboxCount(&bus.a->boxes.receive) == 100; }));
  const int32_t start = rtkTimeMs();
  bus.a->link.stop();
  bus.b->link.stop();
  CHECK(rtkTimeMsDiff(rtkTimeMs(), start) < 2000);
}

}  // TEST_SUITE
