// Benchmark of the simulated CAN bus: how close a paced transfer comes to the pure bus time of
// its frames, the hub's CPU time per frame, and the unpaced throughput.
// link: linuxbase rtkernel base
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/linux/base/src/can/canFrameBits.h"
#include "platform/linux/base/src/can/canSocket.h"
#include "sim/can/canHubFixture.h"

namespace {

// utime + stime of a process in seconds, from /proc/<pid>/stat.
double cpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  unsigned long long utime = 0;
  unsigned long long stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

struct Result {
  double elapsed = 0;
  double busTime = 0;
  double hubCpu = 0;
  int received = 0;
};

Result transfer(const SimCanHub& hub, int frames, uint32_t bitrate) {
  Result result;
  auto sender = libbase::TCanSocket::open("can0");
  auto receiver = libbase::TCanSocket::open("can0");
  if (!sender || !receiver) return result;
  receiver->setReceiveTimeout(2000);
  SimCanHub::waitUntil([&] { return hub.count("can0", "participants") == 2; });
  std::atomic<int> received{0};
  std::thread reader([&] {
    can_frame f{};
    while (received < frames && receiver->read(f) == libbase::TCanResult::Ok) ++received;
  });
  const double cpuBefore = cpuSeconds(hub.pid());
  uint64_t bits = 0;
  uint32_t seed = 12345;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < frames; ++i) {
    can_frame f{};
    f.can_id = CAN_EFF_FLAG | 0x1CEB2680u;
    f.len = 8;
    for (uint8_t& byte : f.data) {
      seed = seed * 1103515245u + 12345u;
      byte = static_cast<uint8_t>(seed >> 16);
    }
    bits += libbase::canFrameBits(f);
    while (sender->write(f) == libbase::TCanResult::NoBuffers) usleep(200);
  }
  reader.join();
  result.elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  result.hubCpu = cpuSeconds(hub.pid()) - cpuBefore;
  result.busTime = bitrate > 0 ? static_cast<double>(bits) / bitrate : 0;
  result.received = received;
  return result;
}

}  // namespace

int main() {
  constexpr int kFrames = 4000;
  {
    SimCanHub hub({"can0"});
    if (!hub.running()) return 1;
    const Result r = transfer(hub, kFrames, 250000);
    std::printf("canhub_paced_frames_lost: %d frames\n", kFrames - r.received);
    std::printf("canhub_paced_elapsed_over_bus_time: %.4f ratio\n", r.elapsed / r.busTime);
    std::printf("canhub_paced_frame_rate: %.0f frames/s\n", r.received / r.elapsed);
    std::printf("canhub_cpu_per_frame: %.2f us\n", 1e6 * r.hubCpu / kFrames);
  }
  {
    SimCanHub hub({"can0"}, {"--no-pacing"});
    if (!hub.running()) return 1;
    const Result r = transfer(hub, kFrames * 5, 0);
    std::printf("canhub_unpaced_frame_rate: %.0f frames/s\n", r.received / r.elapsed);
  }
  return 0;
}
