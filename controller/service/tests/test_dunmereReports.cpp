// Tests of the outgoing Dunmere messages, byte for byte, as a client receives them over TCP.
#include <doctest/doctest.h>

#include <string>
#include <vector>

#include "controller/service/src/ipc/dunmereServer.h"
#include "platform/linux/base/tests/socketTestPeers.h"
#include "sim/ctrl-harness/memoryHandler.h"

using namespace sockettest;

namespace {

// A server with one raw client; next() gives each application frame the client receives.
struct Link {
  explicit Link(uint8_t booms = 2) : handler(booms) {
    handler.setServer(&server);
    REQUIRE(server.startServer(false));
    client = RawPeer::connectTo(server.getPort());
    REQUIRE(client.valid());
    REQUIRE(waitUntil([&] { return server.getClientCount() == 1; }));
  }
  Frame next() {
    Frame frame;
    REQUIRE(client.readAppFrame(frame));
    return frame;
  }
  Bytes payloadOf(uint16_t id, int boom = 0) {
    server.sendMessage(0, id, boom);
    const Frame frame = next();
    CHECK(frame.command == id);
    return frame.payload;
  }
  ctrlharness::MemoryHandler handler;
  Dunmere::DunmereServer server{0, 2, handler};
  RawPeer client;
};

}  // namespace

TEST_SUITE("ctrl") {

TEST_CASE("reports of values read from the service") {
  Link link;
  struct Case {
    uint16_t id;
    std::function<void()> prepare;
    Bytes payload;
  };
  auto& h = link.handler;
  const std::vector<Case> cases = {
      {1022, [&] { h.setValue(1022, 500); }, {0xF4, 0x01, 0x00, 0x00}},
      {1100, [&] { h.setValue(1100, 9); }, {0, 0, 0, 0}},
      {1100, [&] { h.setValue(1100, 7); }, {7, 0, 0, 0}},
      {1085, [] {}, {22, 0, 0, 0}},
      {1097, [] {}, {3, 0, 0, 0}},
      {1103, [&] { h.setValue(1103, 0x1FF); }, {0xFF}},  // the low 8 bits
      {1000, [&] { h.setReady(true, true); }, {1}},
      {1000, [&] { h.setReady(false, true); }, {2}},
      {1000, [&] { h.setReady(false, false); }, {0}},
      {1113, [] {}, {0xD0, 0x07, 0, 0, 0xA0, 0x0F, 0, 0}},
      {1160, [] {}, {0, 0, 0, 0, 0xE8, 0x03, 0, 0}},
      {1179, [] {}, {1}},
      {1181, [&] { h.setCamera(2, 0x05, 0x30, 0x101); }, {5, 0, 0, 0}},
      {1180, [] {}, {2}},
      {1139, [] {}, {}},
  };
  for (const Case& c : cases) {
    CAPTURE(c.id);
    c.prepare();
    CHECK(link.payloadOf(c.id) == c.payload);
  }

  // 1003: the length 18, then "test serial number".
  Bytes serial{18};
  for (char ch : std::string("test serial number")) serial.push_back(static_cast<uint8_t>(ch));
  CHECK(link.payloadOf(1003) == serial);
  h.setSerialNumber(std::string(300, 's'));
  CHECK(link.payloadOf(1003).size() == 256);  // cut to 255 bytes

  // 1128: -1.5 of axis 0 reported as -150, at offsets 1 and 2.
  h.setAxis(0, -150, 0);
  h.setAxis(3, 42, 0);
  CHECK(link.payloadOf(1128, 1) == Bytes{1, 0x6A, 0xFF, 0, 0, 0, 0, 42, 0});
  CHECK(link.payloadOf(1130, 0).size() == 7);
}

TEST_CASE("per-boom reports go once per boom and 1019 after its own 1016") {
  Link link;
  link.server.sendMessage(0, 1016, -1);
  Frame a = link.next();
  Frame b = link.next();
  CHECK(a.command == 1016);
  CHECK(a.payload == Bytes{0, 3, 0});
  CHECK(b.payload == Bytes{1, 3, 0});

  link.server.sendMessage(0, 1019, 1);
  a = link.next();
  b = link.next();
  CHECK(a.command == 1016);
  CHECK(a.payload == Bytes{1, 3, 0});
  CHECK(b.command == 1019);
  CHECK(b.payload == Bytes{1, 3, 0, 4, 4, 4});

  // 1012: two modules and six drivers of 7 bytes each.
  const Bytes data = link.payloadOf(1012, 0);
  CHECK(data.size() == 5 + 7 * 8);
  CHECK(Bytes(data.begin(), data.begin() + 12) == Bytes{0, 2, 0, 6, 0, 7, 1, 0, 0xC1, 0xD4, 0x01, 0x00});

  // 1014: module records of 11 + 4 + 4 + 2 * 3 = 25 bytes, driver records of 10.
  const Bytes info = link.payloadOf(1014, 1);
  REQUIRE(info.size() == 5 + 2 * 25 + 6 * 10);
  CHECK(Bytes(info.begin(), info.begin() + 12) == Bytes{1, 2, 0, 6, 0, 25, 1, 0, 1, 1, 0x11, 0});
  CHECK(Bytes(info.begin() + 55, info.begin() + 65) == Bytes{10, 1, 0, 1, 0, 1, 0, 1, 1, 1});

  // 1137: three sections on, the rest of the word beyond the count.
  CHECK(link.payloadOf(1137, 0) == Bytes{0, 3, 0, 0xD5, 0xFF, 0xFF, 0xFF});
  // A boom that does not exist: zero counts.
  CHECK(link.payloadOf(1012, 5) == Bytes{5, 0, 0, 0, 0});
  CHECK(link.payloadOf(1015, 5) == Bytes{5, 0});

  // 1013 for a location that no module serves sends nothing.
  link.server.sendMessage1013(0, 0, 99);
  link.server.sendMessage1013(0, 0, 2);
  CHECK(link.next().payload == Bytes{0, 1, 0, 0xC0, 0xD4, 0x01, 0x00, 2, 0, 0xBC, 0x02, 0, 0});
}

TEST_CASE("reports of handed-over data") {
  Link link;
  auto next = [&] { return link.next().payload; };
  link.server.sendMessage1145(0, 0, 8, 3);
  CHECK(next() == Bytes{0x00, 0x08, 0x00, 0x03});
  link.server.sendMessage1145(0, 0, 11, 3, 5);
  CHECK(next() == Bytes{0x00, 0x0B, 0x00, 0x03, 0x05, 0x00});
  link.server.sendMessage1145(0, 0, 4, 3, 5, 300);
  CHECK(next() == Bytes{0x00, 0x04, 0x00, 0x03, 0x05, 0x00, 0x2C, 0x01, 0x00, 0x00});

  Pulsara::TPwmRangeProfile profile;
  profile.appendSegment(Pulsara::TPwmRangeSegment(1, 5, 300.7, 300));
  Pulsara::TPwmRangeSegment held(6, 9, 850, 850);
  held.setLimitState(Pulsara::TPwmRangeSegment::kAtUpperLimit);
  profile.appendSegment(held);
  link.server.sendMessage1123(0, -1, profile);  // every boom, the same profile
  const Bytes first = next();
  CHECK(first.size() == 26);
  CHECK(Bytes(first.begin(), first.begin() + 11) == Bytes{0, 2, 0, 1, 0, 5, 0, 0x2C, 0x01, 0x2C, 0x01});
  CHECK(Bytes(first.end() - 7, first.end()) == Bytes{1, 0, 6, 0, 9, 0, 1});
  CHECK(next()[0] == 1);

  link.server.sendMessage1193(0, {});
  CHECK(next() == Bytes{0});
  link.server.sendMessage1193(0, {"Reg", "Spt"});
  CHECK(next() == Bytes{2, 3, 'R', 'e', 'g', 3, 'S', 'p', 't'});
  link.server.sendMessage1196(0, "Cnt", true);
  CHECK(next() == Bytes{1, 3, 'C', 'n', 't'});
  link.server.sendMessage1197(0, 70000, 25, 3, true);
  CHECK(next() == Bytes{0x70, 0x11, 25, 0, 3, 0, 1});  // counters cut to 16 bits
  link.server.sendMessage1195(0, false);
  CHECK(next() == Bytes{0});

  Dunmere::TUploadProgress progress;
  progress.progress = 500;
  progress.bytesSent = 1;
  link.server.sendMessage1157(0, 1, {progress});
  CHECK(next() == Bytes{1, 1, 0xF4, 0x01, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1});
}

}  // TEST_SUITE
