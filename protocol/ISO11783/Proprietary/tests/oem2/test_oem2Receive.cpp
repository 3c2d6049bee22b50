// The OEM2 server's receive dispatcher: every request 0x00 to 0x0E from the connected client
// stores and notifies as its table says; other sources, a missing client, empty, short and
// unknown messages.
#include <doctest/doctest.h>

#include <functional>

#include "protocol/ISO11783/Proprietary/tests/oem2/oem2TestSupport.h"
#include "protocol/ISO11783/base/tests/vtLogCapture.h"

using namespace oem2test;
using Server = IsoFriendly::Oem2Server;

TEST_SUITE("bridge") {

TEST_CASE("Each request from the connected client stores its value and notifies its kind") {
  struct Row {
    const char* what;
    Bytes message;
    int kind;  // -1: no notification
    std::function<bool(TRecordingServer&)> stored;
  };
  const Row rows[] = {
      {"driver version", {0x01, 3}, Server::NotifyDriverVersionReq, [](TRecordingServer& s) { return s.getRequestedDriver() == 3; }},
      {"driver version, short", {0x01}, Server::NotifyDriverVersionReq, [](TRecordingServer& s) { return s.getRequestedDriver() == 0; }},
      {"volts and amps", {0x03, 7}, Server::NotifySolenoidVoltAmpReq, [](TRecordingServer& s) { return s.getRequestedVoltsAmpsSolenoid() == 7; }},
      {"next error", {0x04}, Server::NotifyNextErrorReq, nullptr},
      {"ignore error", {0x05, 3, 1, 2, 0, 7}, Server::NotifyIgnoreErrorReq,
       [](TRecordingServer& s) { return s.getIgnoreErrorData().bytes() == Bytes{3, 1, 2, 0, 7}; }},
      {"ignore error, the id alone", {0x05}, Server::NotifyIgnoreErrorReq, [](TRecordingServer& s) { return s.getIgnoreErrorData().empty(); }},
      {"reset errors", {0x06}, Server::NotifyResetErrorsReq, nullptr},
      {"solenoid info", {0x07, 9}, Server::NotifySolenoidInfoReq, [](TRecordingServer& s) { return s.getRequestedInfoSolenoid() == 9; }},
      {"PWM profile continuously", {0x0A, 3}, -1, [](TRecordingServer& s) { return s.getPwmProfileRequestType() == 3; }},
      {"PWM profile once", {0x0A, 1}, Server::NotifyActualPwmDutyCycleProfileReq,
       [](TRecordingServer& s) { return s.getPwmProfileRequestType() == 1; }},
      {"angular rate on change", {0x0B, 2}, Server::NotifyActualAngularRateReq,
       [](TRecordingServer& s) { return s.getAngularRateRequestType() == 2; }},
      {"angular rate, a type out of range", {0x0B, 7}, Server::NotifyActualAngularRateReq,
       [](TRecordingServer& s) { return s.getAngularRateRequestType() == 7; }},
      {"angular rate per axis", {0x0C, 3}, Server::NotifyActualAngularRatePerAxisReq,
       [](TRecordingServer& s) { return s.getAngularRatePerAxisRequestType() == 3; }},
      {"application rate once", {0x0D, 1}, Server::NotifyActualApplicationRateReq,
       [](TRecordingServer& s) { return s.getApplicationRateRequestType() == 1 && !s.isPeriodic(kClient, 0x1D); }},
      {"capabilities", {0x0E}, Server::NotifyCapabilitiesReq, nullptr},
  };
  for (const Row& row : rows) {
    CAPTURE(std::string(row.what));
    TFakeHost host;
    addPeers(host);
    TRecordingServer server(host);
    REQUIRE(connectClient(host, server));
    host.receive(kClient, row.message);
    if (row.kind < 0) {
      REQUIRE(drain(host, server));
      CHECK(server.notices().size() == 1);  // only the drain's own
    } else {
      REQUIRE(waitNotices(server, 1));
      CHECK(server.notices().front() == TNotice{static_cast<uint8_t>(row.kind), kClient});
    }
    if (row.stored) CHECK(row.stored(server));
    CHECK(sentData(host, kClient).empty());  // a request sends nothing by itself
  }
}

TEST_CASE("Requests from another source or without a connected client change nothing") {
  TFakeHost host;
  addPeers(host);
  TRecordingServer server(host);
  server.setClientAddress(kClient);
  host.receive(kClient, {0x01, 5});  // not connected yet
  host.receive(kSecondMaker, {0x00});
  REQUIRE(connectClient(host, server));
  for (const uint16_t other : {kSecondMaker, kForeign}) {
    host.receive(other, {0x01, 6});
    host.receive(other, {0x0B, 3});
    host.receive(other, {0x0D, 3});
    host.receive(other, {0x00});
  }
  REQUIRE(drain(host, server));
  CHECK(server.notices().size() == 1);
  CHECK(server.getRequestedDriver() == 0);
  CHECK(server.getAngularRateRequestType() == 0);
  CHECK_FALSE(server.isPeriodic(kClient, 0x1D));
  CHECK_FALSE(server.isPeriodic(kSecondMaker, 0x1D));
  CHECK(host.sent.empty());
}

TEST_CASE("An empty message is a RequestVersionInfo and ids without a handler are only logged") {
  TFakeHost host;
  addPeers(host);
  TRecordingServer server(host);
  server.setClientAddress(kClient);
  VtLogCapture log("cIsoFriendlyCommon", LEV_DEBUG);
  host.receive(kClient, {});
  REQUIRE(waitNotices(server, 2));
  CHECK(server.isClientConnected());
  CHECK(server.notices()[0] == TNotice{Server::NotifyConnected, kClient});
  CHECK(server.notices()[1] == TNotice{Server::NotifyInterfaceVersionReq, kClient});
  host.receive(kClient, {0x02, 1, 2});
  host.receive(kClient, {0x90});
  REQUIRE(drain(host, server));
  const std::vector<std::string> lines = log.lines();
  CHECK(std::count(lines.begin(), lines.end(), "receiveMsg: Unhandled receive message: 2") == 1);
  CHECK(std::count(lines.begin(), lines.end(), "receiveMsg: Unhandled receive message: 144") == 1);
  CHECK(server.notices().size() == 3);
  CHECK(host.sent.empty());
}

TEST_CASE("RequestActualApplicationRate continuously sends 0x1D every 100 ms until another type stops it") {
  TFakeHost host;
  addPeers(host);
  TRecordingServer server(host);
  REQUIRE(connectClient(host, server));
  host.receive(kClient, {0x0D, 3});
  REQUIRE(host.waitForCount(kClient, 0x1D, 1));
  CHECK(host.waitForCount(kClient, 0x1D, 4));
  // The stored profile is empty: reference 0, one word 0.
  CHECK(sentData(host, kClient, 0x1D).front() == Bytes{0x1D, 0, 0, 0, 0, 0, 0, 0});
  host.receive(kClient, {0x0D, 0});
  REQUIRE(proptest::eventually([&] { return !server.isPeriodic(kClient, 0x1D); }));
  const std::size_t stopped = sentData(host, kClient, 0x1D).size();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  CHECK(sentData(host, kClient, 0x1D).size() == stopped);
}

}
