// Benchmark of the multiplexer client's receive path through the real glenrick: a bus peer sends
// 20 000 single-frame parameter groups of a PGN the client accepted (unless the first argument
// gives another count, the second the offered rate), glenrick turns each into a 1003, and the client's reader thread decodes it
// into the PGN queue that an application thread empties. The bus runs without pacing, so that the
// peer can offer more than the ~1900 frames/s of a real 250 kbit/s bus (goal: at least 10 times
// that). Figures: messages delivered (goal all), dropped by the client's full queue, lost before
// the client (overruns at the hub), the rate at the application, and CPU per message of the
// client's process (the peer's thread left out) and of glenrick.
// link: isobase base linuxbase rtkernel
#include <linux/can.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "apps/glenrick/tests/glenrickProcess.h"
#include "platform/linux/base/src/can/canSocket.h"
#include "protocol/ISO11783/base/src/muxclient/isobusMuxClient.h"
#include "sim/can/canHubFixture.h"
#include "tests/support/testFolder.h"

using namespace DorezuDezez;
using Clock = std::chrono::steady_clock;

namespace {

constexpr uint32_t kPgn = 0xE500;
constexpr uint8_t kClientAddress = 0x80;
constexpr uint8_t kPeerAddress = 0x30;

double processCpuSeconds() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double threadCpuSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

// User and system time of another process, from /proc/<pid>/stat.
double otherCpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::strtoull(field.c_str(), nullptr, 10);
    if (i == 15) stime = std::strtoull(field.c_str(), nullptr, 10);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

class TBenchClient : public IsobusMuxClient {
public:
  explicit TBenchClient(int port) : IsobusMuxClient(port) {}
  ~TBenchClient() override { closeSocket(false); }

protected:
  bool handleMessage(const TMuxPacket*) override { return false; }
};

can_frame frameOf(uint32_t id, const uint8_t* data) {
  can_frame f{};
  f.can_id = CAN_EFF_FLAG | id;
  f.can_dlc = 8;
  std::copy(data, data + 8, f.data);
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  const uint32_t count = argc > 1 ? static_cast<uint32_t>(std::max(1, std::atoi(argv[1]))) : 20000u;
  const uint32_t rate = argc > 2 ? static_cast<uint32_t>(std::max(1000, std::atoi(argv[2]))) : 20000u;
  SimCanHub hub({"can0"}, {"--no-pacing"});
  if (!hub.running()) {
    std::fprintf(stderr, "muxclient_rx_bench: no bus hub\n");
    return 1;
  }
  TestFolder folder;
  TGlenrick glenrick(folder, {"-n", "-q", "-i", "0"}, "glenrick");

  TBenchClient client(glenrick.port());
  TIsoPgQueue queue(1000);
  client.addPgnQueue(kPgn, TPgnRegistration(&queue));
  const bool registered = SimCanHub::waitUntil(
      [&] {
        if (!client.isRegistered() && !client.registerCf(TIsoName(0xA0820000u, 0x00200001u), kClientAddress)) {
          client.closeSocket(true);
          return false;
        }
        return client.isClaimed(client.getCfHandle());
      },
      10000);
  if (!registered) {
    std::fprintf(stderr, "muxclient_rx_bench: glenrick did not register the client: %s\n", glenrick.err().c_str());
    return 1;
  }

  // The bus peer claims its address, so that glenrick knows the sender.
  auto peer = libbase::TCanSocket::open("can0");
  if (!peer) return 1;
  const auto name = TIsoName(0x00002000u, (0x0F0u << 21) | 7u).data();
  peer->write(frameOf(0x18EEFF00u | kPeerAddress, name.data()));
  if (!SimCanHub::waitUntil([&] { return client.findIndexByAddress(kPeerAddress) != IsoHandle::kNone; }, 5000)) {
    std::fprintf(stderr, "muxclient_rx_bench: the peer's claim did not reach the client\n");
    return 1;
  }

  // The application: takes the parameter groups and checks their sequence numbers.
  std::atomic<uint32_t> delivered{0}, outOfOrder{0};
  Clock::time_point first, last;
  std::thread application([&] {
    uint32_t expected = 0;
    for (;;) {
      const TIsoPg pg = queue.pop();
      if (pg.isInvalid()) break;  // the end, posted below
      if (pg.data.size() < 4) continue;
      const uint32_t seq = pg.data[0] | pg.data[1] << 8 | pg.data[2] << 16 | static_cast<uint32_t>(pg.data[3]) << 24;
      if (seq != expected) ++outOfOrder;
      expected = seq + 1;
      const Clock::time_point now = Clock::now();
      if (delivered == 0) first = now;
      last = now;
      ++delivered;
    }
  });

  const uint64_t overrunsBefore = hub.count("can0", "overruns");
  const double glenrickBefore = otherCpuSeconds(glenrick.pid());
  const double cpuBefore = processCpuSeconds();
  double peerCpu = threadCpuSeconds();
  const Clock::time_point start = Clock::now();
  // Offered at the rate (20 000 frames/s unless the second argument gives another), in bursts
  // each millisecond.
  const uint32_t burst = std::max(1u, rate / 1000);
  for (uint32_t seq = 0; seq < count; ++seq) {
    if (seq % burst == 0) std::this_thread::sleep_until(start + std::chrono::milliseconds(seq / burst));
    const uint8_t data[8] = {static_cast<uint8_t>(seq), static_cast<uint8_t>(seq >> 8), static_cast<uint8_t>(seq >> 16),
                             static_cast<uint8_t>(seq >> 24), 0xAA, 0xBB, 0xCC, 0xDD};
    const can_frame f = frameOf(0x18000000u | (kPgn & 0x3FF00) << 8 | static_cast<uint32_t>(kClientAddress) << 8 | kPeerAddress, data);
    while (peer->write(f) == libbase::TCanResult::NoBuffers) std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
  const double offeredSeconds = std::chrono::duration<double>(Clock::now() - start).count();
  peerCpu = threadCpuSeconds() - peerCpu;
  SimCanHub::waitUntil([&] { return delivered >= count; }, 20000);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // stragglers
  const double cpu = processCpuSeconds() - cpuBefore - peerCpu;
  const double glenrickCpu = otherCpuSeconds(glenrick.pid()) - glenrickBefore;
  queue.push(TIsoPg());
  application.join();

  const uint32_t got = delivered;
  const double span = got > 1 ? std::chrono::duration<double>(last - first).count() : 0;
  std::printf("messages_offered: %u messages\n", count);
  std::printf("offered_rate: %.0f messages/s\n", count / offeredSeconds);
  std::printf("messages_delivered: %u messages\n", got);
  std::printf("delivered_out_of_order: %u messages\n", outOfOrder.load());
  std::printf("dropped_by_client_queue: %llu messages\n", static_cast<unsigned long long>(client.droppedRxCount()));
  std::printf("lost_before_client_hub_overruns: %llu frames\n",
              static_cast<unsigned long long>(hub.count("can0", "overruns") - overrunsBefore));
  std::printf("delivery_rate: %.0f messages/s\n", span > 0 ? (got - 1) / span : 0.0);
  std::printf("delivery_rate_vs_bus: %.1f x 1900 frames/s\n", span > 0 ? (got - 1) / span / 1900.0 : 0.0);
  std::printf("client_cpu_per_message: %.1f us\n", got > 0 ? cpu * 1e6 / got : 0.0);
  std::printf("glenrick_cpu_per_message: %.1f us\n", got > 0 ? glenrickCpu * 1e6 / got : 0.0);
  return got == count ? 0 : 2;
}
