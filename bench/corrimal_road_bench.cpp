// Benchmarks of corrimal as a program beside glenrick, sim-vt (480 x 480) and Ardmoor on the paced simulated bus (250 kbit/s):
//   1. The operator's input and its echo, 40 rounds: a Change Numeric Value of the VT for the maximum-duty input to
//      request 1068 at Ardmoor, and Ardmoor's report 1067 to the Change Numeric Value on the bus; median and p99 of each
//      half against one 100 ms tick plus one frame at 250 kbit/s (a relay between corrimal and Ardmoor times the
//      controller's messages, a bus monitor the VT's frames).
//   2. Steady values for 60 s once Home shows: VT commands per second (goal 0, Working Set Maintenance not counted) and
//      corrimal's CPU time (goal below 1 % of a core).
//   corrimal_road_bench [doctest options, e.g. -tc="*steady*"]; the Release build's figures are the ones to quote.
//   The programs keep their files below their own HOME only when not run as root: as root, start it through
//   tests/unprivileged.sh.
// link: corrimalpool isoecu isobase base linuxbase rtkernel
#define DOCTEST_CONFIG_IMPLEMENT
#include <doctest/doctest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "apps/corrimal/tests/e2e/corrimalE2eRig.h"
#include "bench/corrimalBenchMain.h"

using Clock = std::chrono::steady_clock;
using corrimale2e::TRoad;
using corrimale2e::waitUntil;

namespace {

constexpr double kFrameMs = 131.0 * 1000.0 / 250000.0;  // an 8-byte extended frame without stuff bits

// Relays one Dunmere connection between corrimal and Ardmoor and notes when each message of a
// watched number passes: 4 bytes of total length (big-endian, header included), then the number.
class TRelay {
public:
  explicit TRelay(int serverPort) : m_serverPort(serverPort) {
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(m_listener, 1) != 0 || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&a), &length) != 0)
      return;
    m_port = ntohs(a.sin_port);
    m_thread = std::thread([this] { run(); });
  }
  ~TRelay() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    if (m_listener >= 0) ::close(m_listener);
  }
  int port() const { return m_port; }
  // The times at which messages of the number passed (to the server when toServer).
  std::vector<Clock::time_point> seen(uint16_t number, bool toServer) {
    std::lock_guard<std::mutex> lock(m_lock);
    std::vector<Clock::time_point> out;
    for (const auto& m : m_seen)
      if (m.number == number && m.toServer == toServer) out.push_back(m.at);
    return out;
  }

private:
  struct TSeen {
    uint16_t number;
    bool toServer;
    Clock::time_point at;
  };
  struct TDirection {
    int from, to;
    bool toServer;
    std::vector<uint8_t> pending;
  };

  void run() {
    int client = -1;
    while (!m_stop && client < 0) {
      pollfd p{m_listener, POLLIN, 0};
      if (::poll(&p, 1, 50) > 0) client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    }
    if (client < 0) return;
    // Ardmoor may still be starting: the relay keeps trying for a minute.
    int server = -1;
    const Clock::time_point until = Clock::now() + std::chrono::seconds(60);
    while (!m_stop && server < 0 && Clock::now() < until) {
      server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      a.sin_port = htons(static_cast<uint16_t>(m_serverPort));
      if (server >= 0 && ::connect(server, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(server);
        server = -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    }
    if (server < 0) {
      ::close(client);
      return;
    }
    const int one = 1;
    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ::setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    TDirection up{client, server, true, {}};
    TDirection down{server, client, false, {}};
    while (!m_stop) {
      pollfd p[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
      if (::poll(p, 2, 50) <= 0) continue;
      if ((p[0].revents != 0 && !pass(up)) || (p[1].revents != 0 && !pass(down))) break;
    }
    ::close(client);
    ::close(server);
  }
  bool pass(TDirection& d) {
    uint8_t chunk[65536];
    const ssize_t n = ::recv(d.from, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    const Clock::time_point now = Clock::now();
    if (::send(d.to, chunk, static_cast<size_t>(n), MSG_NOSIGNAL) != n) return false;
    d.pending.insert(d.pending.end(), chunk, chunk + n);
    while (d.pending.size() >= 8) {
      const uint32_t total = static_cast<uint32_t>(d.pending[0]) << 24 | static_cast<uint32_t>(d.pending[1]) << 16 |
                             static_cast<uint32_t>(d.pending[2]) << 8 | d.pending[3];
      if (total < 8 || d.pending.size() < total) break;
      {
        std::lock_guard<std::mutex> lock(m_lock);
        m_seen.push_back({static_cast<uint16_t>(d.pending[4] << 8 | d.pending[5]), d.toServer, now});
      }
      d.pending.erase(d.pending.begin(), d.pending.begin() + total);
    }
    return true;
  }

  int m_serverPort;
  int m_listener = -1;
  int m_port = 0;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
  std::mutex m_lock;
  std::vector<TSeen> m_seen;
};

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5))];
}

// The CPU time (user and system) of a process so far, in seconds.
double cpuSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const size_t end = text.rfind(')');
  if (end == std::string::npos) return 0;
  std::istringstream fields(text.substr(end + 2));
  std::string field;
  double ticks = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i)
    if (i == 14 || i == 15) ticks += std::stod(field);
  return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// Frames from corrimal to the VT (PGN 0xE700): all, or those of one function code and object.
bool isVtCommand(const simvtrig::TBusFrame& f, uint8_t corrimal) {
  return f.pgn == 0xE700 && f.source == corrimal && f.destination == corrimale2e::kVtAddress && !f.data.empty();
}

// The road up to Home on the 480 x 480 VT, corrimal talking to Ardmoor through the relay.
struct TBenchRoad {
  TBenchRoad() {
    road.startStacks();
    road.startVt({"--mask", "480", "--graphic", "256"});
    road.startArdmoor();
    relay.reset(new TRelay(road.controllerPort));
    REQUIRE(relay->port() > 0);
    road.startCorrimal({"-l", std::to_string(relay->port())});
    REQUIRE(road.waitOut("processInit DONE", 120000));
    REQUIRE(waitUntil([&] { return road.shownMask() == corrimale2e::kHomeMask; }, 120000));
    corrimal = road.corrimalAddress();
    REQUIRE(corrimal != 0xFE);
  }
  TRoad road;
  std::unique_ptr<TRelay> relay;
  uint8_t corrimal = 0xFE;
};

}  // namespace

TEST_CASE("input to request and report to VT command") {
  TBenchRoad b;
  constexpr int kRounds = 40;
  std::vector<double> toRequest, toCommand, whole;
  for (int i = 0; i < kRounds; ++i) {
    const uint32_t value = 80 + static_cast<uint32_t>(i % 2);  // percent, within the input's 70..100
    const size_t requests = b.relay->seen(1068, true).size();
    const size_t reports = b.relay->seen(1067, false).size();
    const size_t frames = b.road.bus.frames().size();
    REQUIRE(b.road.injectNumber(9056, value));
    // The VT's frame, the request, the report, and corrimal's Change Numeric Value of 21056.
    simvtrig::TBusFrame input, command;
    const bool done = waitUntil(
        [&] {
          if (b.relay->seen(1068, true).size() <= requests || b.relay->seen(1067, false).size() <= reports) return false;
          const std::vector<simvtrig::TBusFrame> all = b.road.bus.frames();
          bool haveInput = false;
          for (size_t k = frames; k < all.size(); ++k) {
            const simvtrig::TBusFrame& f = all[k];
            if (!haveInput && f.pgn == 0xE600 && f.source == corrimale2e::kVtAddress && f.data.size() == 8 &&
                f.data[0] == 5) {
              input = f;
              haveInput = true;
            } else if (haveInput && isVtCommand(f, b.corrimal) && f.data.size() == 8 && f.data[0] == 0xA8 &&
                       f.data[1] == (21056 & 0xFF) && f.data[2] == (21056 >> 8) && f.data[4] == value) {
              command = f;
              return true;
            }
          }
          return false;
        },
        10000);
    REQUIRE(done);
    const Clock::time_point request = b.relay->seen(1068, true)[requests];
    const Clock::time_point report = b.relay->seen(1067, false)[reports];
    toRequest.push_back(ms(request - input.at));
    toCommand.push_back(ms(command.at - report));
    whole.push_back(ms(command.at - input.at));
    std::this_thread::sleep_for(std::chrono::milliseconds(137));  // out of step with the timers
  }
  const double goal = 100.0 + kFrameMs;
  std::printf("input to request 1068 at Ardmoor: median %.2f ms, p99 %.2f ms (goal %.2f ms: one 100 ms tick plus one frame)\n",
              percentile(toRequest, 0.5), percentile(toRequest, 0.99), goal);
  std::printf("report 1067 to the VT command on the bus: median %.2f ms, p99 %.2f ms (goal %.2f ms)\n",
              percentile(toCommand, 0.5), percentile(toCommand, 0.99), goal);
  std::printf("the whole loop, input frame to command frame: median %.2f ms, p99 %.2f ms (%d rounds)\n",
              percentile(whole, 0.5), percentile(whole, 0.99), kRounds);
}

TEST_CASE("steady values for 60 s") {
  TBenchRoad b;
  // The start settles: the screens' first values and the controller's first reports.
  std::this_thread::sleep_for(std::chrono::seconds(10));
  const size_t from = b.road.bus.frames().size();
  const double cpuBefore = cpuSeconds(b.road.corrimal->pid());
  const Clock::time_point start = Clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(60));
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const double cpu = cpuSeconds(b.road.corrimal->pid()) - cpuBefore;
  const std::vector<simvtrig::TBusFrame> all = b.road.bus.frames();
  size_t commands = 0, maintenance = 0;
  std::map<std::string, size_t> kinds;
  for (size_t k = from; k < all.size(); ++k) {
    const simvtrig::TBusFrame& f = all[k];
    if (!isVtCommand(f, b.corrimal)) continue;
    if (f.data[0] == 0xFF) {
      ++maintenance;
      continue;
    }
    ++commands;
    char kind[32];
    std::snprintf(kind, sizeof kind, "fc %u object %u", f.data[0], static_cast<unsigned>(f.data[1] | f.data[2] << 8));
    ++kinds[kind];
  }
  std::printf("steady for %.1f s: %.2f VT commands a second (%zu; %zu Working Set Maintenance not counted; goal 0), "
              "corrimal's CPU %.3f %% of a core (%.3f s; goal below 1 %%)\n",
              seconds, static_cast<double>(commands) / seconds, commands, maintenance, 100.0 * cpu / seconds, cpu);
  for (const auto& k : kinds) std::printf("  %s: %zu\n", k.first.c_str(), k.second);
}

int main(int argc, char** argv) { return corrimalbench::runAsUser(argc, argv); }
