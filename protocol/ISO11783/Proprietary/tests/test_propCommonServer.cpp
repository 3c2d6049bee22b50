// The proprietary protocol's server end: connect by NAME, alive supervision, disconnect, the
// announcement while there is room, and late alive expiries.
#include <doctest/doctest.h>

#include "implment/pulsara/tests/bytes.h"
#include "protocol/ISO11783/Proprietary/src/common/IsoPropCommonServer.h"
#include "protocol/ISO11783/Proprietary/tests/fakeHost.h"

using namespace proptest;

namespace {

constexpr uint16_t kClientA = 5;
constexpr uint16_t kClientB = 7;

class TTestServer : public IsoProp::CommonServer {
public:
  TTestServer(TFakeHost* host, const std::string& name) : CommonServer(host, name, 1) {}
  ~TTestServer() override { stopServer(); }
  void onClientConnected(uint16_t handle) override {
    std::lock_guard<std::mutex> guard(lock);
    log.push_back("connected " + std::to_string(handle));
  }
  void onClientDisconnected(uint16_t handle, bool byClient) override {
    std::lock_guard<std::mutex> guard(lock);
    log.push_back(std::string(byClient ? "left " : "lost ") + std::to_string(handle));
  }
  std::vector<std::string> takeLog() {
    std::lock_guard<std::mutex> guard(lock);
    std::vector<std::string> out;
    out.swap(log);
    return out;
  }
  using CommonServer::aliveStart;
  using CommonServer::postAliveExpiry;
  std::mutex lock;
  std::vector<std::string> log;
};

struct TServerRig {
  TFakeHost host;
  TServerRig() {
    host.addPeer(kClientA, nameOf(kOwnManufacturer, 5));
    host.addPeer(kClientB, nameOf(0x200, 7));  // foreign clients may connect too
  }
  std::vector<uint8_t> connect(uint16_t who) {
    std::vector<uint8_t> data{207};
    for (const uint8_t b : host.getName(who).data()) data.push_back(b);
    return data;
  }
  std::string lastAnswer(uint16_t to) {
    const std::vector<TSent> answers = host.sentTo(to, 201);  // a copy: safe to index
    return answers.empty() ? "" : hexOf(TByteBuffer(answers.back().pg.data.data(), answers.back().pg.data.size()));
  }
};

}  // namespace

TEST_SUITE("pulsara") {

TEST_CASE("connects: one client at a time, the NAME must be the sender's own and a short connect is refused") {
  TServerRig rig;
  TTestServer server(&rig.host, "Pulsara");
  REQUIRE(rig.host.waitForCount(0xFFFF, 202, 1));
  CHECK(hexOf(TByteBuffer(rig.host.sentTo(0xFFFF, 202)[0].pg.data.data(), 8)) == "CA 50 75 6C 73 61 72 61");
  CHECK(server.isAnnouncing());

  // B names A: refused. B is of another maker and no client, so no answer can go to it.
  rig.host.receive(kClientB, rig.connect(kClientA));
  std::vector<uint8_t> shortConnect = rig.connect(kClientA);
  shortConnect.pop_back();
  rig.host.receive(kClientA, shortConnect);
  REQUIRE(rig.host.waitForCount(kClientA, 201, 1));
  CHECK(rig.lastAnswer(kClientA) == "C9 CF 01");
  CHECK(rig.host.sentTo(kClientB, 201).empty());
  CHECK_FALSE(server.isClientConnected(kClientA));
  CHECK_FALSE(server.isClientConnected(kClientB));

  rig.host.receive(kClientB, rig.connect(kClientB));
  REQUIRE(rig.host.waitForCount(kClientB, 201, 1));
  CHECK(rig.lastAnswer(kClientB) == "C9 CF 00");
  CHECK(server.isClientConnected(kClientB));
  REQUIRE(eventually([&] {
    std::lock_guard<std::mutex> guard(server.lock);
    return !server.log.empty();
  }));  // the notification follows the answer
  CHECK(server.takeLog() == std::vector<std::string>{"connected 7"});
  CHECK_FALSE(server.isAnnouncing());

  const uint32_t start = server.aliveStart(kClientB);
  rig.host.receive(kClientB, rig.connect(kClientB));  // already connected
  rig.host.receive(kClientA, rig.connect(kClientA));  // no room
  REQUIRE(rig.host.waitForCount(kClientA, 201, 2));
  REQUIRE(rig.host.waitForCount(kClientB, 201, 2));
  CHECK(rig.lastAnswer(kClientB) == "C9 CF 01");
  CHECK(rig.lastAnswer(kClientA) == "C9 CF 01");
  CHECK(server.aliveStart(kClientB) == start);  // the refused connect did not renew it
  CHECK(server.isClientConnected(kClientB));
}

TEST_CASE("alive messages keep a client, silence loses it and the announcement resumes") {
  TServerRig rig;
  TTestServer server(&rig.host, "Pulsara");
  rig.host.receive(kClientA, rig.connect(kClientA));
  REQUIRE(eventually([&] { return server.isClientConnected(kClientA); }));
  for (int k = 0; k < 6; ++k) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    rig.host.receive(kClientA, k % 2 == 0 ? std::vector<uint8_t>{208, 0} : std::vector<uint8_t>{208});
  }
  CHECK(server.isClientConnected(kClientA));
  CHECK(rig.host.sentTo(kClientA, 201).size() == 1);  // a connected client's alive gets no answer
  rig.host.clearSent();
  REQUIRE(eventually([&] { return !server.isClientConnected(kClientA); }, 4000));
  REQUIRE(eventually([&] {
    std::lock_guard<std::mutex> guard(server.lock);
    return server.log.size() >= 2;
  }));
  CHECK(server.takeLog() == std::vector<std::string>{"connected 5", "lost 5"});
  REQUIRE(rig.host.waitForCount(0xFFFF, 202, 2));
  const auto announcements = rig.host.sentTo(0xFFFF, 202);
  CHECK(announcements[1].at - announcements[0].at >= std::chrono::milliseconds(150));
}

TEST_CASE("a disconnect is answered once and other alive values are ignored") {
  TServerRig rig;
  TTestServer server(&rig.host, "Pulsara");
  rig.host.receive(kClientA, rig.connect(kClientA));
  REQUIRE(eventually([&] { return server.isClientConnected(kClientA); }));
  rig.host.receive(kClientA, {208, 7});
  rig.host.receive(kClientA, {208, 255});
  REQUIRE(rig.host.waitForCount(kClientA, 201, 2));
  CHECK(rig.lastAnswer(kClientA) == "C9 D0 00");
  CHECK(server.takeLog() == std::vector<std::string>{"connected 5", "left 5"});
  // Not connected any more: the global disconnect of a maker's unit is answered with 1.
  rig.host.receive(kClientA, {208, 255}, 0xFFFF);
  REQUIRE(rig.host.waitForCount(kClientA, 201, 3));
  CHECK(rig.lastAnswer(kClientA) == "C9 D0 01");
  CHECK(server.takeLog().empty());
}

TEST_CASE("an alive expiry that was overtaken by a renewal or a reconnection does not disconnect") {
  TServerRig rig;
  TTestServer server(&rig.host, "Pulsara");
  rig.host.receive(kClientA, rig.connect(kClientA));
  REQUIRE(eventually([&] { return server.isClientConnected(kClientA); }));
  const uint32_t first = server.aliveStart(kClientA);
  rig.host.receive(kClientA, {208, 0});
  REQUIRE(eventually([&] { return server.aliveStart(kClientA) != first; }));
  server.postAliveExpiry(kClientA, first);  // the expiry of the start before the alive
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  CHECK(server.isClientConnected(kClientA));
  server.postAliveExpiry(kClientA, server.aliveStart(kClientA));
  REQUIRE(eventually([&] { return !server.isClientConnected(kClientA); }));
  REQUIRE(eventually([&] {
    std::lock_guard<std::mutex> guard(server.lock);
    return server.log.size() >= 2;
  }));
  CHECK(server.takeLog() == std::vector<std::string>{"connected 5", "lost 5"});
}

TEST_CASE("requests for the announcement and a server without a name") {
  TServerRig rig;
  {
    TTestServer server(&rig.host, "Pulsara");
    // Requests of a unit that is no client reach the server only globally.
    rig.host.receive(kClientA, {200, 202, 1}, 0xFFFF);
    REQUIRE(rig.host.waitForCount(kClientA, 202, 1));
    rig.host.receive(kClientA, {200, 202, 2}, 0xFFFF);
    REQUIRE(rig.host.waitForCount(kClientA, 201, 1));
    CHECK(rig.lastAnswer(kClientA) == "C9 C8 01");
  }
  rig.host.clearSent();
  TTestServer nameless(&rig.host, "");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  CHECK(rig.host.sentTo(0xFFFF, 202).empty());
  CHECK_FALSE(nameless.isAnnouncing());
}

}  // TEST_SUITE
