// Tests of the spot-spraying camera server over loopback TCP: capabilities, control rules and
// their result codes with two cameras, the combined values, and what the server sends.
#include <doctest/doctest.h>

#include <unistd.h>

#include <atomic>
#include <string>
#include <vector>

#include "base/tests/logCapture.h"
#include "platform/linux/base/tests/socketTestPeers.h"
#include "protocol/IPC/src/pulsaraTcpServer.h"

using namespace sockettest;
using PulsaraTcpSocket::PulsaraServer;

namespace {

Bytes u32s(std::initializer_list<uint32_t> values) {
  Bytes bytes;
  for (uint32_t v : values)
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
  return bytes;
}

Bytes u16s(std::initializer_list<uint32_t> values) {
  Bytes bytes;
  for (uint32_t v : values) {
    bytes.push_back(static_cast<uint8_t>(v));
    bytes.push_back(static_cast<uint8_t>(v >> 8));
  }
  return bytes;
}

// A camera client: sends a request and reads the response 100 that answers it.
struct Camera {
  RawPeer peer;

  explicit Camera(PulsaraServer& server, int expectedClients) {
    peer = RawPeer::connectTo(server.getPort());
    REQUIRE(peer.valid());
    REQUIRE(waitUntil([&] { return server.getClientCount() >= expectedClients; }));
  }
  // The result code of the answer, -1 when none came.
  int request(uint16_t command, const Bytes& payload, int timeoutMs = 5000) {
    REQUIRE(peer.sendFrame(command, payload));
    Frame frame;
    if (!peer.readFrameWith(100, frame, timeoutMs)) return -1;
    REQUIRE(frame.payload.size() == 4);
    CHECK((frame.payload[0] | (frame.payload[1] << 8)) == command);
    return frame.payload[2] | (frame.payload[3] << 8);
  }
  int announce(uint32_t transmit, uint32_t receive, uint32_t locks = 0) {
    return request(1007, u32s({transmit, receive, locks}));
  }
};

struct Counter {
  std::atomic<int> count{0};
  libbase::Slot<> slot{[this]() { ++count; }};
};

}  // namespace

TEST_SUITE("ctrl") {

TEST_CASE("the control rules answer every request with its result code") {
  PulsaraServer server(0, false);
  REQUIRE(server.startServer(true));  // asked for every interface, it still binds loopback
  server.setNumberOfLocations(3);
  Counter pwm;
  Counter states;
  server.pwmValuesSignal.connect(&pwm.slot);
  server.locationStatesSignal.connect(&states.slot);

  Camera a(server, 1);
  CHECK(a.request(1008, {0x01}) == 1);  // before its capabilities
  CHECK(a.announce(0x03, 0) == 0);
  CHECK(a.announce(0x07, 0) == 1);  // a second announcement changes nothing
  CHECK(server.getTxCapabilities() == 0x03);
  CHECK(a.request(1010, u32s({500})) == 1);

  SUBCASE("PWM values not accepted") {
    CHECK(a.request(1009, u16s({1, 2, 3})) == 2);
    CHECK_FALSE(server.hasControllingClient());
    CHECK(a.request(1008, {0x05}) == 0);
    CHECK(waitUntil([&] { return states.count == 1; }));
    // A response from the client and unknown commands get no answer.
    CHECK(a.request(100, u16s({1006}), 300) == -1);
    CHECK(a.request(1011, {}, 300) == -1);
  }
  SUBCASE("PWM control, busy location states, the other camera refused") {
    server.setPwmValuesAccepted(true);
    Camera b(server, 2);
    CHECK(b.announce(0x02, 0) == 0);
    CHECK(a.request(1009, u16s({0, 999, 1000, 1001})) == 3);  // one value too many: a still takes control
    CHECK(server.hasControllingClient());
    CHECK(b.request(1009, u16s({1, 2, 3})) == 4);
    CHECK(a.request(1009, u16s({1001, 65535, 7})) == 0);
    CHECK(server.getPwmValues() == std::vector<uint16_t>{1000, 1000, 7});
    CHECK(a.request(1009, u16s({1001, 65535, 7})) == 0);  // unchanged values: no second signal
    CHECK(a.request(1008, {0x01}) == 2);
    CHECK(waitUntil([&] { return pwm.count == 1; }));
    // An odd payload ends with a value of its last byte alone.
    CHECK(a.request(1009, Bytes{0x01, 0x00, 0x02, 0x00, 0x05}) == 0);
    CHECK(server.getPwmValues() == std::vector<uint16_t>{1, 2, 5});

    // Control ends only with the controlling camera's connection.
    a.peer.close();
    REQUIRE(waitUntil([&] { return !server.hasControllingClient(); }));
    Camera c(server, 2);
    CHECK(c.announce(0x01, 0) == 0);
    CHECK(c.request(1008, {0x02}) == 0);
  }
}

TEST_CASE("values of several cameras are combined") {
  PulsaraServer server(0, false);
  REQUIRE(server.startServer(false));
  Counter capabilities;
  Counter spacing;
  server.capabilitiesSignal.connect(&capabilities.slot);
  server.nozzleSpacingSignal.connect(&spacing.slot);
  Camera a(server, 1);
  Camera b(server, 2);
  CHECK(a.announce(0x05, 0x20, 0x100) == 0);
  CHECK(b.announce(0x05, 0x10, 0x001) == 0);
  CHECK(server.getTxCapabilities() == 0x05);
  CHECK(server.getRxCapabilities() == 0x30);
  CHECK(server.getValueLocks() == 0x101);
  CHECK(a.request(1008, {0x01}) == 0);
  CHECK(b.request(1008, {0x02}) == 0);
  CHECK(server.getLocationStates().getBits(0, 8) == 0x03);
  CHECK(a.request(1010, u32s({500})) == 0);
  CHECK(b.request(1010, Bytes{0x09, 0x02}) == 0);  // short: the bytes present
  CHECK(server.getNozzleSpacing() == 521);          // the last camera in slot order
  CHECK(waitUntil([&] { return spacing.count == 2 && capabilities.count == 2; }));

  b.peer.close();
  REQUIRE(waitUntil([&] { return capabilities.count == 3; }));  // a departure changes the words too
  CHECK(server.getRxCapabilities() == 0x20);
  CHECK(server.getLocationStates().getBits(0, 8) == 0x01);
}

TEST_CASE("location speeds and states as the cameras receive them") {
  CHECK(PulsaraServer::locationSpeedsPacket(1.5f, 2.0f, 0.0f).payload().bytes() == Bytes{0xDC, 0x05, 0xD0, 0x07, 0x00, 0x00});
  CHECK(PulsaraServer::locationSpeedsPacket(-1.0f, 70.0f, 0.0015f).payload().bytes() ==
        Bytes{0x00, 0x00, 0x70, 0x11, 0x01, 0x00});  // negative: 0; 70000 cut to 16 bits

  PulsaraServer server(0, false);
  REQUIRE(server.startServer(false));
  Camera wants(server, 1);
  Camera other(server, 2);
  CHECK(wants.announce(0, 0x30) == 0);
  CHECK(other.announce(0, 0x10) == 0);
  BitArray states;
  states.setBits(0, 16, 0xFFFF);
  server.sendLocationStates(states, 10);
  Frame frame;
  REQUIRE(wants.peer.readFrameWith(1006, frame));
  CHECK(frame.payload == Bytes{0xFF, 0x03});
  server.sendLocationStates(states, 10);  // unchanged: nothing
  server.sendLocationSpeeds(1.5f, 2.0f, 0.0f);
  server.tick();
  server.tick();
  REQUIRE(wants.peer.readAppFrame(frame));
  CHECK(frame.command == 1005);  // the next frame is the cyclic one, not a second 1006
  REQUIRE(other.peer.readAppFrame(frame));
  CHECK(frame.command == 1005);  // receives the speeds but not the states
}

TEST_CASE("an unacknowledged location state is sent again after 1000 ms") {
  PulsaraServer server(0, true);
  REQUIRE(server.startServer(false));
  Camera camera(server, 1);
  CHECK(camera.announce(0, 0x20) == 0);
  BitArray states;
  states.set(2, true);
  server.sendLocationStates(states, 8);
  Frame first;
  REQUIRE(camera.peer.readFrameWith(1006, first));
  Frame again;
  REQUIRE(camera.peer.readFrameWith(1006, again, 3000));
  CHECK(again.payload == Bytes{0x04});
  REQUIRE(camera.peer.sendFrame(100, u16s({1006})));
  CHECK_FALSE(camera.peer.readFrameWith(1006, again, 1500));
}

TEST_CASE("connection bookkeeping and its warnings") {
  TestFolder folder;
  StdoutCapture out(folder / "out.txt");
  {
    PulsaraServer server(0, false);
    REQUIRE(server.startServer(false));
    Counter connected;
    server.connectedSignal.connect(&connected.slot);
    {
      Camera camera(server, 1);
      REQUIRE(waitUntil([&] { return connected.count == 1; }));
      server.clientConnected(0);  // the slot has a record already
      server.clientDisconnected(7);
    }
    REQUIRE(waitUntil([&] { return server.getClientCount() == 0; }));
  }
  const std::string text = out.finish();
  CHECK(text.find("Client 0 connected while already connected") != std::string::npos);
  CHECK(text.find("Client 7 disconnected without connect") != std::string::npos);
  // Every camera is logged with the process behind its connection (here: this test program).
  CHECK(text.find("camera client 127.0.0.1:") != std::string::npos);
  CHECK(text.find("process " + std::to_string(getpid()) + " (") != std::string::npos);
}

TEST_CASE("cameras leaving together while a hook sends to the others") {
  PulsaraServer server(0, false);
  REQUIRE(server.startServer(false));
  std::atomic<int> gone{0};
  // A disconnect hook that sends to every camera still connected, as the service's does.
  libbase::Slot<> onGone([&]() {
    BitArray states;
    states.set(static_cast<uint32_t>(gone.load()), true);
    server.sendLocationStates(states, 16);
    ++gone;
  });
  server.disconnectedSignal.connect(&onGone);
  std::vector<std::unique_ptr<Camera>> cameras;
  for (int i = 0; i < 6; ++i) {
    cameras.push_back(std::make_unique<Camera>(server, i + 1));
    CHECK(cameras.back()->announce(0, 0x20) == 0);
  }
  cameras.clear();  // all at once
  CHECK(waitUntil([&] { return gone == 6; }));
  CHECK(server.getClientCount() == 0);
}

}  // TEST_SUITE
