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
  TMuxTestClient watcher(n.first.port());
  REQUIRE(connectTo(watcher));
  REQUIRE(watcher.registerName(watcherName, 0x90) == 0);
  watcher.send(Mux::AcceptPGN{0xFE40});
  REQUIRE(watcher.waitEntry(0, true, nullptr, 8000));
  // Another node of the bus, claimed before the requests come.
  const TIsoName otherName = TIsoName::fromU64(0xA000190000400060ull);
  REQUIRE(n.bus.send("18EEFF66#" + nameHex(otherName)));
  REQUIRE(handleOfName(watcher, otherName, 0x66, 8000) >= 30);

  // Four DM3 requests to the watcher's control function from 0x55, which has not claimed, then a
  // message of the other node, then the claim of 0x55: one right after the other on the bus, so
  // that the message comes while the requests wait and the claim well within the time they may.
  const TIsoName requester = TIsoName::fromU64(0x2000190000400077ull);
  REQUIRE(n.bus.send({"18EA9055#CCFE00", "18EA9055#CCFE00", "18EA9055#CCFE00", "18EA9055#CCFE00",
                      "18FE4066#0908070605040302", "18EEFF55#" + nameHex(requester)}));

  REQUIRE(watcher.waitMessage([](const Mux::Message& x) { return x.pgn == 0xFE40 && x.sourceAddress == 0x66; }));
  // Each request is answered once its sender holds 0x55: an acknowledgement of PGN 65228.
  auto isAck = [](const TBusFrame& f) {
    return f.pgn == 0xE800 && f.source == 0x90 && f.destination == 0x55 &&
           f.data == std::vector<uint8_t>{0x00, 0xFF, 0xFF, 0xFF, 0x55, 0xCC, 0xFE, 0x00};
  };
  CHECK(n.bus.waitFor(isAck, 5000, 4));
  CHECK(n.first.err().find("Sanitizer") == std::string::npos);
}

}  // TEST_SUITE
