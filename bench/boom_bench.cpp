// Two boom networks of 96 nozzle nodes each with a boom interface and an input/output module, on
// the paced simulated bus (250 kbit/s): process CPU and the controller's frames while the boom
// idles, the modules' poll rates, and the time from setLocationStatus to its first command-1 frame.
//
// BOOM_BENCH_SECONDS shortens the idle stretch (default 60 s).
// link: ctrlboom
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "controller/boom/src/boom/sprayBoom.h"
#include "controller/boom/tests/boomRig.h"
#include "controller/hardware/tests/observerProbe.h"
#include "platform/linux/base/src/util/applicationName.h"
#include "sim/can/canHubFixture.h"

namespace {

using Clock = std::chrono::steady_clock;

double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Counts frames by sender and destination, and remembers when a given command-1 pattern went by.
class Counter {
public:
  explicit Counter(const std::string& interface) : m_socket(libbase::TCanSocket::open(interface)) {
    m_socket->setReceiveTimeout(50);
    m_thread = std::thread([this] {
      while (m_running.load()) {
        can_frame f{};
        if (m_socket->read(f) != libbase::TCanResult::Ok) continue;
        const uint32_t source = f.can_id & 0xFF;
        const uint32_t destination = (f.can_id >> 8) & 0xFF;
        if (source == 0xF8 || source == 0xFA || source == 0xC0) m_controller.fetch_add(1);
        if (source == 0xFA && destination == 0xFB) m_bimPolls.fetch_add(1);
        if (source == 0xC0 && destination == 0xA2) m_iomPolls.fetch_add(1);
        if (source == 0xF8 && f.data[0] == 1 && f.data[1] == 0) {
          std::lock_guard<std::mutex> guard(m_lock);
          if (f.data[2] == m_wanted && f.data[3] == m_wantedSecond) m_seen = Clock::now();
        }
      }
    });
  }
  ~Counter() {
    m_running.store(false);
    m_thread.join();
  }
  uint64_t controller() const { return m_controller.load(); }
  uint64_t bimPolls() const { return m_bimPolls.load(); }
  uint64_t iomPolls() const { return m_iomPolls.load(); }
  void expect(uint8_t first, uint8_t second) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_wanted = first;
    m_wantedSecond = second;
    m_seen = Clock::time_point();
  }
  Clock::time_point seen() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_seen;
  }

private:
  std::unique_ptr<libbase::TCanSocket> m_socket;
  std::atomic<bool> m_running{true};
  std::atomic<uint64_t> m_controller{0}, m_bimPolls{0}, m_iomPolls{0};
  std::mutex m_lock;
  uint8_t m_wanted = 0, m_wantedSecond = 0;
  Clock::time_point m_seen;
  std::thread m_thread;
};

}  // namespace

int main() {
  const char* secondsText = std::getenv("BOOM_BENCH_SECONDS");
  const int seconds = secondsText != nullptr ? std::max(1, std::atoi(secondsText)) : 60;
  setApplicationName("ardmoor");
  SimCanHub hub({"can1", "can2"});
  if (!hub.running()) {
    std::fprintf(stderr, "boom_bench: no simulated bus\n");
    return 1;
  }
  TestFolder folder;
  boomtest::Peer left("sim-nozzlechain", {"-i", "can1", "-m", "12", "-n", "8", "--bim", "2", "--iom", "1500"},
                      folder / "left.out");
  boomtest::Peer right("sim-nozzlechain", {"-i", "can2", "-m", "12", "-n", "8", "--bim", "2", "--iom", "1500"},
                       folder / "right.out");
  if (!left.waitForOutput("ready") || !right.waitForOutput("ready")) return 1;
  Counter can1("can1");
  Counter can2("can2");
  ObserverProbe probe;
  Ardmoor::SprayBoom boom(&probe, "Spray Boom One");
  for (const char* interface : {"can1", "can2"}) {
    boom.addBoomNetwork(interface, "");
    boom.addPulsaraDriver(interface);
    boom.addBoomInterfaceModule(interface, 2, 3);
    boom.addInputOutputModule(interface, 0xA2, 0xC0);
  }
  boom.resetUploadOrder();
  if (!boomtest::waitFor([&] { return !boom.isInitialising() && boom.getNumberOfLocations() == 192; }, 60000)) {
    std::fprintf(stderr, "boom_bench: the boom did not come up (%d nodes)\n", boom.getNumberOfLocations());
    return 1;
  }
  std::this_thread::sleep_for(std::chrono::seconds(2));

  const double cpu0 = cpuSeconds();
  const uint64_t c1 = can1.controller(), c2 = can2.controller();
  const uint64_t b1 = can1.bimPolls(), i1 = can1.iomPolls();
  const uint64_t frames0 = hub.count("can1", "frames");
  const auto t0 = Clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
  const double cpu = cpuSeconds() - cpu0;
  const double frames = static_cast<double>(hub.count("can1", "frames") - frames0);
  std::printf("idle_process_cpu: %.2f %%\n", 100.0 * cpu / wall);
  std::printf("controller_frames_can1: %.1f frames/s\n", (can1.controller() - c1) / wall);
  std::printf("controller_frames_can2: %.1f frames/s\n", (can2.controller() - c2) / wall);
  // An extended frame of 8 bytes takes about 135 bits with stuffing: the share of a 250 kbit/s bus.
  std::printf("controller_bus_share_can1: %.2f %%\n", 100.0 * (can1.controller() - c1) / wall * 135 / 250000);
  std::printf("bus_frames_can1: %.1f frames/s\n", frames / wall);
  std::printf("bim_poll_rate: %.1f polls/s\n", (can1.bimPolls() - b1) / wall);
  std::printf("iom_poll_rate: %.1f polls/s\n", (can1.iomPolls() - i1) / wall);

  std::vector<double> latencies;
  for (int call = 0; call < 1000; ++call) {
    BitArray states;
    const uint8_t first = static_cast<uint8_t>(call % 255 + 1);
    const uint8_t second = static_cast<uint8_t>(call / 255 + 1);
    states.setBits(0, 8, first);
    states.setBits(8, 8, second);
    can1.expect(first, second);
    const auto start = Clock::now();
    boom.setLocationStatus(states);
    if (!boomtest::waitFor([&] { return can1.seen() != Clock::time_point(); }, 5000)) continue;
    latencies.push_back(std::chrono::duration<double, std::milli>(can1.seen() - start).count());
  }
  std::sort(latencies.begin(), latencies.end());
  if (!latencies.empty()) {
    std::printf("location_status_median: %.3f ms\n", latencies[latencies.size() / 2]);
    std::printf("location_status_p99: %.3f ms\n", latencies[latencies.size() * 99 / 100]);
  }
  std::printf("location_status_samples: %zu calls\n", latencies.size());
  return 0;
}
