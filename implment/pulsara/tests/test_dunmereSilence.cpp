// The Dunmere client and a controller that stops answering (SIGSTOP): ended after the silence
// limit, said once, and a new connection counts only once the controller answers again.
#include <doctest/doctest.h>

#include <signal.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "implment/pulsara/tests/dunmereTestSupport.h"
#include "implment/pulsara/tests/simProcess.h"
#include "tests/support/testFolder.h"

using namespace Dunmere;

namespace {

std::atomic<int> g_lost{0};
void onLost(ProprietarySocketClient*) { ++g_lost; }

double secondsSince(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// sim-dunmere after its start-up push, idle but for the client's pings, and a client connected
// to it with the loss counted.
struct TSilentController {
  TSilentController()
      : sim("sim-dunmere", {"--port", "0", "--record", folder / "requests", "--script", folder / "script",
                            "--exit-after", "30000"}),
        port(std::atoi(sim.waitForLine("sim-dunmere: port ").c_str())),
        client(port) {
    g_lost = 0;
    client.setConnectionLostHook(&onLost);
  }
  ~TSilentController() { sim.signal(SIGCONT); }
  std::string requests() const {
    std::ifstream in(folder / "requests");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  uint32_t pingReplies() {
    ProprietarySocketClient::TStatistics statistics;
    client.copyStatistics(&statistics, false);
    return statistics.replyCount;
  }

  TestFolder folder;
  bool scripted = [this] {
    std::ofstream(folder / "script") << "push\n";
    return true;
  }();
  SimProcess sim;
  int port;
  DunmereClient client;
};

}  // namespace

TEST_SUITE("e2e") {

TEST_CASE("a controller that stops answering is ended after the silence limit and counts again once it answers") {
  TSilentController road;
  REQUIRE(road.port > 0);
  REQUIRE(dunmeretest::waitUntil([&] { return road.client.connectSocket(); }));
  REQUIRE(dunmeretest::waitUntil([&] { return road.client.getPulsaraReadyStatus() == 1; }));
  // Idle after its push, the controller still answers the pings: longer than the limit without a
  // report is no loss.
  const uint32_t limitPings = DunmereClient::kReplySilenceLimitMs / 1000 + 1;
  REQUIRE(dunmeretest::waitUntil([&] { return road.pingReplies() >= limitPings; }, 15000));
  CHECK(road.client.isConnected());
  CHECK(g_lost == 0);

  road.sim.signal(SIGSTOP);
  const auto stopped = std::chrono::steady_clock::now();
  REQUIRE(dunmeretest::waitUntil([&] { return g_lost == 1; }, 15000));
  const double detection = secondsSince(stopped);
  CHECK(detection >= DunmereClient::kReplySilenceLimitMs / 1000.0 - 0.2);
  CHECK(!road.client.isConnected());
  CHECK(road.client.getPulsaraReadyStatus() == 0);

  // The stopped process's socket still takes the connection, which does not count: no request
  // goes on it, and the attempts say nothing.
  for (int attempt = 0; attempt < 30; ++attempt) {
    CHECK(!road.client.connectSocket());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  road.client.setClientCapabilities(0x77);
  CHECK(g_lost == 1);

  road.sim.signal(SIGCONT);
  const auto continued = std::chrono::steady_clock::now();
  REQUIRE(dunmeretest::waitUntil([&] { return road.client.connectSocket(); }, 10000));
  const double recovery = secondsSince(continued);
  MESSAGE("loss noticed " << detection << " s after SIGSTOP, connection counted " << recovery << " s after SIGCONT");
  road.client.requestPulsaraReady();
  CHECK(dunmeretest::waitUntil([&] { return road.client.getPulsaraReadyStatus() == 1; }));
  CHECK(road.requests().find("1165 77000000") == std::string::npos);
  CHECK(g_lost == 1);
}

TEST_CASE("a controller killed while stopped ends a connection that never counted: no second loss") {
  TSilentController road;
  REQUIRE(road.port > 0);
  REQUIRE(dunmeretest::waitUntil([&] { return road.client.connectSocket(); }));
  road.sim.signal(SIGSTOP);
  REQUIRE(dunmeretest::waitUntil([&] { return g_lost == 1; }, 15000));
  // The kernel takes the connection for the stopped process; it does not count.
  REQUIRE(dunmeretest::waitUntil([&] { return !road.client.connectSocket() && road.client.isConnected(); }));

  road.sim.signal(SIGKILL);
  REQUIRE(dunmeretest::waitUntil([&] { return !road.client.isConnected(); }));
  CHECK(!road.client.connectSocket());
  CHECK(g_lost == 1);
}

}  // TEST_SUITE
