// Two glenrick daemons on one simulated bus, with clients on each: address conflicts between
// them, transfers both ways through the transport protocols, the peer node of the run command,
// and the initial address remembered across a restart.
#include <doctest/doctest.h>

#include <signal.h>

#include <string>
#include <thread>

#include "apps/glenrick/tests/glenrickClients.h"
#include "apps/glenrick/tests/glenrickProcess.h"
#include "protocol/ISO11783/base/tests/muxTestClient.h"
#include "sim/can/canHubFixture.h"
#include "tests/support/testFolder.h"

namespace Mux = Isobus::Mux;

namespace {

const TIsoName kLow(0x80001900u, 0x00400010u);   // self-configurable, the lower NAME
const TIsoName kHigh(0x80001900u, 0x00400020u);  // self-configurable, higher

Mux::Message message(uint32_t pgn, uint16_t source, uint16_t destination, size_t length, uint8_t status) {
  Mux::Message m;
  m.pgn = pgn;
  m.sourceHandle = source;
  m.destinationHandle = destination;
  m.priority = 6;
  m.status = status;
  for (size_t i = 0; i < length; ++i) m.data.push_back(static_cast<uint8_t>(i * 7 + 1));
  return m;
}

}  // namespace

TEST_SUITE("e2e") {

TEST_CASE("two glenrick daemons on one bus: claims in conflict and transfers between their clients") {
  SimCanHub hub({"can0"});
  REQUIRE(hub.running());
  TestFolder folder;
  TGlenrick first(folder, {"-n", "-i", "0"}, "first");
  TGlenrick second(folder, {"-n", "-i", "0"}, "second");
  REQUIRE(first.waitOutput("DOREZU Dezez is running\n"));
  REQUIRE(second.waitOutput("DOREZU Dezez is running\n"));

  TMuxTestClient a(first.port());
  TMuxTestClient b(second.port());
  REQUIRE(connectTo(a));
  REQUIRE(connectTo(b));
  const int ha = a.registerName(kLow, 0x80);
  REQUIRE(ha == 0);
  Mux::AdrTableInformation entry;
  REQUIRE(a.waitEntry(0, true, &entry));
  CHECK(entry.address == 0x80);
  // The second node's control function wants the same address with a higher NAME: it loses and,
  // being self-configurable, moves on to the next free address.
  const int hb = b.registerName(kHigh, 0x80);
  REQUIRE(hb == 0);
  REQUIRE(b.waitEntry(0, true, &entry, 8000));
  CHECK(entry.address == 0x81);
  const int bOnA = handleOfName(a, kHigh, 0x81);
  const int aOnB = handleOfName(b, kLow, 0x80);
  REQUIRE(bOnA >= 30);
  REQUIRE(aOnB >= 30);

  b.send(Mux::AcceptPGN{0xE700});
  b.send(Mux::AcceptPGN{0xFE40});
  a.send(Mux::AcceptPGN{0xE600});
  REQUIRE(b.sync(static_cast<uint16_t>(hb), 0xE700));
  REQUIRE(a.sync(static_cast<uint16_t>(ha), 0xE600));

  // TP to one destination, with a confirmation.
  const Mux::Message tp = message(0xE700, 0, static_cast<uint16_t>(bOnA), 100, 1);
  a.send(tp);
  Mux::Message got;
  REQUIRE(b.waitMessage([](const Mux::Message& m) { return m.pgn == 0xE700; }, &got));
  CHECK(got.data == tp.data);
  CHECK(got.sourceAddress == 0x80);
  CHECK(got.sourceHandle == aOnB);
  CHECK(a.waitMessage([](const Mux::Message& m) { return m.pgn == 0xE700 && m.status == 2; }));

  // BAM to all.
  const Mux::Message bam = message(0xFE40, 0, 0xFFFF, 300, 0);
  a.send(bam);
  REQUIRE(b.waitMessage([](const Mux::Message& m) { return m.pgn == 0xFE40; }, &got, 8000));
  CHECK(got.data == bam.data);

  // ETP the other way.
  const Mux::Message etp = message(0xE600, 0, static_cast<uint16_t>(aOnB), 2000, 1);
  b.send(etp);
  REQUIRE(a.waitMessage([](const Mux::Message& m) { return m.pgn == 0xE600; }, &got, 10000));
  CHECK(got.data == etp.data);
  CHECK(b.waitMessage([](const Mux::Message& m) { return m.pgn == 0xE600 && m.status == 2; }));

  // A client killed in the middle of a transfer leaves both daemons serving.
  const uint64_t framesBefore = hub.count("can0", "frames");
  b.send(message(0xE600, 0, static_cast<uint16_t>(aOnB), 20000, 1));
  REQUIRE(SimCanHub::waitUntil([&] { return hub.count("can0", "frames") > framesBefore + 2; }));
  b.closeSocket(false);
  TMuxTestClient c(second.port());
  REQUIRE(connectTo(c));
  CHECK(c.registerName(TIsoName(0x00001900u, 0x00400030u), 0x70) >= 0);
  a.send(message(0xE500, 0, 0xFFFF, 3, 0));
  CHECK(first.err().find("Sanitizer") == std::string::npos);
}

TEST_CASE("the peer node claims its address through its own glenrick and restarts on the same address") {
  SimCanHub hub({"can0"});
  REQUIRE(hub.running());
  TestFolder folder;
  TGlenrick terminal(folder, {"-n", "-i", "0"}, "terminal");
  REQUIRE(terminal.waitOutput("DOREZU Dezez is running\n"));
  TMuxTestClient watcher(terminal.port());
  REQUIRE(connectTo(watcher));
  const TIsoName peerName = TIsoName::fromU64(0xA000190000400020ull);
  {
    TGlenrick node(folder, {"-n", "-i", "0"}, "node");
    REQUIRE(node.waitOutput("DOREZU Dezez is running\n"));
    const std::string peerBin = std::string(NOZZLE_BIN_DIR) + "/sim-isopeer";
    TChild peer({peerBin, "-p", std::to_string(node.port()), "-a", "0x91"}, folder.file("peer.out"));
    CHECK(handleOfName(watcher, peerName, 0x91) >= 30);
    REQUIRE(TGlenrick::waitText(folder.file("peer.out"), "holds address 0x91"));
    node.signal(SIGTERM);
    int code = -1;
    CHECK(node.waitExit(5000, &code));
  }
  // A new start of the node: the peer asks for 0x92 and gets 0x91, the address it held last.
  watcher.clear();
  TGlenrick node(folder, {"-n", "-i", "0"}, "node2", folder.file("node.home"));
  REQUIRE(node.waitOutput("DOREZU Dezez is running\n"));
  TChild peer({std::string(NOZZLE_BIN_DIR) + "/sim-isopeer", "-p", std::to_string(node.port()), "-a", "0x92"},
              folder.file("peer2.out"));
  CHECK(TGlenrick::waitText(folder.file("peer2.out"), "holds address 0x91", 8000));
}

}  // TEST_SUITE
