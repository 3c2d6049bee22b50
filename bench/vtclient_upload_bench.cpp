// The VT client's pool on the VT, on the paced simulated bus (250 kbit/s): sim-vtclient with the
// terminal's built-in pool through one glenrick, sim-vt through another. First contact: the VT's
// first VT Status to the pool's activation (event 88), against the bus time of the transfers'
// data frames (goal within 1.2x). A restart loads the stored version: its frames against the
// upload's (goal under 1 %). Then 1000 Change Numeric Value in one low-priority block: the
// time to queue them through the API (goal under 1 % of the ~1.1 ms bus time of a command and
// its response) and the time until the last response.
//   vtclient_upload_bench [--demo-pool --extra-texts N]   (the probe's own pool of about the same size)
// link: isoecu isobase base linuxbase rtkernel
#include <linux/can.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "apps/glenrick/tests/glenrickProcess.h"
#include "bench/benchStorage.h"
#include "platform/linux/base/src/can/canFrameBits.h"
#include "platform/linux/base/src/can/canSocket.h"
#include "protocol/ISO11783/ecu/tests/vtcProbeProcess.h"
#include "sim/can/canHubFixture.h"
#include "tests/support/testFolder.h"

using Clock = std::chrono::steady_clock;

namespace {

constexpr uint32_t kBitrate = 250000;
constexpr uint8_t kWsAddress = 0x80;
constexpr uint8_t kVtAddress = 0x26;
constexpr int kBatch = 1000;

struct TFrame {
  Clock::time_point at;
  uint32_t id;
  uint8_t first;
  uint32_t bits;
  uint32_t pf() const { return (id >> 16) & 0xFF; }
  uint32_t ps() const { return (id >> 8) & 0xFF; }
  uint32_t sa() const { return id & 0xFF; }
};

// Every extended frame on can0, with the time it was seen.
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
        if (m_socket->read(f) != libbase::TCanResult::Ok || (f.can_id & CAN_EFF_FLAG) == 0) continue;
        const TFrame seen{Clock::now(), f.can_id & CAN_EFF_MASK, f.can_dlc > 0 ? f.data[0] : uint8_t{0},
                          libbase::canFrameBits(f)};
        std::lock_guard<std::mutex> lock(m_lock);
        m_frames.push_back(seen);
      }
    });
  }
  ~TMonitor() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
  }
  bool open() const { return m_socket != nullptr; }
  std::vector<TFrame> frames() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_frames;
  }

private:
  std::unique_ptr<libbase::TCanSocket> m_socket;
  std::atomic<bool> m_stop{false};
  std::mutex m_lock;
  std::vector<TFrame> m_frames;
  std::thread m_thread;
};

// The moment the probe printed the text (polled every millisecond); false when it never did.
bool waitPrinted(const vtctest::TProbeProcess& probe, const std::string& text, int timeoutMs, Clock::time_point& at) {
  const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (Clock::now() < end) {
    if (probe.output().find(text) != std::string::npos) {
      at = Clock::now();
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

double ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

bool isVtStatus(const TFrame& f) { return f.pf() == 0xE6 && f.sa() == kVtAddress && f.ps() == 0xFF && f.first == 0xFE; }
bool fromWs(const TFrame& f) { return f.sa() == kWsAddress; }
// Data frames of a transport session from the working set to the VT (ETP 0xC7, TP 0xEB).
bool transferData(const TFrame& f) { return fromWs(f) && f.ps() == kVtAddress && (f.pf() == 0xC7 || f.pf() == 0xEB); }

struct TSpan {
  size_t wsFrames = 0;
  size_t dataFrames = 0;
  uint64_t dataBits = 0;
  uint64_t allBits = 0;
};

TSpan span(const std::vector<TFrame>& frames, Clock::time_point from, Clock::time_point to) {
  TSpan s;
  for (const TFrame& f : frames) {
    if (f.at < from || f.at > to) continue;
    s.allBits += f.bits;
    if (fromWs(f)) ++s.wsFrames;
    if (transferData(f)) {
      ++s.dataFrames;
      s.dataBits += f.bits;
    }
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  benchstorage::enterPrivateStorage(argc, argv);
  std::vector<std::string> poolOptions;
  for (int i = 1; i < argc; ++i) poolOptions.push_back(argv[i]);

  SimCanHub hub({"can0"});
  if (!hub.running()) {
    std::fprintf(stderr, "vtclient_upload_bench: no bus hub\n");
    return 1;
  }
  TestFolder folder;
  benchstorage::keepStorageAside(folder.path());
  TGlenrick terminal(folder, {"-n", "-q", "-i", "0"}, "terminal");
  TGlenrick vtStack(folder, {"-n", "-q", "-i", "0"}, "vtstack");
  TMonitor monitor;
  if (!monitor.open()) return 1;
  auto probeArgs = [&] {
    std::vector<std::string> a = {"--state", folder.file("state"), "--port", std::to_string(terminal.port())};
    a.insert(a.end(), poolOptions.begin(), poolOptions.end());
    return a;
  };

  // ---- first contact: the client waits, then the VT appears
  auto probe = std::make_unique<vtctest::TProbeProcess>(probeArgs(), folder.file("probe1.out"), folder.file("probe.home"));
  if (!probe->waitOutput("vtclient: connected\n")) {
    std::fprintf(stderr, "vtclient_upload_bench: the probe did not connect\n");
    return 1;
  }
  const std::string started = probe->output();
  TChild vt({std::string(NOZZLE_BIN_DIR) + "/sim-vt", "--port", std::to_string(vtStack.port()), "--address",
             std::to_string(kVtAddress), "--versions", folder.file("versions")},
            folder.file("sim-vt.out"));
  Clock::time_point uploaded;
  if (!waitPrinted(*probe, "vtclient: event pool-uploaded\n", 60000, uploaded)) {
    std::printf("vtclient_upload_done: 0 bool\n");
    return 1;
  }
  auto frames = monitor.frames();
  const auto announce = std::find_if(frames.begin(), frames.end(), isVtStatus);
  if (announce == frames.end()) return 1;
  const TSpan upload = span(frames, announce->at, uploaded);
  const double uploadMs = ms(announce->at, uploaded);
  const double dataMs = libbase::canBitsToNs(upload.dataBits, kBitrate) / 1e6;
  const double busyMs = libbase::canBitsToNs(upload.allBits, kBitrate) / 1e6;
  std::printf("vtclient_pool_bytes: %s\n", started.substr(started.find("pool of ") + 8, started.find(" bytes") - started.find("pool of ") - 8).c_str());
  std::printf("vtclient_upload_data_frames: %zu count\n", upload.dataFrames);
  std::printf("vtclient_upload_data_bus_time: %.1f ms\n", dataMs);
  std::printf("vtclient_upload_data_frame_time: %.3f ms\n", upload.dataFrames ? dataMs / upload.dataFrames : 0.0);
  std::printf("vtclient_upload_announce_to_active: %.1f ms\n", uploadMs);
  std::printf("vtclient_upload_ratio: %.3f ratio\n", dataMs > 0 ? uploadMs / dataMs : 0.0);
  std::printf("vtclient_upload_bus_load: %.1f %%\n", uploadMs > 0 ? 100.0 * busyMs / uploadMs : 0.0);
  std::printf("vtclient_upload_ws_frames: %zu count\n", upload.wsFrames);
  if (!TGlenrick::waitText(folder.file("sim-vt.out"), "': done", 10000)) {
    std::fprintf(stderr, "vtclient_upload_bench: the VT did not store the version\n");
    return 1;
  }
  probe->stop();

  // ---- the restart: the stored version is loaded
  const Clock::time_point restart = Clock::now();
  probe = std::make_unique<vtctest::TProbeProcess>(probeArgs(), folder.file("probe2.out"), folder.file("probe.home"));
  Clock::time_point loaded;
  if (!waitPrinted(*probe, "vtclient: event pool-uploaded\n", 30000, loaded) ||
      probe->output().find("loading") == std::string::npos) {
    std::printf("vtclient_load_done: 0 bool\n");
    return 1;
  }
  frames = monitor.frames();
  const TSpan load = span(frames, restart, loaded);
  std::printf("vtclient_load_start_to_active: %.1f ms\n", ms(restart, loaded));
  std::printf("vtclient_load_ws_frames: %zu count\n", load.wsFrames);
  std::printf("vtclient_load_frames_of_upload: %.2f %%\n",
              upload.wsFrames ? 100.0 * load.wsFrames / upload.wsFrames : 0.0);

  // ---- a low-priority block of commands
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const size_t before = monitor.frames().size();
  const std::string line = "batch " + std::to_string(kBatch) + " 12003";
  if (!probe->command(line)) return 1;
  // The commands and their responses on the bus, until the last response.
  int commands = 0, responses = 0;
  Clock::time_point first{}, last{};
  uint64_t bits = 0;
  const auto end = Clock::now() + std::chrono::seconds(60);
  while (responses < kBatch && Clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    frames = monitor.frames();
    commands = responses = 0;
    bits = 0;
    for (size_t i = before; i < frames.size(); ++i) {
      const TFrame& f = frames[i];
      if (f.first != 168) continue;
      if (f.pf() == 0xE7 && fromWs(f) && f.ps() == kVtAddress) {
        if (commands++ == 0) first = f.at;
        bits += f.bits;
      } else if (f.pf() == 0xE6 && f.sa() == kVtAddress && f.ps() == kWsAddress) {
        ++responses;
        last = f.at;
        bits += f.bits;
      }
    }
  }
  const std::string out = probe->output();
  const size_t at = out.find(" queued in ", out.find("vtclient: " + line));
  const double queueUs = at == std::string::npos ? 0 : std::atof(out.c_str() + at + 11);
  const double pairMs = responses ? libbase::canBitsToNs(bits, kBitrate) / 1e6 / responses : 0.0;
  std::printf("vtclient_batch_queue_per_command: %.2f us\n", queueUs / kBatch);
  std::printf("vtclient_batch_command_response_bus_time: %.3f ms\n", pairMs);
  std::printf("vtclient_batch_queue_of_bus_time: %.3f %%\n", pairMs > 0 ? 100.0 * queueUs / kBatch / 1000.0 / pairMs : 0.0);
  std::printf("vtclient_batch_responses: %d count\n", responses);
  std::printf("vtclient_batch_first_command_to_last_response: %.1f ms\n", responses ? ms(first, last) : 0.0);
  std::printf("vtclient_batch_per_command: %.3f ms\n", responses ? ms(first, last) / responses : 0.0);
  probe->stop();
  return 0;
}
