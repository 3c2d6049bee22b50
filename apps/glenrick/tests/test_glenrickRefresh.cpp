// The refresh of glenrick's address table seen from the bus: a client's 1011 with a period that
// is too short, and a peer node that leaves while the refresh runs.
#include <doctest/doctest.h>

#include <memory>
#include <string>

#include "apps/glenrick/tests/glenrickClients.h"
#include "apps/glenrick/tests/twoNodes.h"
#include "protocol/ISO11783/base/tests/muxTestClient.h"

namespace Mux = Isobus::Mux;

TEST_SUITE("e2e") {

TEST_CASE("a 1011 with refresh period 0 is raised to the minimum and a node that left ages out") {
  TwoNodes n;
  REQUIRE(n.up());
  const TIsoName peerName = TIsoName::fromU64(0xA000190000400020ull);
  auto peer = std::make_unique<TChild>(
      std::vector<std::string>{std::string(NOZZLE_BIN_DIR) + "/sim-isopeer", "-p", std::to_string(n.second.port()), "-a",
                               "0x91"},
      n.folder.file("peer.out"));
  REQUIRE(TGlenrick::waitText(n.folder.file("peer.out"), "holds address 0x91", 8000));

  TMuxTestClient watcher(n.first.port());
  REQUIRE(connectTo(watcher));
  REQUIRE(watcher.registerName(TIsoName::fromU64(0xA000190000400040ull), 0x90) == 0);
  REQUIRE(watcher.waitEntry(0, true, nullptr, 8000));
  const int remote = handleOfName(watcher, peerName, 0x91);
  REQUIRE(remote >= 30);

  // The peer goes: its glenrick releases its control function and nothing more is heard of it.
  peer.reset();
  REQUIRE(n.second.waitOutput("is now disconnected and destroyed"));
  auto isRequest = [](const TBusFrame& f) {
    return f.pgn == 0xEA00 && f.source == 0x90 && f.destination == 0xFF && f.data == std::vector<uint8_t>{0x00, 0xEE, 0x00};
  };
  watcher.clear();
  Mux::SetScanMode scan;
  scan.refresh = 2;
  scan.periodSeconds = 0;
  REQUIRE(watcher.send(scan));
  CHECK(n.first.waitOutput("netman: refresh period of 0 s raised to 2000 ms"));
  REQUIRE(n.bus.waitFor(isRequest));
  // Gone within the answer time of a request, and its entry reported as not valid.
  REQUIRE(watcher.waitEntry(static_cast<uint16_t>(remote), false, nullptr, 6000));
  CHECK(n.bus.count(isRequest) <= 3);
  CHECK(n.first.err().find("Sanitizer") == std::string::npos);
}

}  // TEST_SUITE
