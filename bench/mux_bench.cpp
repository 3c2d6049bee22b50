// Benchmark of the multiplexer on the paced simulated bus (250 kbit/s), with network management
// and the server in this process and clients over loopback:
//   - bus to clients: 10 clients accept one global PGN while a bus peer sends it at 500 frames/s
//     (20 s unless the first argument gives the seconds): 1003s delivered per client, lost ones
//     (sequence numbers in the data), process CPU per routed frame, latency from the peer's
//     send to the client's receipt (median, p99);
//   - client to bus: 1000 single-frame 1003s with status 1 back to back: confirmations, time
//     from the 1003 to its frame on the bus (median, p99);
//   - a 149 644-byte 1003 to one destination (a client of a second node): time to its
//     confirmation against the pure bus time of its frames.
// link: isobase base linuxbase rtkernel
#include <linux/can.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/linux/base/src/can/canFrameBits.h"
#include "platform/linux/base/src/can/canSocket.h"
#include "protocol/ISO11783/base/tests/muxTestClient.h"
#include "sim/can/canHubFixture.h"

namespace Mux = Isobus::Mux;
using Clock = std::chrono::steady_clock;

namespace {

double cpuSeconds() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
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

int64_t nowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
}

// A client that records the receipt time of each 1003 by its sequence number.
class TTimedClient : public TMuxTestClient {
public:
  explicit TTimedClient(int port) : TMuxTestClient(port) {}
  void handleRxPacket(TPacket*& packet) override {
    Mux::Message m;
    if (packet->command() == Mux::CmdMessage && Mux::decode(*packet, m) && m.pgn == 0xFF10 && m.data.size() >= 4) {
      const uint32_t seq = m.data[0] | m.data[1] << 8 | m.data[2] << 16 | static_cast<uint32_t>(m.data[3]) << 24;
      std::lock_guard<std::mutex> guard(lock);
      received[seq] = nowUs();
      return;
    }
    TMuxTestClient::handleRxPacket(packet);
  }
  std::mutex lock;
  std::map<uint32_t, int64_t> received;
};

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  SimCanHub hub({"can0"});
  if (!hub.running()) {
    std::fprintf(stderr, "mux_bench: no bus hub\n");
    return 1;
  }
  char pattern[] = "/tmp/mux-bench-XXXXXX";
  const char* cache = ::mkdtemp(pattern);
  auto node = std::make_unique<TMuxNode>("can0", cache == nullptr ? "/tmp" : cache);

  // ---- bus to clients ----
  std::vector<std::unique_ptr<TTimedClient>> clients;
  for (int i = 0; i < 10; ++i) {
    clients.emplace_back(new TTimedClient(node->port()));
    clients.back()->connectSocket();
    clients.back()->registerName(TIsoName(0x00001900u, 0x00400100u + i), static_cast<uint8_t>(0x80 + i));
    clients.back()->send(Mux::AcceptPGN{0xFF10});
  }
  for (auto& c : clients) c->waitEntry(static_cast<uint16_t>(&c - &clients[0]), true, nullptr, 5000);
  auto peer = libbase::TCanSocket::open("can0");
  can_frame claim{};
  claim.can_id = CAN_EFF_FLAG | 0x18EEFF30u;
  claim.len = 8;
  const auto nameBytes = TIsoName(0x00002000u, (0x0F0u << 21) | 1u).data();  // our own manufacturer
  std::copy(nameBytes.begin(), nameBytes.end(), claim.data);
  peer->write(claim);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));

  const uint32_t frames = static_cast<uint32_t>(seconds) * 500u;
  std::vector<int64_t> sentAt(frames);
  const double cpuBefore = cpuSeconds() - threadCpuSeconds();
  const auto start = Clock::now();
  for (uint32_t seq = 0; seq < frames; ++seq) {
    std::this_thread::sleep_until(start + std::chrono::microseconds(2000ull * seq));
    can_frame f{};
    f.can_id = CAN_EFF_FLAG | 0x18FF1030u;
    f.len = 8;
    f.data[0] = static_cast<uint8_t>(seq);
    f.data[1] = static_cast<uint8_t>(seq >> 8);
    f.data[2] = static_cast<uint8_t>(seq >> 16);
    f.data[3] = static_cast<uint8_t>(seq >> 24);
    sentAt[seq] = nowUs();
    peer->write(f);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const double cpu = cpuSeconds() - threadCpuSeconds() - cpuBefore;
  size_t minimum = frames;
  size_t lost = 0;
  std::vector<double> latencies;
  for (auto& c : clients) {
    std::lock_guard<std::mutex> guard(c->lock);
    minimum = std::min(minimum, c->received.size());
    lost += frames - c->received.size();
    for (const auto& r : c->received) {
      if (r.first < frames) latencies.push_back((r.second - sentAt[r.first]) / 1000.0);
    }
  }
  std::printf("bus_frames_sent: %u frames\n", frames);
  std::printf("delivered_per_client_min: %zu messages\n", minimum);
  std::printf("lost_total_10_clients: %zu messages\n", lost);
  // Network management, server and the 10 clients' socket threads (the peer's thread left out).
  std::printf("process_cpu_per_routed_frame: %.1f us\n", cpu * 1e6 / frames);
  std::printf("bus_to_client_latency_median: %.3f ms\n", percentile(latencies, 0.5));
  std::printf("bus_to_client_latency_p99: %.3f ms\n", percentile(latencies, 0.99));
  clients.clear();

  // ---- client to bus ----
  TMuxTestClient sender(node->port());
  sender.connectSocket();
  sender.registerName(TIsoName(0x00001900u, 0x00400300u), 0xA0);
  sender.waitEntry(0, true, nullptr, 5000);
  peer->setReceiveTimeout(100);
  std::vector<int64_t> offered(1000);
  std::thread reader;
  std::vector<double> toBus;
  std::atomic<bool> done{false};
  reader = std::thread([&] {
    can_frame f;
    while (!done) {
      if (peer->read(f) != libbase::TCanResult::Ok) continue;
      if ((f.can_id & 0x00FFFF00u) != 0x00E53000u || f.len < 2) continue;
      const uint32_t seq = f.data[0] | f.data[1] << 8;
      if (seq < 1000) toBus.push_back((nowUs() - offered[seq]) / 1000.0);
    }
  });
  for (uint32_t seq = 0; seq < 1000; ++seq) {
    Mux::Message m;
    m.pgn = 0xE500;
    m.sourceHandle = 0;
    m.destinationHandle = 30;
    m.status = 1;
    m.data = {static_cast<uint8_t>(seq), static_cast<uint8_t>(seq >> 8), 0, 0, 0, 0, 0, 0};
    offered[seq] = nowUs();
    sender.send(m);
  }
  SimCanHub::waitUntil([&] { return sender.countMessages(0xE500) >= 1000; }, 30000);
  done = true;
  reader.join();
  std::printf("client_to_bus_confirmations: %zu of 1000\n", sender.countMessages(0xE500));
  std::printf("client_to_bus_latency_median: %.3f ms\n", percentile(toBus, 0.5));
  std::printf("client_to_bus_latency_p99: %.3f ms\n", percentile(toBus, 0.99));

  // ---- one large transfer to a client of a second node ----
  char pattern2[] = "/tmp/mux-bench-XXXXXX";
  const char* cache2 = ::mkdtemp(pattern2);
  TMuxNode other("can0", cache2 == nullptr ? "/tmp" : cache2);
  TMuxTestClient receiver(other.port());
  receiver.connectSocket();
  receiver.registerName(TIsoName(0x00001900u, 0x00400400u), 0xB0);
  receiver.send(Mux::AcceptPGN{0xE700});
  receiver.waitEntry(0, true, nullptr, 5000);
  int target = -1;
  SimCanHub::waitUntil([&] {
    for (uint16_t h = 30; h < 256 && target < 0; ++h) {
      if (node->netman().getEntry(h).isValid() && node->netman().getEntry(h).getAddress() == 0xB0) target = h;
    }
    return target >= 0;
  });
  const uint32_t size = 149644;
  Mux::Message big;
  big.pgn = 0xE700;
  big.sourceHandle = 0;
  big.destinationHandle = static_cast<uint16_t>(target);
  big.status = 1;
  big.data.resize(size, 0x55);
  sender.clear();
  const auto bigStart = Clock::now();
  sender.send(big);
  sender.waitMessage([](const Mux::Message& m) { return m.pgn == 0xE700 && m.status >= 2 && m.status <= 4; }, nullptr,
                     120000);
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
  std::printf("large_transfer_time_to_confirmation: %.3f s\n", took);
  std::printf("large_transfer_pure_bus_time: %.3f s\n", busTime);
  std::printf("large_transfer_overhead: %.1f %%\n", (took / busTime - 1) * 100);
  node.reset();
  return 0;
}
