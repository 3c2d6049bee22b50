// Benchmark of the multiplexer on the paced simulated bus (250 kbit/s), with network management
// and the server in this process (a glenrick node) and clients over loopback:
//   - bus to clients: 10 clients (each in a child process of its own, as real programs are, so
//     that this process's CPU time is the node's own) accept one global PGN while a bus peer sends
//     it at 500 frames/s (20 s unless the first argument gives the seconds): 1003s delivered per
//     client, lost ones (sequence numbers in the data), the node's CPU and context switches per
//     routed frame, latency from the peer's send to the client's receipt (median, p99). In the
//     same run, on the same bus, the same ten clients are also connected to a minimal reference
//     forwarder (a process of its own, one thread: poll, read a frame, one framed 1003 written to
//     each client), whose figures and the node's ratio to them follow;
//   - client to bus: 1000 single-frame 1003s with status 1 back to back: confirmations, time
//     from the 1003 to its frame on the bus (median, p99) and the bus time of the 1000 frames;
//   - a 149 644-byte 1003 to one destination (a client of a second node): time to its
//     confirmation against the pure bus time of its frames.
// A second argument picks the parts: any of "b", "s" and "l" (all by default).
// link: isobase base linuxbase rtkernel
#include <linux/can.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/base/src/can/canFrameBits.h"
#include "platform/linux/base/src/can/canSocket.h"
#include "protocol/ISO11783/base/tests/muxTestClient.h"
#include "sim/can/canHubFixture.h"

namespace Mux = Isobus::Mux;
using Clock = std::chrono::steady_clock;

namespace {

constexpr uint32_t kBusPgn = 0xFF10;
constexpr int kClients = 10;

double cpuSeconds() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Voluntary and forced context switches of every thread of the process: the hand-offs between
// threads that each routed frame costs.
long contextSwitches() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return u.ru_nvcsw + u.ru_nivcsw;
}

// The context switches of the calling thread (the bench's own bus peer), to leave out.
long threadContextSwitches() {
  rusage u{};
  ::getrusage(RUSAGE_THREAD, &u);
  return u.ru_nvcsw + u.ru_nivcsw;
}

// The CPU time of the calling thread (the bench's own bus peer), to leave out of the figure.
double threadCpuSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * (v.size() - 1)))];
}

// The monotonic clock is the same in every process of the machine.
int64_t nowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
}

// A client that records the receipt time of each 1003 by its sequence number.
class TTimedClient : public TMuxTestClient {
public:
  explicit TTimedClient(int port) : TMuxTestClient(port) {}
  void handleRxPacket(TPacket*& packet) override {
    Mux::Message m;
    if (packet->command() == Mux::CmdMessage && Mux::decode(*packet, m) && m.pgn == kBusPgn && m.data.size() >= 4) {
      const uint32_t seq = m.data[0] | m.data[1] << 8 | m.data[2] << 16 | static_cast<uint32_t>(m.data[3]) << 24;
      std::lock_guard<std::mutex> guard(lock);
      received[seq] = nowUs();
      return;
    }
    TMuxTestClient::handleRxPacket(packet);
  }
  size_t count() {
    std::lock_guard<std::mutex> guard(lock);
    return received.size();
  }
  std::mutex lock;
  std::map<uint32_t, int64_t> received;
};

// The receipts of one client in seq order, as lines "<tag> <seq> <time>", and a line on standard
// error for every gap.
void reportReceipts(TTimedClient& client, const char* tag, const char* source, int index, uint32_t frames) {
  std::lock_guard<std::mutex> guard(client.lock);
  for (const auto& r : client.received) std::printf("%s %u %lld\n", tag, r.first, static_cast<long long>(r.second));
  uint32_t expect = 0;
  for (const auto& r : client.received) {
    if (r.first != expect) std::fprintf(stderr, "client %d missing %u..%u from %s\n", index, expect, r.first - 1, source);
    expect = r.first + 1;
  }
  if (expect != frames) std::fprintf(stderr, "client %d missing tail %u..%u from %s\n", index, expect, frames - 1, source);
}

// A client's process: it registers with the node, connects to the reference forwarder, says
// "ready", and after the parent's "sent <frames>" reports each receipt as "r <seq> <time>" (node)
// or "q <seq> <time>" (reference) and ends with "end".
int runClient(int port, int referencePort, int index) {
  TTimedClient client(port);
  client.connectSocket();
  const int handle = client.registerName(TIsoName(0x00001900u, 0x00400100u + index), static_cast<uint8_t>(0x80 + index));
  client.send(Mux::AcceptPGN{kBusPgn});
  if (handle < 0 || !client.waitEntry(static_cast<uint16_t>(handle), true, nullptr, 5000)) {
    std::printf("failed\n");
    return 1;
  }
  TTimedClient reference(referencePort);
  if (!reference.connectSocket()) {
    std::printf("failed\n");
    return 1;
  }
  std::printf("ready\n");
  std::fflush(stdout);
  unsigned frames = 0;
  if (std::scanf("sent %u", &frames) != 1) return 1;
  // Every frame came from both, or deliveries stopped for a second.
  for (size_t seen = client.count() + reference.count(), idle = 0; seen < 2 * frames && idle < 10; ++idle) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const size_t now = client.count() + reference.count();
    if (now != seen) idle = 0;
    seen = now;
  }
  reportReceipts(client, "r", "the node", index, frames);
  reportReceipts(reference, "q", "the reference", index, frames);
  std::printf("end\n");
  std::fflush(stdout);
  reference.closeSocket(false);
  return 0;
}

// The reference forwarder's process: the least a forwarder of bus frames to TCP clients needs,
// on one thread. It listens on an ephemeral port of loopback ("port <n>" on standard output),
// counts its clients ("clients <n>"), and writes every frame of the bus as one 1003 frame to
// each client, from one reused buffer. When its standard input ends it reports its own CPU time
// and context switches ("used <seconds> <switches>") and ends.
int runReference() {
  auto can = libbase::TCanSocket::open("can0");
  const int listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (!can || listenFd < 0 || ::bind(listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listenFd, kClients) != 0 || ::getsockname(listenFd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    std::printf("failed\n");
    return 1;
  }
  std::printf("port %d\n", ntohs(address.sin_port));
  std::fflush(stdout);
  std::vector<int> clients;
  libbase::TData payload;
  uint8_t header[ProprietarySocketPacket::kHeaderSize];
  for (;;) {
    pollfd watched[3] = {{can->fd(), POLLIN, 0}, {listenFd, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    if (::poll(watched, 3, -1) < 0) continue;
    if ((watched[2].revents & (POLLIN | POLLHUP)) != 0) break;
    if ((watched[1].revents & POLLIN) != 0) {
      const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) {
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        clients.push_back(fd);
        std::printf("clients %zu\n", clients.size());
        std::fflush(stdout);
      }
    }
    if ((watched[0].revents & POLLIN) == 0) continue;
    can_frame f;
    if (can->read(f) != libbase::TCanResult::Ok || (f.can_id & CAN_EFF_FLAG) == 0) continue;
    Mux::MessageHeader h;
    h.pgn = (f.can_id >> 8) & 0x3FFFFu;
    if ((h.pgn & 0xFF00u) < 0xF000u) h.pgn &= 0x3FF00u;
    h.length = f.len;
    h.sourceAddress = static_cast<uint8_t>(f.can_id);
    h.destinationAddress = 0xFF;
    h.priority = static_cast<uint8_t>((f.can_id >> 26) & 7);
    payload.clear();
    Mux::encode(h, f.data, payload);
    const uint32_t total = ProprietarySocketPacket::kHeaderSize + payload.size();
    const uint8_t bytes[ProprietarySocketPacket::kHeaderSize] = {
        static_cast<uint8_t>(total >> 24), static_cast<uint8_t>(total >> 16), static_cast<uint8_t>(total >> 8),
        static_cast<uint8_t>(total), static_cast<uint8_t>(Mux::CmdMessage >> 8), static_cast<uint8_t>(Mux::CmdMessage),
        0, ProprietarySocketPacket::kHeaderSize};
    std::memcpy(header, bytes, sizeof header);
    for (int fd : clients) {
      iovec parts[2] = {{header, sizeof header}, {payload.data(), payload.size()}};
      msghdr message{};
      message.msg_iov = parts;
      message.msg_iovlen = 2;
      if (::sendmsg(fd, &message, MSG_NOSIGNAL) < 0) continue;
    }
  }
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  std::printf("used %.6f %ld\n", u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6,
              u.ru_nvcsw + u.ru_nivcsw);
  std::fflush(stdout);
  for (int fd : clients) ::close(fd);
  ::close(listenFd);
  return 0;
}

// A child process of this program (a client or the reference), talking over two pipes.
class TClientProcess {
public:
  explicit TClientProcess(const std::vector<std::string>& arguments) {
    int toChild[2];
    int fromChild[2];
    if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0) return;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>("mux_bench"));
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    m_pid = ::fork();
    if (m_pid == 0) {
      ::dup2(toChild[0], STDIN_FILENO);
      ::dup2(fromChild[1], STDOUT_FILENO);
      ::close(toChild[1]);
      ::close(fromChild[0]);
      ::execv("/proc/self/exe", argv.data());
      ::_exit(127);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    m_out = ::fdopen(toChild[1], "w");
    m_in = ::fdopen(fromChild[0], "r");
  }
  ~TClientProcess() {
    if (m_out != nullptr) std::fclose(m_out);
    if (m_in != nullptr) std::fclose(m_in);
    if (m_pid > 0) {
      ::kill(m_pid, SIGTERM);
      int status = 0;
      ::waitpid(m_pid, &status, 0);
    }
  }
  bool readLine(std::string& line) {
    char buffer[128];
    if (m_in == nullptr || std::fgets(buffer, sizeof buffer, m_in) == nullptr) return false;
    line = buffer;
    return true;
  }
  void write(const std::string& text) {
    if (m_out == nullptr) return;
    std::fputs(text.c_str(), m_out);
    std::fflush(m_out);
  }
  // Ends the child's standard input.
  void closeInput() {
    if (m_out != nullptr) std::fclose(m_out);
    m_out = nullptr;
  }

private:
  pid_t m_pid = -1;
  FILE* m_out = nullptr;
  FILE* m_in = nullptr;
};

// The handle of the entry that holds the address, or -1.
int handleOfAddress(TMuxNode& node, uint8_t address) {
  int found = -1;
  SimCanHub::waitUntil([&] {
    for (uint16_t h = 0; h < 256 && found < 0; ++h) {
      const Isobus::AdrTableEntry e = node.netman().getEntry(h);
      if (e.isValid() && e.getAddress() == address) found = h;
    }
    return found >= 0;
  });
  return found;
}

// Frames the hub dropped because a participant did not read in time, all participants together.
uint64_t busOverruns(const SimCanHub& hub) {
  uint64_t n = 0;
  for (const auto& p : hub.participants("can0")) {
    const auto it = p.find("overruns");
    if (it != p.end()) n += std::strtoull(it->second.c_str(), nullptr, 10);
  }
  return n;
}

// What one forwarder delivered: receipts per client and every receipt's latency.
struct TDelivery {
  std::vector<size_t> perClient;
  std::vector<double> latencies;
};

bool busToClients(const SimCanHub& hub, TMuxNode& node, libbase::TCanSocket& peer, int seconds) {
  TClientProcess reference({"--reference"});
  std::string line;
  int referencePort = 0;
  while (referencePort == 0 && reference.readLine(line)) {
    if (std::sscanf(line.c_str(), "port %d", &referencePort) != 1 && line.compare(0, 6, "failed") == 0) break;
  }
  if (referencePort == 0) {
    std::fprintf(stderr, "mux_bench: the reference forwarder did not start\n");
    return false;
  }
  std::vector<std::unique_ptr<TClientProcess>> children;
  for (int i = 0; i < kClients; ++i) {
    children.emplace_back(new TClientProcess(
        {"--client", std::to_string(node.port()), std::to_string(referencePort), std::to_string(i)}));
    // The socket layer's own lines come on the same stream: skipped.
    bool ready = false;
    while (!ready && children.back()->readLine(line)) {
      if (line.compare(0, 6, "failed") == 0) break;
      ready = line == "ready\n";
    }
    if (!ready) {
      std::fprintf(stderr, "mux_bench: client %d did not register\n", i);
      return false;
    }
  }
  for (size_t connected = 0; connected < static_cast<size_t>(kClients) && reference.readLine(line);) {
    std::sscanf(line.c_str(), "clients %zu", &connected);
  }
  const uint32_t frames = static_cast<uint32_t>(seconds) * 500u;
  std::vector<int64_t> sentAt(frames);
  const uint64_t overrunsBefore = busOverruns(hub);
  uint64_t held = 0;
  const double cpuBefore = cpuSeconds() - threadCpuSeconds();
  const long switchesBefore = contextSwitches() - threadContextSwitches();
  const auto start = Clock::now();
  for (uint32_t seq = 0; seq < frames; ++seq) {
    std::this_thread::sleep_until(start + std::chrono::microseconds(2000ull * seq));
    can_frame f{};
    f.can_id = CAN_EFF_FLAG | 0x18000030u | kBusPgn << 8;
    f.len = 8;
    f.data[0] = static_cast<uint8_t>(seq);
    f.data[1] = static_cast<uint8_t>(seq >> 8);
    f.data[2] = static_cast<uint8_t>(seq >> 16);
    f.data[3] = static_cast<uint8_t>(seq >> 24);
    // A peer that fell behind (a busy machine) sends a burst, which the bus holds back as a
    // full transmit queue would: the frame is offered again until it goes.
    for (;;) {
      sentAt[seq] = nowUs();
      const libbase::TCanResult result = peer.write(f);
      if (result == libbase::TCanResult::Ok) break;
      if (result != libbase::TCanResult::NoBuffers && result != libbase::TCanResult::Again) {
        std::fprintf(stderr, "mux_bench: the bus peer cannot send\n");
        return false;
      }
      ++held;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
  for (auto& child : children) child->write("sent " + std::to_string(frames) + "\n");
  TDelivery node1003{std::vector<size_t>(kClients, 0), {}};
  TDelivery ref1003{std::vector<size_t>(kClients, 0), {}};
  bool ended = true;
  for (size_t client = 0; client < children.size(); ++client) {
    bool end = false;
    while (!end && children[client]->readLine(line)) {
      end = line == "end\n";
      char tag = 0;
      unsigned seq = 0;
      long long at = 0;
      if (end || std::sscanf(line.c_str(), "%c %u %lld", &tag, &seq, &at) != 3 || seq >= frames) continue;
      TDelivery* d = tag == 'r' ? &node1003 : tag == 'q' ? &ref1003 : nullptr;
      if (d == nullptr) continue;
      ++d->perClient[client];
      d->latencies.push_back((at - sentAt[seq]) / 1000.0);
    }
    ended = ended && end;
  }
  // The node's threads only: the clients and the reference are children, the peer was this thread.
  const double cpu = cpuSeconds() - threadCpuSeconds() - cpuBefore;
  const long switches = contextSwitches() - threadContextSwitches() - switchesBefore;
  reference.closeInput();
  double referenceCpu = -1;
  long referenceSwitches = -1;
  while (referenceCpu < 0 && reference.readLine(line)) {
    std::sscanf(line.c_str(), "used %lf %ld", &referenceCpu, &referenceSwitches);
  }
  if (!ended) std::fprintf(stderr, "mux_bench: the clients' report ended early\n");
  auto lost = [&](const TDelivery& d) {
    size_t n = 0;
    for (size_t got : d.perClient) n += frames - got;
    return n;
  };
  const double nodePerFrame = cpu * 1e6 / frames;
  const double referencePerFrame = referenceCpu * 1e6 / frames;
  std::printf("bus_frames_sent: %u frames\n", frames);
  std::printf("delivered_per_client_min: %zu messages\n", *std::min_element(node1003.perClient.begin(), node1003.perClient.end()));
  std::printf("lost_total_%d_clients: %zu messages\n", kClients, lost(node1003));
  std::printf("bus_peer_sends_held_back: %llu times\n", static_cast<unsigned long long>(held));
  std::printf("bus_frames_overrun_at_readers: %llu frames\n",
              static_cast<unsigned long long>(busOverruns(hub) - overrunsBefore));
  std::printf("node_cpu_per_routed_frame: %.1f us\n", nodePerFrame);
  std::printf("node_context_switches_per_routed_frame: %.1f switches\n", static_cast<double>(switches) / frames);
  std::printf("node_context_switches_per_routed_frame_and_client: %.2f switches\n",
              static_cast<double>(switches) / frames / kClients);
  std::printf("bus_to_client_latency_median: %.3f ms\n", percentile(node1003.latencies, 0.5));
  std::printf("bus_to_client_latency_p99: %.3f ms\n", percentile(node1003.latencies, 0.99));
  std::printf("reference_lost_total_%d_clients: %zu messages\n", kClients, lost(ref1003));
  std::printf("reference_cpu_per_routed_frame: %.1f us\n", referencePerFrame);
  std::printf("reference_context_switches_per_routed_frame: %.1f switches\n",
              static_cast<double>(referenceSwitches) / frames);
  std::printf("reference_latency_median: %.3f ms\n", percentile(ref1003.latencies, 0.5));
  std::printf("reference_latency_p99: %.3f ms\n", percentile(ref1003.latencies, 0.99));
  std::printf("node_to_reference_cpu_ratio: %.2f x\n", referencePerFrame > 0 ? nodePerFrame / referencePerFrame : 0.0);
  return true;
}

bool clientToBus(TMuxNode& node, libbase::TCanSocket& peer, TMuxTestClient& sender, int senderHandle) {
  const int peerHandle = handleOfAddress(node, 0x30);
  if (peerHandle < 0) {
    std::fprintf(stderr, "mux_bench: the bus peer is not in the table\n");
    return false;
  }
  peer.setReceiveTimeout(100);
  constexpr uint32_t kSends = 1000;
  std::vector<int64_t> offered(kSends);
  std::vector<double> toBus;
  int64_t firstOnBus = 0;
  int64_t lastOnBus = 0;
  std::atomic<bool> done{false};
  std::thread reader([&] {
    can_frame f;
    while (!done) {
      if (peer.read(f) != libbase::TCanResult::Ok) continue;
      if ((f.can_id & 0x00FFFF00u) != 0x00E53000u || f.len < 2) continue;
      const uint32_t seq = f.data[0] | f.data[1] << 8;
      if (seq >= kSends) continue;
      const int64_t now = nowUs();
      if (toBus.empty()) firstOnBus = now;
      lastOnBus = now;
      toBus.push_back((now - offered[seq]) / 1000.0);
    }
  });
  for (uint32_t seq = 0; seq < kSends; ++seq) {
    Mux::Message m;
    m.pgn = 0xE500;
    m.sourceHandle = static_cast<uint16_t>(senderHandle);
    m.destinationHandle = static_cast<uint16_t>(peerHandle);
    m.status = 1;
    m.data = {static_cast<uint8_t>(seq), static_cast<uint8_t>(seq >> 8), 0, 0, 0, 0, 0, 0};
    offered[seq] = nowUs();
    sender.send(m);
  }
  SimCanHub::waitUntil([&] { return sender.countMessages(0xE500) >= kSends; }, 30000);
  done = true;
  reader.join();
  can_frame full{};
  full.can_id = CAN_EFF_FLAG | 0x18E53000u;
  full.len = 8;
  std::printf("client_to_bus_confirmations: %zu of %u\n", sender.countMessages(0xE500), kSends);
  std::printf("client_to_bus_frames_on_bus: %zu frames\n", toBus.size());
  std::printf("client_to_bus_latency_median: %.3f ms\n", percentile(toBus, 0.5));
  std::printf("client_to_bus_latency_p99: %.3f ms\n", percentile(toBus, 0.99));
  // Back to back, the 1000 frames queue for the bus: most of the latency above is this queue.
  std::printf("client_to_bus_first_to_last_frame: %.3f ms\n", (lastOnBus - firstOnBus) / 1000.0);
  std::printf("client_to_bus_pure_bus_time: %.3f ms\n",
              libbase::canBitsToNs(kSends * static_cast<uint64_t>(libbase::canFrameBits(full)), 250000) / 1e6);
  return true;
}

bool largeTransfer(TMuxNode& node, TMuxTestClient& sender, int senderHandle) {
  char pattern[] = "/tmp/mux-bench-XXXXXX";
  const char* cache = ::mkdtemp(pattern);
  TMuxNode other("can0", cache == nullptr ? "/tmp" : cache);
  TMuxTestClient receiver(other.port());
  receiver.connectSocket();
  const int receiverHandle = receiver.registerName(TIsoName(0x00001900u, 0x00400400u), 0xB0);
  receiver.send(Mux::AcceptPGN{0xE700});
  if (receiverHandle < 0 || !receiver.waitEntry(static_cast<uint16_t>(receiverHandle), true, nullptr, 5000)) {
    std::fprintf(stderr, "mux_bench: the receiver got no address\n");
    return false;
  }
  const int target = handleOfAddress(node, 0xB0);
  if (target < 0) {
    std::fprintf(stderr, "mux_bench: the second node's client is not in the table\n");
    return false;
  }
  const uint32_t size = 149644;
  Mux::Message big;
  big.pgn = 0xE700;
  big.sourceHandle = static_cast<uint16_t>(senderHandle);
  big.destinationHandle = static_cast<uint16_t>(target);
  big.status = 1;
  big.data.resize(size, 0x55);
  sender.clear();
  const auto bigStart = Clock::now();
  sender.send(big);
  Mux::Message outcome;
  const bool confirmed = sender.waitMessage(
      [](const Mux::Message& m) { return m.pgn == 0xE700 && m.status >= 2 && m.status <= 4; }, &outcome, 120000);
  const double took = std::chrono::duration<double>(Clock::now() - bigStart).count();
  // The pure bus time: the data packets and, per CTS window of 128 packets, a CTS and a DPO, plus
  // the RTS and the end of message, each an extended frame of 8 data bytes.
  can_frame full{};
  full.can_id = CAN_EFF_FLAG | 0x1CC7B0A0u;
  full.len = 8;
  const uint64_t packets = (size + 6) / 7;
  const uint64_t windows = (packets + 127) / 128;
  const uint64_t bits = (packets + 2 * windows + 2) * libbase::canFrameBits(full);
  const double busTime = libbase::canBitsToNs(bits, 250000) / 1e9;
  std::printf("large_transfer_bytes: %u bytes\n", size);
  std::printf("large_transfer_status: %d\n", confirmed ? outcome.status : -1);
  std::printf("large_transfer_time_to_confirmation: %.3f s\n", took);
  std::printf("large_transfer_pure_bus_time: %.3f s\n", busTime);
  std::printf("large_transfer_overhead: %.1f %%\n", (took / busTime - 1) * 100);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 4 && std::string(argv[1]) == "--client") {
    return runClient(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]));
  }
  if (argc > 1 && std::string(argv[1]) == "--reference") return runReference();
  const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  const std::string parts = argc > 2 ? argv[2] : "bsl";
  auto runs = [&](char part) { return parts.find(part) != std::string::npos; };
  SimCanHub hub({"can0"});
  if (!hub.running()) {
    std::fprintf(stderr, "mux_bench: no bus hub\n");
    return 1;
  }
  char pattern[] = "/tmp/mux-bench-XXXXXX";
  const char* cache = ::mkdtemp(pattern);
  TMuxNode node("can0", cache == nullptr ? "/tmp" : cache);

  // The bus peer claims 0x30 with a NAME of our own manufacturer (its proprietary PGN passes).
  auto peer = libbase::TCanSocket::open("can0");
  if (!peer) {
    std::fprintf(stderr, "mux_bench: no bus peer\n");
    return 1;
  }
  can_frame claim{};
  claim.can_id = CAN_EFF_FLAG | 0x18EEFF30u;
  claim.len = 8;
  const auto nameBytes = TIsoName(0x00002000u, (0x0F0u << 21) | 1u).data();
  std::copy(nameBytes.begin(), nameBytes.end(), claim.data);
  peer->write(claim);
  if (handleOfAddress(node, 0x30) < 0) {
    std::fprintf(stderr, "mux_bench: the bus peer's claim did not arrive\n");
    return 1;
  }

  if (runs('b') && !busToClients(hub, node, *peer, seconds)) return 1;
  if (!runs('s') && !runs('l')) return 0;

  TMuxTestClient sender(node.port());
  sender.connectSocket();
  // The handle is the slot the server gave: the slots of earlier clients may not be free yet.
  const int senderHandle = sender.registerName(TIsoName(0x00001900u, 0x00400300u), 0xA0);
  if (senderHandle < 0 || !sender.waitEntry(static_cast<uint16_t>(senderHandle), true, nullptr, 5000)) {
    std::fprintf(stderr, "mux_bench: the sender got no address\n");
    return 1;
  }
  if (runs('s') && !clientToBus(node, *peer, sender, senderHandle)) return 1;
  if (runs('l') && !largeTransfer(node, sender, senderHandle)) return 1;
  return 0;
}
