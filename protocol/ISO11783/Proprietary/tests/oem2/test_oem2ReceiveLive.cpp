// The OEM2 server's live data, information requests and keep-alive: stored values, the pressure
// time-out after the last pressure, the serial number answered at once, the flow rate by its
// request type, and the keep-alive's connection, periodic status and time-out, also with another
// controller's keep-alive. Times are checked with wide margins only.
#include <doctest/doctest.h>

#include "protocol/ISO11783/Proprietary/tests/oem2/oem2TestSupport.h"

using namespace oem2test;
using Server = IsoFriendly::Oem2Server;

namespace {

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

const int kStatusIds[] = {0x10, 0x12, 0x14, 0x16};

bool statusRegistered(Server& server, uint16_t address) {
  for (const int id : kStatusIds)
    if (!server.isPeriodic(address, static_cast<uint8_t>(id))) return false;
  return true;
}

}  // namespace

TEST_SUITE("bridge") {

TEST_CASE("Live data and information requests store what they carry and notify their kinds") {
  struct Row {
    const char* what;
    Bytes message;
    int kind;
    std::function<bool(Server&)> stored;
  };
  const Row rows[] = {
      {"vehicle speed", {0x50, 0x00, 0x64, 0x01}, Server::NotifyVehicleSpeed,
       [](Server& s) { return s.getVehicleSpeed() == 100 && s.getVehicleDirection() == 1; }},
      {"flow rate", {0x51, 0x00, 0x01, 0x86, 0xA0}, Server::NotifyFlowRate, [](Server& s) { return s.getRxFlowRate() == 100000; }},
      {"pressure", {0x52, 0x01, 0xF4}, Server::NotifyPressure, [](Server& s) { return s.getRxActualPressure() == 500; }},
      {"flow rate request", {0x60, 3}, Server::NotifyFlowRateReq, [](Server& s) { return s.getFlowRateRequestType() == 3; }},
      {"location status request", {0x62, 1}, Server::NotifyNozzleLocationStateReq,
       [](Server& s) { return s.getLocationStatusRequestType() == 1; }},
      {"compressed location status request", {0x63, 3}, Server::NotifyCompressedNozzleLocationStateReq,
       [](Server& s) { return s.getCompressedLocationStatusRequestType() == 3; }},
  };
  for (const Row& row : rows) {
    CAPTURE(std::string(row.what));
    TFakeHost host;
    addPeers(host);
    TRecordingServer server(host);
    REQUIRE(connectClient(host, server));
    host.receive(kClient, row.message);
    REQUIRE(waitNotices(server, 1));
    CHECK(server.notices().front() == TNotice{static_cast<uint8_t>(row.kind), kClient});
    CHECK(row.stored(server));
    CHECK(sentData(host, kClient).empty());
    // From another controller: nothing.
    host.receive(kSecondMaker, row.message);
    REQUIRE(drain(host, server));
    CHECK(server.notices().size() == 2);
  }
}

TEST_CASE("A pressure restarts the pressure time-out for one second") {
  TFakeHost host;
  addPeers(host);
  TRecordingServer server(host);
  REQUIRE(connectClient(host, server));
  host.receive(kClient, {0x52, 0x01, 0xF4});
  REQUIRE(waitNotices(server, 1));
  CHECK(server.getRxActualPressure() == 500);
  // Without a further pressure: 0xFFFF and the pressure notified again, with the client's address.
  REQUIRE(proptest::eventually([&] { return server.noticesOf(Server::NotifyPressure).size() == 2; }, 4000));
  CHECK(server.getRxActualPressure() == 0xFFFF);
  CHECK(server.noticesOf(Server::NotifyPressure).back() == TNotice{Server::NotifyPressure, kClient});
}

TEST_CASE("RequestPXSerialNumber is answered at once with both parts and no notification") {
  TFakeHost host;
  addPeers(host);
  TRecordingServer server(host);
  REQUIRE(connectClient(host, server));
  server.setPXSerialNumber("PX-0123456789AB");
  host.clearSent();
  host.receive(kSecondMaker, {0x61});
  host.receive(kClient, {0x61});
  REQUIRE(host.waitForCount(kClient, 0x05, 1));
  const std::vector<Bytes> sent = sentData(host, kClient);
  REQUIRE(sent.size() == 2);
  CHECK(sent[0] == Bytes{0x04, 'P', 'X', '-', '0', '1', '2', '3'});
  CHECK(sent[1] == Bytes{0x05, '4', '5', '6', '7', '8', '9', 'A'});
  CHECK(sentData(host, kSecondMaker).empty());
  REQUIRE(drain(host, server));
  CHECK(server.notices().size() == 1);
}

TEST_CASE("RequestFlowRate once sends the next flow rate only and continuously every one") {
  TFakeHost host;
  addPeers(host);
  TRecordingServer server(host);
  REQUIRE(connectClient(host, server));
  host.receive(kClient, {0x60, 1});
  REQUIRE(waitNotices(server, 1));
  server.setFlowRate(111);
  server.setFlowRate(222);
  CHECK(sentData(host, kClient, 0x1F) == std::vector<Bytes>{{0x1F, 0, 0, 0, 111}});
  host.receive(kClient, {0x60, 3});
  REQUIRE(waitNotices(server, 2));
  server.setFlowRate(333);
  server.setFlowRate(444);
  CHECK(sentData(host, kClient, 0x1F).size() == 3);
}

TEST_CASE("The client's keep-alive connects it and starts the status messages once and silence ends them") {
  TFakeHost host;
  addPeers(host);
  TRecordingServer server(host);
  server.setClientAddress(kClient);
  host.receive(kClient, {0x80});
  REQUIRE(waitNotices(server, 1));
  CHECK(server.isClientConnected());
  CHECK(server.notices().front() == TNotice{Server::NotifyConnected, kClient});
  for (const int id : kStatusIds) CHECK(host.waitForCount(kClient, id, 1));
  CHECK(statusRegistered(server, kClient));
  // Further keep-alives only refresh the time-out: no second notice, still connected after 3.1 s.
  for (int i = 0; i < 5; ++i) {
    sleepMs(700);
    host.receive(kClient, {0x80});
  }
  REQUIRE(drain(host, server));
  CHECK(server.noticesOf(Server::NotifyConnected).size() == 1);
  CHECK(server.isClientConnected());
  CHECK(host.waitForCount(kClient, 0x14, 3));  // every second

  // Silence: the time-out ends the status messages and notifies the disconnection.
  REQUIRE(proptest::eventually([&] { return !server.noticesOf(Server::NotifyDisconnected).empty(); }, 8000));
  CHECK_FALSE(server.isClientConnected());
  for (const int id : kStatusIds) CHECK_FALSE(server.isPeriodic(kClient, static_cast<uint8_t>(id)));
  // The next keep-alive starts everything again.
  host.receive(kClient, {0x80});
  REQUIRE(proptest::eventually([&] { return server.noticesOf(Server::NotifyConnected).size() == 2; }));
  CHECK(statusRegistered(server, kClient));
}

TEST_CASE("Another controller's keep-alive neither connects nor starts the status messages") {
  TFakeHost host;
  addPeers(host);
  TRecordingServer server(host);
  server.setClientAddress(kClient);
  // Before the client is connected: the foreign keep-alive must not register anything in its stead.
  host.receive(kSecondMaker, {0x80});
  host.receive(kClient, {0x00});  // RequestVersionInfo connects without the status messages
  REQUIRE(waitNotices(server, 2));
  host.receive(kSecondMaker, {0x80});
  host.receive(kForeign, {0x80});
  REQUIRE(drain(host, server));
  CHECK(server.notices().size() == 3);  // connected, interface version, the drain's
  for (const int id : kStatusIds) CHECK_FALSE(server.isPeriodic(kClient, static_cast<uint8_t>(id)));
  CHECK(sentData(host, kSecondMaker).empty());
  // The client's own keep-alive then does.
  host.receive(kClient, {0x80});
  REQUIRE(proptest::eventually([&] { return server.noticesOf(Server::NotifyConnected).size() == 2; }));
  CHECK(server.noticesOf(Server::NotifyConnected).back() == TNotice{Server::NotifyConnected, kClient});
  CHECK(statusRegistered(server, kClient));
}

}  // TEST_SUITE
