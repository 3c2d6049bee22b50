// A relay of one Dunmere connection between corrimal and the controller end that notes when each
// message of a number passes in either direction (benchmarks time the controller's messages by it).
#pragma once

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace corrimalbench {

using Clock = std::chrono::steady_clock;

// Messages are 4 bytes of total length (big-endian, header included), then the number.
class TDunmereRelay {
public:
  explicit TDunmereRelay(int serverPort) : m_serverPort(serverPort) {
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
  ~TDunmereRelay() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    if (m_listener >= 0) ::close(m_listener);
  }
  TDunmereRelay(const TDunmereRelay&) = delete;
  TDunmereRelay& operator=(const TDunmereRelay&) = delete;
  int port() const { return m_port; }
  std::vector<Clock::time_point> seen(uint16_t number, bool toServer) {
    std::lock_guard<std::mutex> lock(m_lock);
    std::vector<Clock::time_point> out;
    for (const TSeen& m : m_seen)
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

  int connectServer() {
    const Clock::time_point until = Clock::now() + std::chrono::seconds(60);
    while (!m_stop && Clock::now() < until) {
      const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      a.sin_port = htons(static_cast<uint16_t>(m_serverPort));
      if (server >= 0 && ::connect(server, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return server;
      if (server >= 0) ::close(server);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
  }
  void run() {
    int client = -1;
    while (!m_stop && client < 0) {
      pollfd p{m_listener, POLLIN, 0};
      if (::poll(&p, 1, 50) > 0) client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    }
    if (client < 0) return;
    const int server = connectServer();
    if (server >= 0) {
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
      ::close(server);
    }
    ::close(client);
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

inline double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

inline double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5))];
}

}  // namespace corrimalbench
