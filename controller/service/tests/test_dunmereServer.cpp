// Tests of the Dunmere server over loopback TCP: client slots, the start-up push, who gets the
// answers and the changes, the debug-log bridge and the admission of remote clients.
#include <doctest/doctest.h>

#include <arpa/inet.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "controller/base/src/logging/debugLog.h"
#include "controller/service/src/ipc/debugLogLink.h"
#include "controller/service/src/ipc/dunmereServer.h"
#include "platform/linux/base/tests/socketTestPeers.h"
#include "sim/ctrl-harness/memoryHandler.h"
#include "tests/support/testFolder.h"

using namespace sockettest;

namespace {

struct Service {
  explicit Service(bool ready) {
    handler.setReady(ready);
    handler.setServer(&server);
    REQUIRE(server.startServer(false));
  }
  RawPeer connect(int expected) {
    RawPeer peer = RawPeer::connectTo(server.getPort());
    REQUIRE(peer.valid());
    REQUIRE(waitUntil([&] { return server.getClientCount() == expected; }));
    return peer;
  }
  ctrlharness::MemoryHandler handler{2};
  Dunmere::DunmereServer server{0, 2, handler};
};

// The application frames that arrive within the time, as (id, first byte) pairs.
std::vector<std::pair<uint16_t, int>> framesOf(const RawPeer& peer, int count, int timeoutMs = 5000) {
  std::vector<std::pair<uint16_t, int>> frames;
  Frame frame;
  while (static_cast<int>(frames.size()) < count && peer.readAppFrame(frame, timeoutMs))
    frames.push_back({frame.command, frame.payload.empty() ? -1 : frame.payload[0]});
  return frames;
}

sockaddr_storage ipv4(const char* text) {
  sockaddr_storage address{};
  auto* in = reinterpret_cast<sockaddr_in*>(&address);
  in->sin_family = AF_INET;
  ::inet_pton(AF_INET, text, &in->sin_addr);
  return address;
}

}  // namespace

TEST_SUITE("ctrl") {

TEST_CASE("two clients are served and a third waits for a free slot") {
  Capture errors(std::cerr);
  {
    Service service(false);
    RawPeer first = service.connect(1);
    RawPeer second = service.connect(2);
    RawPeer third = RawPeer::connectTo(service.server.getPort());
    REQUIRE(third.valid());
    Frame greeting;
    CHECK_FALSE(third.readFrameWith(2, greeting, 300));
    first.close();
    CHECK(third.readFrameWith(2, greeting));  // taken as soon as the slot is free
  }
  CHECK(errors.text().find("Proprietary socket server reports: All 2 client-slots are in use") != std::string::npos);
}

TEST_CASE("the start-up push goes to a client that connects after the network is ready") {
  Service service(false);
  RawPeer early = service.connect(1);
  CHECK(framesOf(early, 1, 300).empty());  // nothing of this protocol before readiness

  service.handler.setReady(true);
  RawPeer late = service.connect(2);
  std::vector<std::pair<uint16_t, int>> expected;
  for (const Dunmere::TPushItem& item : Dunmere::startupPushSequence(2))
    expected.push_back({item.id, item.boom});
  expected.push_back({1000, 1});
  auto received = framesOf(late, static_cast<int>(expected.size()));
  // Per-boom reports carry their boom first; the service-wide ones are compared by number.
  for (size_t i = 0; i < received.size() && i < expected.size(); ++i)
    if (expected[i].second < 0) received[i].second = -1;
  CHECK(received == expected);
  CHECK(framesOf(early, 1, 300).empty());  // the other client gets none of it

  SUBCASE("answers go to the requester alone, changes to every client") {
    REQUIRE(late.sendFrame(1129, {}));
    CHECK(framesOf(late, 2) == std::vector<std::pair<uint16_t, int>>{{1128, 0}, {1128, 1}});
    REQUIRE(early.sendFrame(1024, {}));
    CHECK(framesOf(early, 1) == std::vector<std::pair<uint16_t, int>>{{1022, 50}});
    REQUIRE(early.sendFrame(1023, {0x64, 0, 0, 0}));
    CHECK(framesOf(early, 1) == std::vector<std::pair<uint16_t, int>>{{1022, 100}});
    CHECK(framesOf(late, 1) == std::vector<std::pair<uint16_t, int>>{{1022, 100}});
    REQUIRE(early.sendFrame(1001, {}));
    CHECK(framesOf(early, 1) == std::vector<std::pair<uint16_t, int>>{{1000, 1}});  // no 1128 came before
  }
}

TEST_CASE("the debug log's state reaches every client") {
  TestFolder folder;
  std::filesystem::create_directory(folder / "debug");
  ardmoor::DebugLog log(folder / "amdebug.cfg", folder / "debug/amdebug.txt", folder / "usb");
  Service service(false);
  Dunmere::DunmereServer& server = service.server;
  Dunmere::linkDebugLog(server, log);
  RawPeer a = service.connect(1);
  RawPeer b = service.connect(2);

  REQUIRE(a.sendFrame(1192, {1, 3, 'S', 'p', 't'}));
  CHECK(framesOf(a, 1) == std::vector<std::pair<uint16_t, int>>{{1196, 1}});
  CHECK(framesOf(b, 1) == std::vector<std::pair<uint16_t, int>>{{1196, 1}});
  REQUIRE(b.sendFrame(1190, {1}));
  Frame frame;
  REQUIRE(a.readFrameWith(1194, frame));
  CHECK(frame.payload == Bytes{1});
  REQUIRE(a.readFrameWith(1197, frame));  // one file, 25 kept, number 0, not movable while logging
  CHECK(frame.payload == Bytes{1, 0, 25, 0, 0, 0, 0});
  REQUIRE(b.sendFrame(1190, {0}));
  REQUIRE(a.sendFrame(1191, {}));  // no medium: the export fails
  REQUIRE(b.readFrameWith(1195, frame));
  CHECK(frame.payload == Bytes{0});
  log.publishState();
  REQUIRE(b.readFrameWith(1193, frame));
  CHECK(frame.payload == Bytes{4, 3, 'R', 'e', 'g', 3, 'V', 'a', 'l', 3, 'C', 'n', 't', 3, 'S', 'p', 't'});
}

TEST_CASE("remote clients only from the allow-list") {
  const std::vector<std::string> allowed{"10.1.2.3", "fd00::7"};
  CHECK(Dunmere::DunmereServer::isAllowedRemote(allowed, ipv4("10.1.2.3")));
  CHECK_FALSE(Dunmere::DunmereServer::isAllowedRemote(allowed, ipv4("10.1.2.4")));
  sockaddr_storage mapped{};
  auto* in6 = reinterpret_cast<sockaddr_in6*>(&mapped);
  in6->sin6_family = AF_INET6;
  ::inet_pton(AF_INET6, "::ffff:10.1.2.3", &in6->sin6_addr);
  CHECK(Dunmere::DunmereServer::isAllowedRemote(allowed, mapped));

  // Asked for remote access without a list, the server says so and serves loopback clients only.
  Capture errors(std::cerr);
  Capture output(std::cout);
  {
    ctrlharness::MemoryHandler handler;
    Dunmere::DunmereServer server(0, 2, handler);
    server.setAllowedRemoteHosts({"not an address"});
    REQUIRE(server.startServer(true));
    RawPeer local = RawPeer::connectTo(server.getPort());
    CHECK(local.valid());
    CHECK(waitUntil([&] { return server.getClientCount() == 1; }));
  }
  CHECK(errors.text().find("\"not an address\" is no IP address") != std::string::npos);
  CHECK(errors.text().find("serving loopback clients only") != std::string::npos);
  CHECK(output.text().find("Connected. Port: ") != std::string::npos);
}

}  // TEST_SUITE
