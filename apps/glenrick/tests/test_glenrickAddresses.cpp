// One address per control function, seen from the bus: two glenrick daemons on one simulated
// bus, a test peer on one of them and the frames as sim-candump logs them.
#include <doctest/doctest.h>

#include <string>

#include "apps/glenrick/tests/busLog.h"
#include "apps/glenrick/tests/glenrickClients.h"
#include "apps/glenrick/tests/glenrickProcess.h"
#include "apps/glenrick/tests/twoNodes.h"
#include "protocol/ISO11783/base/tests/muxTestClient.h"
#include "sim/can/canHubFixture.h"
#include "tests/support/testFolder.h"

namespace Mux = Isobus::Mux;

namespace {

// Not self-configurable NAMEs of one maker (manufacturer code 2), lower first.
const TIsoName kFixedLow = TIsoName::fromU64(0x2000190000400020ull);
const TIsoName kFixedHigh = TIsoName::fromU64(0x2000190000400030ull);
const TIsoName kWatcher = TIsoName::fromU64(0xA000190000400040ull);  // self-configurable

// A 1004 of the handle in state 3 among what the client received so far.
bool everValid(TMuxTestClient& client, int handle) {
  return client.waitFor(
             [&](const ProprietarySocketPacket& p) {
               Mux::AdrTableInformation info;
               return p.command() == Mux::CmdAdrTableInformation && Mux::decode(p, info) && info.handle == handle &&
                      info.state == 3;
             },
             0) != nullptr;
}

}  // namespace

TEST_SUITE("e2e") {

TEST_CASE("two fixed NAMEs asking one glenrick for one address: the lower one keeps it and the other cannot claim") {
  TwoNodes n;
  REQUIRE(n.up());
  TMuxTestClient low(n.first.port());
  TMuxTestClient high(n.first.port());
  TMuxTestClient watcher(n.second.port());
  REQUIRE(connectTo(low));
  REQUIRE(connectTo(high));
  REQUIRE(connectTo(watcher));
  const int hl = low.registerName(kFixedLow, 0x80);
  REQUIRE(hl >= 0);
  REQUIRE(low.waitEntry(static_cast<uint16_t>(hl), true, nullptr, 8000));
  const int onSecond = handleOfName(watcher, kFixedLow, 0x80);
  REQUIRE(onSecond >= 30);

  const int hh = high.registerName(kFixedHigh, 0x80);
  REQUIRE(hh >= 0);
  REQUIRE(hh != hl);
  // Its answer on the bus: cannot claim, from the null address.
  REQUIRE(n.bus.waitFor([](const TBusFrame& f) { return f.isClaim(0xFE, kFixedHigh); }, 8000));
  CHECK(n.bus.count([](const TBusFrame& f) { return f.isClaim(0x80, kFixedHigh); }) == 0);
  CHECK_FALSE(everValid(low, hh));
  CHECK(handleOfName(watcher, kFixedHigh, 0x80, 0) < 0);
  // The holder still speaks as itself: a message to all reaches the other node from its handle.
  watcher.clear();
  REQUIRE(watcher.registerName(kWatcher, 0x90) >= 0);
  watcher.send(Mux::AcceptPGN{0xFE40});
  REQUIRE(watcher.waitEntry(0, true, nullptr, 8000));
  Mux::Message m;
  m.pgn = 0xFE40;
  m.sourceHandle = static_cast<uint16_t>(hl);
  m.destinationHandle = Mux::kHandleAll;
  m.data = {1, 2, 3, 4, 5, 6, 7, 8};
  low.send(m);
  Mux::Message got;
  REQUIRE(watcher.waitMessage([](const Mux::Message& x) { return x.pgn == 0xFE40; }, &got));
  CHECK(got.sourceAddress == 0x80);
  CHECK(got.sourceHandle == onSecond);
}

TEST_CASE("a remote that holds its address defends it: a fixed NAME asking for it cannot claim and the remote's messages keep their sender") {
  TwoNodes n;
  REQUIRE(n.up());
  // The remote: a peer node on the second glenrick holding 0x80 with the lower NAME.
  TChild peer({std::string(NOZZLE_BIN_DIR) + "/sim-isopeer", "-p", std::to_string(n.second.port()), "-n",
               "2000190000400020", "-a", "0x80"},
              n.folder.file("peer.out"));
  REQUIRE(TGlenrick::waitText(n.folder.file("peer.out"), "holds address 0x80", 8000));

  TMuxTestClient watcher(n.first.port());
  REQUIRE(connectTo(watcher));
  REQUIRE(watcher.registerName(kWatcher, 0x90) >= 0);
  watcher.send(Mux::AcceptPGN{0xFF70});               // the peer's heartbeat to all
  watcher.send(Mux::AcceptManufacturer{kFixedLow.getManufacturerCode()});
  REQUIRE(watcher.waitEntry(0, true, nullptr, 8000));
  const int remote = handleOfName(watcher, kFixedLow, 0x80);
  REQUIRE(remote >= 30);

  TMuxTestClient asker(n.first.port());
  REQUIRE(connectTo(asker));
  REQUIRE(asker.registerName(kFixedHigh, 0x80) >= 0);
  REQUIRE(n.bus.waitFor([](const TBusFrame& f) { return f.isClaim(0xFE, kFixedHigh); }, 8000));
  CHECK(n.bus.count([](const TBusFrame& f) { return f.isClaim(0x80, kFixedHigh); }) == 0);

  // The remote's heartbeats, sent after the refused claim, still come from its handle.
  watcher.clear();
  Mux::Message beat;
  REQUIRE(watcher.waitMessage([](const Mux::Message& x) { return x.pgn == 0xFF70; }, &beat, 4000));
  CHECK(beat.sourceHandle == remote);
  CHECK(beat.sourceAddress == 0x80);
}

}  // TEST_SUITE
