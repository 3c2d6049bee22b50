// Pacing of response-needing VT commands on the paced simulated bus (250 kbit/s): the working-set
// master through one glenrick, sim-vt through another, answering after 5 ms. 200 commands:
// responses, the most on the way at once (from the bus order of commands and responses), total
// time against 200 x (5 ms + the bus time of command and response); goal within 20 %.
// link: isoecu isobase base linuxbase rtkernel
#include <linux/can.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "apps/glenrick/tests/glenrickProcess.h"
#include "platform/linux/base/src/can/canFrameBits.h"
#include "platform/linux/base/src/can/canSocket.h"
#include "protocol/ISO11783/ecu/src/wsm/isobusMuxClientWSM.h"
#include "sim/can/canHubFixture.h"
#include "tests/support/testFolder.h"

using namespace DorezuDezez;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kCommands = 200;
constexpr int kDelayMs = 5;
constexpr uint32_t kBitrate = 250000;
constexpr uint8_t kWsmAddress = 0x80;
constexpr uint8_t kVtAddress = 0x26;

struct TSeen {
  Clock::time_point at;
  bool command;  // else the response
  uint32_t bits;
};

// The 0xA8 commands and responses between the two addresses, in bus order.
class TMonitor {
public:
  TMonitor() : m_socket(libbase::TCanSocket::open("can0")) {
    if (!m_socket) return;
    can_filter all{};
    m_socket->setFilters({all});
    m_socket->setReceiveTimeout(50);
    m_thread = std::thread([this] {
      while (!m_stop) {
        can_frame f{};
        if (m_socket->read(f) != libbase::TCanResult::Ok || (f.can_id & CAN_EFF_FLAG) == 0 || f.can_dlc < 1 ||
            f.data[0] != 0xA8)
          continue;
        const uint32_t id = f.can_id & CAN_EFF_MASK;
        const uint32_t pf = (id >> 16) & 0xFF, ps = (id >> 8) & 0xFF, sa = id & 0xFF;
        const bool command = pf == 0xE7 && sa == kWsmAddress && ps == kVtAddress;
        const bool response = pf == 0xE6 && sa == kVtAddress && ps == kWsmAddress;
        if (!command && !response) continue;
        std::lock_guard<std::mutex> lock(m_lock);
        m_seen.push_back({Clock::now(), command, libbase::canFrameBits(f)});
      }
    });
  }
  ~TMonitor() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
  }
  bool open() const { return m_socket != nullptr; }
  std::vector<TSeen> seen() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_seen;
  }

private:
  std::unique_ptr<libbase::TCanSocket> m_socket;
  std::atomic<bool> m_stop{false};
  std::mutex m_lock;
  std::vector<TSeen> m_seen;
  std::thread m_thread;
};

template <typename F>
bool waitFor(F done, int ms) {
  const auto end = Clock::now() + std::chrono::milliseconds(ms);
  while (!done() && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  return done();
}

}  // namespace

int main() {
  SimCanHub hub({"can0"});
  if (!hub.running()) {
    std::fprintf(stderr, "wsm_pacing_bench: no bus hub\n");
    return 1;
  }
  TestFolder folder;
  TGlenrick terminal(folder, {"-n", "-q", "-i", "0"}, "terminal");
  TGlenrick vtStack(folder, {"-n", "-q", "-i", "0"}, "vtstack");
  TMonitor monitor;
  if (!monitor.open()) return 1;
  IsobusMuxClientWSM_VLevents wsm("bench", 0, 250, 250, 3, TPrefVtList(), TWsMemberList(), 86, terminal.port());
  if (!waitFor(
          [&] {
            if (wsm.registerCf(TIsoName(0xA0820000u, 0x00200001u), kWsmAddress)) return true;
            wsm.closeSocket(true);
            return false;
          },
          5000)) {
    std::fprintf(stderr, "wsm_pacing_bench: glenrick did not take the working set\n");
    return 1;
  }
  TChild vt({std::string(NOZZLE_BIN_DIR) + "/sim-vt", "--port", std::to_string(vtStack.port()), "--address",
             std::to_string(kVtAddress), "--delay", std::to_string(kDelayMs)},
            folder.file("sim-vt.out"));
  // Selected, and its properties in (so that no property request competes with the commands).
  if (!waitFor([&] { TVtCapabilityRecord c; return wsm.getVtCapabilities(c) && c.maskWidth != 0; }, 15000)) {
    std::printf("wsm_pacing_ready: 0 bool\n");
    return 1;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));

  const Clock::time_point start = Clock::now();
  for (int i = 0; i < kCommands; ++i) {
    const uint8_t cmd[8] = {0xA8, static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8), 0xFF, 1, 0, 0, 0};
    wsm.sendParameterGroupToVt(8, cmd, 0);
  }
  auto responses = [&] {
    int n = 0;
    for (const TSeen& s : monitor.seen()) n += s.command ? 0 : 1;
    return n;
  };
  waitFor([&] { return responses() >= kCommands; }, 60000);
  const auto seen = monitor.seen();
  const double total = seen.empty() ? 0 : std::chrono::duration<double, std::milli>(seen.back().at - start).count();
  int outstanding = 0, worst = 0;
  uint64_t bits = 0;
  for (const TSeen& s : seen) {
    outstanding += s.command ? 1 : -1;
    worst = std::max(worst, outstanding);
    bits += s.bits;
  }
  // Where the time goes: command on the bus to its response on the bus (the VT's glenrick, sim-vt
  // and its 5 ms), and response to the next command (the terminal's glenrick and the client).
  std::vector<double> vtSide, wsmSide;
  for (size_t i = 1; i < seen.size(); ++i) {
    const double ms = std::chrono::duration<double, std::milli>(seen[i].at - seen[i - 1].at).count();
    if (seen[i - 1].command && !seen[i].command) vtSide.push_back(ms);
    if (!seen[i - 1].command && seen[i].command) wsmSide.push_back(ms);
  }
  auto median = [](std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  const double busMs = libbase::canBitsToNs(bits, kBitrate) / 1e6;
  const double ideal = kCommands * kDelayMs + busMs;
  std::printf("wsm_pacing_responses: %d count\n", responses());
  std::printf("wsm_pacing_max_outstanding: %d count\n", worst);
  std::printf("wsm_pacing_total: %.1f ms\n", total);
  std::printf("wsm_pacing_bus_time: %.1f ms\n", busMs);
  std::printf("wsm_pacing_ideal: %.1f ms\n", ideal);
  std::printf("wsm_pacing_ratio: %.3f ratio\n", ideal > 0 ? total / ideal : 0.0);
  std::printf("wsm_pacing_overhead_per_command: %.2f ms\n", (total - ideal) / kCommands);
  std::printf("wsm_pacing_command_to_response_median: %.2f ms\n", median(vtSide));
  std::printf("wsm_pacing_response_to_next_command_median: %.2f ms\n", median(wsmSide));
  return 0;
}
