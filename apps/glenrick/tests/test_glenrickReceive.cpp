// glenrick's receive path keeps serving the bus while its answers to senders without an address
// wait for their claims.
#include <doctest/doctest.h>

#include <string>

#include "apps/glenrick/tests/glenrickClients.h"
#include "apps/glenrick/tests/twoNodes.h"
#include "protocol/ISO11783/base/tests/muxTestClient.h"

namespace Mux = Isobus::Mux;

TEST_SUITE("e2e") {

TEST_CASE("DM3 requests from a sender without an address wait aside for its claim while another node's messages flow") {
  TwoNodes n;
  REQUIRE(n.up());
  const TIsoName watcherName = TIsoName::fromU64(0xA000190000400040ull);
  const TIsoName senderName = TIsoName::fromU64(0xA000190000400050ull);
  TMuxTestClient watcher(n.first.port());
  TMuxTestClient sender(n.second.port());
  REQUIRE(connectTo(watcher));
  REQUIRE(connectTo(sender));
  REQUIRE(watcher.registerName(watcherName, 0x90) == 0);
  REQUIRE(sender.registerName(senderName, 0xA0) == 0);
  watcher.send(Mux::AcceptPGN{0xFE40});
  REQUIRE(watcher.waitEntry(0, true, nullptr, 8000));
  REQUIRE(handleOfName(watcher, senderName, 0xA0, 8000) >= 30);

  // Four DM3 requests to the watcher's control function from 0x55, which has not claimed.
  for (int i = 0; i < 4; ++i) REQUIRE(n.bus.send("18EA9055#CCFE00"));
  // Then a message of the other node, then the claim of 0x55.
  Mux::Message m;
  m.pgn = 0xFE40;
  m.sourceHandle = 0;
  m.destinationHandle = Mux::kHandleAll;
  m.data = {9, 8, 7, 6, 5, 4, 3, 2};
  REQUIRE(sender.send(m));
  REQUIRE(n.bus.waitFor([](const TBusFrame& f) { return f.pgn == 0xFE40 && f.source == 0xA0; }));
  const TIsoName requester = TIsoName::fromU64(0x2000190000400077ull);
  REQUIRE(n.bus.send("18EEFF55#" + nameHex(requester)));

  REQUIRE(watcher.waitMessage([](const Mux::Message& x) { return x.pgn == 0xFE40 && x.sourceAddress == 0xA0; }));
  // Each request is answered once its sender holds 0x55: an acknowledgement of PGN 65228.
  auto isAck = [](const TBusFrame& f) {
    return f.pgn == 0xE800 && f.source == 0x90 && f.destination == 0x55 &&
           f.data == std::vector<uint8_t>{0x00, 0xFF, 0xFF, 0xFF, 0x55, 0xCC, 0xFE, 0x00};
  };
  CHECK(n.bus.waitFor(isAck, 5000, 4));
  CHECK(n.first.err().find("Sanitizer") == std::string::npos);
}

}  // TEST_SUITE
