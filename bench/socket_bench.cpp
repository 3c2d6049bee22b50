// Round trips through the socket message layer against a plain blocking TCP echo of the same frames.
//
// Two clients each send 100000 packets of 64 payload bytes to an echo server, one at a time: each
// packet goes out when the echo of the previous one has arrived, and every echo is checked for its
// sequence number (no loss, no reordering). The same exchange then runs over plain blocking
// sockets with one thread per connection: once with normal scheduling (the plain figure the ratio
// is taken against) and once with its threads at the layer's real-time priority, the like-for-like
// figure where the machine grants it. A last pass runs the layer in a child process that may not
// use real-time scheduling, so its threads keep normal scheduling as the plain echo's do.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/linux/base/src/sockets/proprietarySocketClient.h"
#include "platform/linux/base/src/sockets/proprietarySocketServer.h"

namespace {

using Clock = std::chrono::steady_clock;
using TPacket = ProprietarySocketCommon::TPacket;

constexpr uint32_t kPackets = 100000;
constexpr uint32_t kPayload = 64;
constexpr int kClients = 2;

struct Result {
  std::vector<double> rttUs;
  uint32_t lost = 0;
  uint32_t reordered = 0;
};

class EchoServer : public ProprietarySocketServer {
public:
  EchoServer() : ProprietarySocketServer(0, kClients + 1) {}
  ~EchoServer() override { stopServer(); }
  void handleRxPacket(int index, TPacket*& packet) override {
    sendPacket(index, packet);
    packet = nullptr;
  }
  void clientConnected(int) override {}
  void clientDisconnected(int) override {}
};

// Sends the next packet from its receive hook as soon as the echo of the previous one arrived, as
// the protocol clients of the system answer from their reader threads.
class EchoClient : public ProprietarySocketClient {
public:
  EchoClient(int port, Result& result) : ProprietarySocketClient(port), result_(result) {
    result_.rttUs.reserve(kPackets);
  }
  ~EchoClient() override { closeSocket(false); }

  void handleRxPacket(TPacket*& packet) override {
    const double rtt = std::chrono::duration<double, std::micro>(Clock::now() - sentAt_).count();
    result_.rttUs.push_back(rtt);
    if (packet->size() < sizeof(uint32_t) || packet->payload().getU32LE(0) != next_ - 1) ++result_.reordered;
    if (next_ < kPackets) {
      sendNext();
      return;
    }
    std::lock_guard<std::mutex> guard(lock_);
    done_ = true;
    changed_.notify_one();
  }

  void sendNext() {
    TPacket* packet = new TPacket(kPayload, 1001);
    const uint32_t seq = next_++;
    std::memcpy(packet->data(), &seq, sizeof seq);
    sentAt_ = Clock::now();
    sendPacket(packet);
  }

  // Runs the whole exchange; false when an echo did not come within the time limit.
  bool run() {
    sendNext();
    std::unique_lock<std::mutex> guard(lock_);
    return changed_.wait_for(guard, std::chrono::seconds(120), [&] { return done_; });
  }

private:
  Result& result_;
  uint32_t next_ = 0;
  Clock::time_point sentAt_;
  std::mutex lock_;
  std::condition_variable changed_;
  bool done_ = false;
};

void runLayerClient(int port, Result& result) {
  EchoClient client(port, result);
  if (!client.connectSocket() || !client.run()) result.lost = kPackets - static_cast<uint32_t>(result.rttUs.size());
}

bool writeAll(int fd, const uint8_t* data, size_t n) {
  while (n > 0) {
    const ssize_t sent = ::send(fd, data, n, MSG_NOSIGNAL);
    if (sent <= 0) return false;
    data += sent;
    n -= static_cast<size_t>(sent);
  }
  return true;
}

bool readAll(int fd, uint8_t* data, size_t n) {
  while (n > 0) {
    const ssize_t got = ::recv(fd, data, n, 0);
    if (got <= 0) return false;
    data += got;
    n -= static_cast<size_t>(got);
  }
  return true;
}

// Whether the plain echo's threads (both ends) ask for the layer's real-time priority.
bool g_plainRealTime = false;

void plainThreadPriority() {
  if (g_plainRealTime) threadfunc::InitThread(ProprietarySocketCommon::kThreadPriority);
}

// The plain echo: the same 72-byte frames, a blocking thread per connection, no queues.
void plainEchoConnection(int fd) {
  plainThreadPriority();
  uint8_t frame[8 + kPayload];
  while (readAll(fd, frame, sizeof frame) && writeAll(fd, frame, sizeof frame)) {
  }
  ::close(fd);
}

void runPlainClient(int port, Result& result) {
  plainThreadPriority();
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    result.lost = kPackets;
    ::close(fd);
    return;
  }
  result.rttUs.reserve(kPackets);
  TPacket packet(kPayload, 1001);
  for (uint32_t seq = 0; seq < kPackets; ++seq) {
    std::memcpy(packet.data(), &seq, sizeof seq);
    const libbase::TData frame = packet.frame();
    uint8_t echo[8 + kPayload];
    const auto begin = Clock::now();
    if (!writeAll(fd, frame.data(), frame.size()) || !readAll(fd, echo, sizeof echo)) {
      result.lost += kPackets - seq;
      break;
    }
    result.rttUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - begin).count());
    uint32_t echoed = 0;
    std::memcpy(&echoed, echo + 8, sizeof echoed);
    if (echoed != seq) ++result.reordered;
  }
  ::close(fd);
}

struct Summary {
  double roundTripsPerSecond = 0;
  double medianUs = 0;
  double p99Us = 0;
  uint32_t lost = 0;
  uint32_t reordered = 0;
};

// Round trips per second of the first against the second.
double ratio(const Summary& a, const Summary& b) {
  return b.roundTripsPerSecond > 0 ? a.roundTripsPerSecond / b.roundTripsPerSecond : 0.0;
}

template <typename Body>
Summary runClients(int port, Body body) {
  std::vector<Result> results(kClients);
  const auto begin = Clock::now();
  std::vector<std::thread> threads;
  for (int i = 0; i < kClients; ++i) threads.emplace_back([&, i] { body(port, results[i]); });
  for (auto& t : threads) t.join();
  const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
  std::vector<double> all;
  Summary summary;
  for (const Result& r : results) {
    all.insert(all.end(), r.rttUs.begin(), r.rttUs.end());
    summary.lost += r.lost;
    summary.reordered += r.reordered;
  }
  std::sort(all.begin(), all.end());
  if (!all.empty()) {
    summary.medianUs = all[all.size() / 2];
    summary.p99Us = all[std::min(all.size() - 1, all.size() * 99 / 100)];
  }
  summary.roundTripsPerSecond = static_cast<double>(all.size()) / seconds;
  return summary;
}

Summary benchLayer() {
  EchoServer server;
  server.startServer(false);
  return runClients(server.getPort(), runLayerClient);
}

Summary benchPlain(bool realTime) {
  g_plainRealTime = realTime;
  const int listenFd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::listen(listenFd, kClients);
  socklen_t length = sizeof address;
  ::getsockname(listenFd, reinterpret_cast<sockaddr*>(&address), &length);
  std::vector<std::thread> servers;
  std::thread acceptor([&] {
    for (int i = 0; i < kClients; ++i) {
      const int fd = ::accept(listenFd, nullptr, nullptr);
      if (fd < 0) break;
      const int one = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      servers.emplace_back(plainEchoConnection, fd);
    }
  });
  const Summary summary = runClients(ntohs(address.sin_port), runPlainClient);
  acceptor.join();
  for (auto& t : servers) t.join();
  ::close(listenFd);
  return summary;
}

// Gives up the right to real-time scheduling for this process and its threads.
void dropRealTime() {
  const rlimit none{0, 0};
  ::setrlimit(RLIMIT_RTPRIO, &none);
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
  if (::syscall(SYS_capget, &header, data) == 0) {
    for (auto& set : data) {
      set.effective &= ~(1u << CAP_SYS_NICE);
      set.permitted &= ~(1u << CAP_SYS_NICE);
      set.inheritable &= ~(1u << CAP_SYS_NICE);
    }
    ::syscall(SYS_capset, &header, data);
  }
}

// The layer's pass in a child process without the right to real-time scheduling (started before
// this process has any thread); false when it could not run.
bool benchLayerNormalScheduling(Summary& summary, int& realTime) {
  int results[2];
  if (::pipe(results) != 0) return false;
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    ::close(results[0]);
    dropRealTime();
    threadfunc::quietOn();
    struct {
      Summary summary;
      int realTime;
    } message{benchLayer(), 0};
    std::thread probe(
        [&] { message.realTime = threadfunc::InitThread(ProprietarySocketCommon::kThreadPriority) == -1 ? 1 : 0; });
    probe.join();
    const bool written = ::write(results[1], &message, sizeof message) == static_cast<ssize_t>(sizeof message);
    ::_exit(written ? 0 : 1);
  }
  ::close(results[1]);
  struct {
    Summary summary;
    int realTime;
  } message{};
  const bool read = ::read(results[0], &message, sizeof message) == static_cast<ssize_t>(sizeof message);
  ::close(results[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!read) return false;
  summary = message.summary;
  realTime = message.realTime;
  return true;
}

}  // namespace

int main() {
  // The layer's connection and accept lines are kept out of the figures.
  std::fflush(stdout);
  const int savedStdout = ::dup(STDOUT_FILENO);
  const int devNull = ::open("/dev/null", O_WRONLY);
  if (devNull >= 0) ::dup2(devNull, STDOUT_FILENO);
  Summary layerNormal;
  int layerNormalRealTime = 1;
  const bool normalRan = benchLayerNormalScheduling(layerNormal, layerNormalRealTime);
  const Summary layer = benchLayer();
  const Summary plain = benchPlain(false);
  const Summary plainRealTime = benchPlain(true);
  std::fflush(stdout);
  if (savedStdout >= 0) ::dup2(savedStdout, STDOUT_FILENO);
  if (devNull >= 0) ::close(devNull);
  std::FILE* out = stdout;
  // The layer's threads ask for real-time priority; where the machine refuses it they keep normal
  // scheduling, which changes the figures a lot on a machine with several processors.
  int realTime = 0;
  std::thread probe([&] { realTime = threadfunc::InitThread(ProprietarySocketCommon::kThreadPriority) == -1 ? 1 : 0; });
  probe.join();
  std::fprintf(out, "socket_layer_realtime_threads: %d flag\n", realTime);
  std::fprintf(out, "socket_layer_round_trips: %.0f 1/s\n", layer.roundTripsPerSecond);
  std::fprintf(out, "socket_layer_rtt_median: %.1f us\n", layer.medianUs);
  std::fprintf(out, "socket_layer_rtt_p99: %.1f us\n", layer.p99Us);
  std::fprintf(out, "socket_layer_lost: %u packets\n", layer.lost);
  std::fprintf(out, "socket_layer_reordered: %u packets\n", layer.reordered);
  std::fprintf(out, "plain_tcp_round_trips: %.0f 1/s\n", plain.roundTripsPerSecond);
  std::fprintf(out, "plain_tcp_rtt_median: %.1f us\n", plain.medianUs);
  std::fprintf(out, "plain_tcp_rtt_p99: %.1f us\n", plain.p99Us);
  std::fprintf(out, "plain_to_layer_throughput_ratio: %.2f x\n",
               layer.roundTripsPerSecond > 0 ? plain.roundTripsPerSecond / layer.roundTripsPerSecond : 0.0);
  std::fprintf(out, "layer_to_plain_round_trip_ratio: %.2f\n", ratio(layer, plain));
  // Like for like: the plain echo with its threads at the layer's priority.
  std::fprintf(out, "plain_tcp_realtime_round_trips: %.0f 1/s\n", plainRealTime.roundTripsPerSecond);
  std::fprintf(out, "plain_tcp_realtime_rtt_median: %.1f us\n", plainRealTime.medianUs);
  std::fprintf(out, "plain_tcp_realtime_rtt_p99: %.1f us\n", plainRealTime.p99Us);
  std::fprintf(out, "layer_to_plain_realtime_round_trip_ratio: %.2f\n", ratio(layer, plainRealTime));
  bool normalFine = true;
  if (normalRan && layerNormalRealTime == 0) {
    // Both with normal scheduling.
    std::fprintf(out, "socket_layer_normal_round_trips: %.0f 1/s\n", layerNormal.roundTripsPerSecond);
    std::fprintf(out, "socket_layer_normal_rtt_median: %.1f us\n", layerNormal.medianUs);
    std::fprintf(out, "socket_layer_normal_rtt_p99: %.1f us\n", layerNormal.p99Us);
    std::fprintf(out, "socket_layer_normal_lost: %u packets\n", layerNormal.lost);
    std::fprintf(out, "socket_layer_normal_reordered: %u packets\n", layerNormal.reordered);
    std::fprintf(out, "layer_normal_to_plain_round_trip_ratio: %.2f\n", ratio(layerNormal, plain));
    normalFine = layerNormal.lost == 0 && layerNormal.reordered == 0;
  }
  return layer.lost == 0 && layer.reordered == 0 && normalFine ? 0 : 1;
}
