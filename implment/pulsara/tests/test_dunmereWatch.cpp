// The Dunmere client's watch of its connection, against a controller on a raw socket that acts
// out one way per connection: a client held by a signal takes its own absence for no silence of
// the controller, and a connection that ends while it is being made never counts, so that the
// client tries again and every connection that counted is told lost once.
#include <doctest/doctest.h>

#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "implment/pulsara/tests/dunmereTestSupport.h"
#include "platform/linux/base/tests/socketTestPeers.h"

using namespace Dunmere;

namespace {

std::atomic<int> g_linkLosses{0};
void onLinkLost(ProprietarySocketClient*) { ++g_linkLosses; }

// What the controller does with one connection.
enum class TWay {
  Silent,         // takes it and never says a word
  WordThenClose,  // says it is ready and closes just after, while the client still looks for it
  Serve,          // says it is ready and answers every ping, each after the delay
};

class TRawController {
public:
  explicit TRawController(std::vector<TWay> ways, int pingDelayMs = 0)
      : m_ways(std::move(ways)), m_pingDelayMs(pingDelayMs), m_thread([this] { serve(); }) {}
  ~TRawController() {
    m_stop = true;
    m_thread.join();
  }
  int port() const { return m_listener.port(); }
  int accepted() const { return m_accepted; }

private:
  void serve() {
    while (!m_stop) {
      sockettest::RawPeer peer = m_listener.accept(50);
      if (!peer.valid()) continue;
      const size_t n = static_cast<size_t>(m_accepted++);
      switch (n < m_ways.size() ? m_ways[n] : m_ways.back()) {
        case TWay::Silent:
          while (!m_stop && !peer.closedByPeer(50)) {
          }
          break;
        case TWay::WordThenClose:
          peer.sendFrame(Msg::PulsaraReady, {1});
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
          break;
        case TWay::Serve: {
          peer.sendFrame(Msg::PulsaraReady, {1});
          // Until the client closes (it pings every second).
          sockettest::Frame frame;
          while (peer.readFrame(frame, 10000)) {
            if (frame.command != ProprietarySocketCommon::CmdPing) continue;
            std::this_thread::sleep_for(std::chrono::milliseconds(m_pingDelayMs));
            peer.sendFrame(frame.command, frame.payload);
          }
          break;
        }
      }
    }
  }

  sockettest::RawListener m_listener;
  const std::vector<TWay> m_ways;
  const int m_pingDelayMs;
  std::atomic<bool> m_stop{false};
  std::atomic<int> m_accepted{0};
  std::thread m_thread;
};

uint32_t pingReplies(DunmereClient& client) {
  ProprietarySocketClient::TStatistics statistics;
  client.copyStatistics(&statistics, false);
  return statistics.replyCount;
}

// Stops this whole process for ms, as a signal or a loaded machine holds a program, and returns
// once it runs again. The child only sleeps and signals, which is safe after the fork of a
// process with threads.
void holdThisProcess(int ms) {
  const pid_t parent = ::getpid();
  const pid_t child = ::fork();
  if (child == 0) {
    const timespec settle{0, 50 * 1000 * 1000};
    ::nanosleep(&settle, nullptr);
    ::kill(parent, SIGSTOP);
    const timespec held{ms / 1000, (ms % 1000) * 1000 * 1000L};
    ::nanosleep(&held, nullptr);
    ::kill(parent, SIGCONT);
    ::_exit(0);
  }
  int status = 0;
  if (child > 0) ::waitpid(child, &status, 0);
}

}  // namespace

TEST_SUITE("pulsara") {

TEST_CASE("a client held 4 s by a signal while its controller answers only pings keeps its connection") {
  // A controller on a busy machine: each ping answered 300 ms late, well within the limit.
  TRawController controller({TWay::Serve}, 300);
  g_linkLosses = 0;
  DunmereClient client(controller.port());
  client.setConnectionLostHook(&onLinkLost);
  REQUIRE(client.connectSocket());
  REQUIRE(dunmeretest::waitUntil([&] { return pingReplies(client) >= 2; }));

  // Longer than the silence limit, from a moment when the last reply has been taken in and the
  // next ping is not due yet: only the time the client ran counts.
  const uint32_t before = pingReplies(client);
  REQUIRE(dunmeretest::waitUntil([&] { return pingReplies(client) > before; }, 5000));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  holdThisProcess(4000);
  const uint32_t replies = pingReplies(client);
  CHECK(dunmeretest::waitUntil([&] { return pingReplies(client) >= replies + 2; }));
  CHECK(g_linkLosses == 0);
  CHECK(client.isConnected());
  CHECK(client.getPulsaraReadyStatus() == 1);
  client.closeSocket(false);
}

TEST_CASE("a connection that ends while it is being made never counts and the client reaches the controller on a later try") {
  TRawController controller({TWay::Silent, TWay::WordThenClose, TWay::Serve});
  g_linkLosses = 0;
  DunmereClient client(controller.port());
  client.setConnectionLostHook(&onLinkLost);
  client.setReplySilenceLimit(600);
  REQUIRE(client.connectSocket());
  REQUIRE(dunmeretest::waitUntil([&] { return g_linkLosses == 1; }));

  // As a program does after a loss: it tries until a connection counts, and again once that one
  // is told lost. The second connection ends just after its first word: mostly before the client
  // has counted it (then connectSocket gives false and its end is never told), but a client that
  // looks between the word and the end counts it, and then its end is told, once. Either way no
  // connection is left dead and untold while the program waits for reports, and only the third
  // one serves.
  int told = 1;
  for (;;) {
    REQUIRE(dunmeretest::waitUntil([&] { return client.connectSocket(); }));
    REQUIRE(dunmeretest::waitUntil(
        [&] { return (controller.accepted() >= 3 && client.isConnected()) || g_linkLosses > told; }, 5000));
    if (g_linkLosses == told) break;
    ++told;
    REQUIRE(told <= 2);
  }
  const std::string outcome = told == 1 ? "never counted" : "counted and was told lost";
  MESSAGE("the connection that ended after its word " << outcome);
  CHECK(controller.accepted() == 3);
  CHECK(dunmeretest::waitUntil([&] { return client.getPulsaraReadyStatus() == 1; }));
  CHECK(g_linkLosses == told);
  client.closeSocket(false);
}

}  // TEST_SUITE
