// The connection manager's connect step after the daemon went: while the ended connection's reader
// is still in its connection-lost handling the step returns at once, leaving that connection to
// the next attempt, and never waits for the reader.
#include <doctest/doctest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "protocol/ISO11783/base/tests/fakeMuxServer.h"
#include "protocol/ISO11783/ecu/src/conmanws/conmanwsIsobusMux.h"

using namespace conmanwsIsobusMux;

namespace {

const uint32_t kName[2] = {0x00012345u, 0xA00C8200u};

std::atomic<bool> g_inLostHandling{false};
std::atomic<bool> g_release{false};

// Holds the reader in its connection-lost handling until released (at most 20 s: far longer than
// the connect steps may take on a loaded machine, so that a join shows).
void holdLostHandling(ProprietarySocketClient*) {
  g_inLostHandling = true;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!g_release && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

template <typename F>
bool waitFor(F done, int timeoutMs = 5000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace

TEST_SUITE("vtclient") {

TEST_CASE("the connect step after a lost daemon does not wait for a reader still in its connection-lost handling") {
  auto daemon = std::make_unique<TFakeMuxServer>();
  const int port = daemon->getPort();
  conmanwsSetLinkFactory(nullptr);
  conmanwsSetMuxServer(static_cast<uint32_t>(daemon->getPort()), "127.0.0.1");
  conmanwsCreate(1);
  REQUIRE(conmanwsSetIdentity(0, 0x80, kName, nullptr, nullptr));
  CHECK_FALSE(conmanwsConnect(0));  // connected, the registration sent and not yet confirmed
  REQUIRE(daemon->waitClient());
  TWsmLink* link = conmanwsGetClient(0);
  REQUIRE(link != nullptr);
  REQUIRE(link->muxClient() != nullptr);
  g_inLostHandling = false;
  g_release = false;
  link->muxClient()->setConnectionLostHook(&holdLostHandling);

  daemon.reset();
  REQUIRE(waitFor([] { return g_inLostHandling.load(); }));
  const auto before = std::chrono::steady_clock::now();
  CHECK_FALSE(conmanwsConnect(0));
  CHECK_FALSE(conmanwsConnect(0));
  const auto took = std::chrono::steady_clock::now() - before;
  g_release = true;
  CHECK(took < std::chrono::seconds(5));

  // Once the reader is through, the next attempts let the ended connection go and reach the
  // daemon that is back.
  daemon = std::make_unique<TFakeMuxServer>(port);
  CHECK(waitFor([&] {
    conmanwsConnect(0);
    return link->muxClient()->isConnected();
  }, 10000));
  conmanwsDestroy();
  conmanwsSetMuxServer(41264, "127.0.0.1");
}

}  // TEST_SUITE
