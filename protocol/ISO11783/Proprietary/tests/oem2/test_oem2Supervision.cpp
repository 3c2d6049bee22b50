// The OEM2 server's supervision of its client: connection by RequestVersionInfo, the 3100 ms
// time-out and what it cancels, reconnection, a new client address, the pressure time-out and
// the angular-rate polling. Times are checked with wide margins only.
#include <doctest/doctest.h>

#include <iostream>
#include <sstream>

#include "protocol/ISO11783/Proprietary/tests/oem2/oem2TestSupport.h"

using namespace oem2test;
using Server = IsoFriendly::Oem2Server;
using Clock = std::chrono::steady_clock;

namespace {

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Captures standard output while it lives (the pressure time-out prints there).
class StdoutCapture {
public:
  StdoutCapture() : m_old(std::cout.rdbuf(m_text.rdbuf())) {}
  ~StdoutCapture() { std::cout.rdbuf(m_old); }
  std::string text() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_text.str();
  }

private:
  std::mutex m_lock;
  std::ostringstream m_text;
  std::streambuf* m_old;
};

// A server whose client time-out lets the client's keep-alive in while it cancels the client's
// messages, once: with the server mutex held there the keep-alive waits until the time-out is done.
class TRacingServer : public TRecordingServer {
public:
  explicit TRacingServer(TFakeHost& host) : TRecordingServer(host, "OEM2", false), m_host(host) { start(); }

protected:
  void endClientMessages(uint16_t address) override {
    if (!m_raced.exchange(true)) {
      const std::size_t before = noticesOf(NotifyConnected).size();
      m_host.receive(kClient, {0x80});
      proptest::eventually([&] { return noticesOf(NotifyConnected).size() > before; }, 500);
    }
    TRecordingServer::endClientMessages(address);
  }

private:
  TFakeHost& m_host;
  std::atomic<bool> m_raced{false};
};

}  // namespace

TEST_SUITE("bridge") {

TEST_CASE("RequestVersionInfo connects and refreshes and silence disconnects after 3100 ms") {
  TFakeHost host;
  addPeers(host);
  TRecordingServer server(host);
  server.setClientAddress(kClient);
  host.receive(kClient, {0x00});
  REQUIRE(waitNotices(server, 2));
  host.receive(kClient, {0x0D, 3});  // a registration the time-out must cancel
  host.receive(kClient, {0x0B, 2});
  REQUIRE(host.waitForCount(kClient, 0x1D, 1));

  // Settings and requests alone do not keep it: only 0x00 (and keep alive) refresh.
  const Clock::time_point refreshed = Clock::now();
  host.receive(kClient, {0x00});
  REQUIRE(proptest::eventually([&] { return server.noticesOf(Server::NotifyConnected).size() == 2; }));
  CHECK(server.noticesOf(Server::NotifyInterfaceVersionReq).size() == 2);
  for (int i = 0; i < 3; ++i) {
    sleepMs(400);
    host.receive(kClient, {0x04});
  }
  if (Clock::now() - refreshed < std::chrono::milliseconds(2500)) CHECK(server.isClientConnected());
  REQUIRE(proptest::eventually([&] { return !server.noticesOf(Server::NotifyDisconnected).empty(); }, 8000));
  CHECK(Clock::now() - refreshed >= std::chrono::milliseconds(3100));
  CHECK(server.noticesOf(Server::NotifyDisconnected) == std::vector<TNotice>{{Server::NotifyDisconnected, kClient}});
  CHECK_FALSE(server.isClientConnected());
  CHECK_FALSE(server.isPeriodic(kClient, 0x1D));
  CHECK(server.getAngularRateRequestType() == 0);
  CHECK(server.getApplicationRateRequestType() == 0);

  // Requests now go nowhere; the next 0x00 connects again.
  server.clearNotices();
  host.receive(kClient, {0x04});
  host.receive(kClient, {0x00});
  REQUIRE(waitNotices(server, 2));
  CHECK(server.notices()[0] == TNotice{Server::NotifyConnected, kClient});
  CHECK(server.isClientConnected());
}

TEST_CASE("A keep-alive during the client time-out connects the client anew with its status messages") {
  TFakeHost host;
  addPeers(host);
  TRacingServer server(host);
  server.setClientAddress(kClient);
  host.receive(kClient, {0x80});
  REQUIRE(waitNotices(server, 1));
  // Silence: the time-out disconnects, and the keep-alive that came meanwhile connects again.
  REQUIRE(proptest::eventually([&] { return server.noticesOf(Server::NotifyConnected).size() == 2; }, 8000));
  REQUIRE(drain(host, server));
  CHECK(server.isClientConnected());
  const std::vector<TNotice> notices = server.notices();
  REQUIRE(notices.size() >= 3);
  CHECK(notices[notices.size() - 3] == TNotice{Server::NotifyDisconnected, kClient});
  CHECK(notices[notices.size() - 2] == TNotice{Server::NotifyConnected, kClient});
  for (const uint8_t id : {0x10, 0x12, 0x14, 0x16}) CHECK(server.isPeriodic(kClient, id));
}

TEST_CASE("A new client address times out with its own address") {
  constexpr uint16_t kOther = 0x12;
  TFakeHost host;
  addPeers(host);
  host.addPeer(kOther, proptest::nameOf(proptest::kOwnManufacturer, 0x103));
  TRecordingServer server(host);
  REQUIRE(connectClient(host, server));
  // A new address drops the client without a notification and the next one connects with it.
  server.setClientAddress(kOther);
  CHECK_FALSE(server.isClientConnected());
  host.receive(kOther, {0x00});
  REQUIRE(waitNotices(server, 2));
  CHECK(server.notices()[0] == TNotice{Server::NotifyConnected, kOther});
  REQUIRE(proptest::eventually([&] { return !server.noticesOf(Server::NotifyDisconnected).empty(); }, 8000));
  CHECK(server.noticesOf(Server::NotifyDisconnected).front().address == kOther);
  CHECK_FALSE(server.isClientConnected());
}

TEST_CASE("Without ActualPressure the pressure times out 5000 ms after connecting and RequestResetErrors re-arms it") {
  StdoutCapture out;
  TFakeHost host;
  addPeers(host);
  TRecordingServer server(host);
  server.setClientAddress(kClient);
  const Clock::time_point start = Clock::now();
  host.receive(kClient, {0x00});
  REQUIRE(waitNotices(server, 2));
  auto refreshUntil = [&](int msFromStart) {
    while (Clock::now() - start < std::chrono::milliseconds(msFromStart)) {
      host.receive(kClient, {0x00});
      sleepMs(250);
    }
  };
  refreshUntil(3500);
  CHECK(server.noticesOf(Server::NotifyPressure).empty());
  host.receive(kClient, {0x06});  // now due 2000 ms after this one, past the first 5000
  REQUIRE(proptest::eventually([&] { return !server.noticesOf(Server::NotifyResetErrorsReq).empty(); }));
  refreshUntil(5200);
  CHECK(server.noticesOf(Server::NotifyPressure).empty());
  refreshUntil(5600);
  REQUIRE(proptest::eventually([&] { return !server.noticesOf(Server::NotifyPressure).empty(); }, 5000));
  CHECK(server.noticesOf(Server::NotifyPressure).front() == TNotice{Server::NotifyPressure, kClient});
  CHECK(server.getRxActualPressure() == 0xFFFF);
  CHECK(out.text().find("ToutRxActualPressure\n") != std::string::npos);
  CHECK(server.isClientConnected());
}

TEST_CASE("Angular rates are polled every 100 ms while asked for on change or continuously") {
  TFakeHost host;
  addPeers(host);
  TRecordingServer server(host);
  REQUIRE(connectClient(host, server));
  host.receive(kClient, {0x0B, 2});
  host.receive(kClient, {0x0C, 3});
  const TNotice rate{Server::NotifyActualAngularRateReq, Server::kNoAddress};
  const TNotice perAxis{Server::NotifyActualAngularRatePerAxisReq, Server::kNoAddress};
  auto polls = [&](const TNotice& which) {
    const std::vector<TNotice> all = server.notices();
    return std::count(all.begin(), all.end(), which);
  };
  REQUIRE(proptest::eventually([&] { return polls(rate) >= 3 && polls(perAxis) >= 3; }));
  host.receive(kClient, {0x0B, 1});
  host.receive(kClient, {0x0C, 0});
  REQUIRE(drain(host, server));
  sleepMs(150);  // a poll already under way
  const auto before = std::make_pair(polls(rate), polls(perAxis));
  sleepMs(400);
  CHECK(std::make_pair(polls(rate), polls(perAxis)) == before);
}

}
