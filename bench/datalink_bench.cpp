// Benchmark of glenrick's data link on the paced simulated bus (250 kbit/s): a peer floods
// glenrick with frames to all for 20 s (frames received and lost, glenrick's CPU time per frame
// from /proc); an ETP of 149 644 bytes (a large VT object pool) from glenrick's data link to a
// peer against the pure bus time of its frames, with the receiver's default window and with
// 255 packets per CTS; and the residence time of level-0 probes (median, p99).
// link: isobase base linuxbase rtkernel
#include <fcntl.h>
#include <linux/can.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/base/src/can/canFrameBits.h"
#include "platform/linux/base/src/can/canSocket.h"
#include "protocol/ISO11783/base/src/can/canPort.h"
#include "protocol/ISO11783/base/src/can/socketCan.h"
#include "protocol/ISO11783/base/src/datalink/datalink.h"
#include "protocol/ISO11783/base/src/datalink/datalinkCore.h"
#include "protocol/ISO11783/base/src/datalink/isoFrame.h"
#include "protocol/ISO11783/base/tests/linkTestPorts.h"
#include "protocol/ISO11783/base/tests/tpFakeIo.h"
#include "sim/can/canHubFixture.h"

namespace {

constexpr uint32_t kBitrate = 250000;
constexpr int kFloodSeconds = 20;
constexpr uint32_t kPoolSize = 149644;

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

double seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::map<std::string, std::string> participantOf(const SimCanHub& hub, pid_t pid) {
  for (const auto& p : hub.participants("can0")) {
    const auto it = p.find("pid");
    if (it != p.end() && std::atol(it->second.c_str()) == pid) return p;
  }
  return {};
}

uint64_t field(const std::map<std::string, std::string>& p, const char* key) {
  const auto it = p.find(key);
  return it == p.end() ? 0 : std::strtoull(it->second.c_str(), nullptr, 10);
}

// glenrick as a process, flooded by a peer with frames to all at the bus limit.
void flood() {
  SimCanHub hub({"can0"}, {"--bitrate", std::to_string(kBitrate)});
  if (!hub.running()) return;
  const std::string bin = std::string(NOZZLE_BIN_DIR) + "/glenrick";
  const pid_t glenrick = ::fork();
  if (glenrick == 0) {
    const int devNull = ::open("/dev/null", O_WRONLY);
    ::dup2(devNull, STDOUT_FILENO);
    ::execl(bin.c_str(), bin.c_str(), "-n", "-i", "0", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  SimCanHub::waitUntil([&] { return !participantOf(hub, glenrick).empty(); }, 5000);
  auto peer = libbase::TCanSocket::open("can0");
  if (!peer) return;
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const double cpuStart = cpuSeconds(glenrick);
  const double start = seconds();
  uint64_t sent = 0;
  can_frame f{};
  f.can_id = CAN_EFF_FLAG | 0x18FECA80u;
  f.len = 8;
  while (seconds() - start < kFloodSeconds) {
    for (int i = 0; i < 8; ++i) f.data[i] = static_cast<uint8_t>(sent >> (8 * (i % 4)));
    const libbase::TCanResult result = peer->write(f);
    if (result == libbase::TCanResult::Ok) {
      ++sent;
    } else {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
  SimCanHub::waitUntil([&] { return field(participantOf(hub, glenrick), "rx_queued") == 0; }, 3000);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const double elapsed = seconds() - start;
  const double cpu = cpuSeconds(glenrick) - cpuStart;
  const auto p = participantOf(hub, glenrick);
  const uint64_t received = field(p, "received");
  const uint64_t lost = field(p, "overruns");
  ::kill(glenrick, SIGTERM);
  ::waitpid(glenrick, nullptr, 0);
  std::printf("flood_frames_sent: %llu frames\n", static_cast<unsigned long long>(sent));
  std::printf("flood_rate: %.0f frames/s\n", static_cast<double>(sent) / elapsed);
  std::printf("flood_frames_received: %llu frames\n", static_cast<unsigned long long>(received));
  std::printf("flood_frames_lost: %llu frames\n", static_cast<unsigned long long>(lost));
  std::printf("flood_cpu_per_frame: %.2f us\n", received > 0 ? cpu * 1e6 / static_cast<double>(received) : 0.0);
  std::printf("flood_cpu_load: %.2f %%\n", cpu * 100.0 / elapsed);
}

// Every frame on the bus while it runs, for the pure bus time of a transfer.
class TBusRecorder {
public:
  TBusRecorder() : m_socket(libbase::TCanSocket::open("can0")) {
    if (m_socket) m_socket->setReceiveTimeout(50);
    m_thread = std::thread([this] {
      while (!m_stop) {
        can_frame f;
        if (m_socket && m_socket->read(f) == libbase::TCanResult::Ok) {
          m_bits += libbase::canFrameBits(f);
          ++m_frames;
        }
      }
    });
  }
  ~TBusRecorder() {
    m_stop = true;
    m_thread.join();
  }
  void reset() {
    m_bits = 0;
    m_frames = 0;
  }
  uint64_t bits() const { return m_bits; }
  uint64_t frames() const { return m_frames; }

private:
  std::unique_ptr<libbase::TCanSocket> m_socket;
  std::atomic<bool> m_stop{false};
  std::atomic<uint64_t> m_bits{0};
  std::atomic<uint64_t> m_frames{0};
  std::thread m_thread;
};

// An ETP from glenrick's data link (the module on port 0, through the SocketCAN driver) to a
// peer data link; and the level-0 probes of a peer to glenrick's address.
void etpAndProbes() {
  SimCanHub hub({"can0"}, {"--bitrate", std::to_string(kBitrate)});
  if (!hub.running() || !canPortInit(17) || !canPortRegisterDriver(0, socketCanDriver, 0, 1000)) return;
  TLinkMailboxes glenrick;
  datalinkSetCanPort(0);
  if (!datalinkInit(&glenrick.transmit, &glenrick.confirmation, &glenrick.receive, 21)) return;
  datalinkAddAddress(0x26);
  TBusRecorder recorder;

  for (uint32_t perCts : {128u, 255u}) {
    TBusLinkPort port("can0");
    TLinkMailboxes peerBoxes;
    TDataLink peer(port, peerBoxes.transmit, peerBoxes.confirmation, peerBoxes.receive, 21);
    peer.addAddress(0x80);
    peer.setPacketsPerCts(true, perCts);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    recorder.reset();
    const double start = seconds();
    rtkMailboxPut(&glenrick.transmit, tpMessage(kPoolSize, 0xE700, 0x26, 0x80, ISOMSG_CONFIRM));
    IsoMsgHandle confirmed = nextMessage(glenrick.confirmation, 60000);
    const double elapsed = seconds() - start;
    IsoMsgHandle got = nextMessage(peerBoxes.receive, 1000);
    const bool ok = confirmed != nullptr && isoMsg(confirmed)->status == ISOMSG_SENT && got != nullptr &&
                    tpPatternMatches(got, kPoolSize);
    isoMsgFree(confirmed);
    isoMsgFree(got);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const double busTime = static_cast<double>(libbase::canBitsToNs(recorder.bits(), kBitrate)) / 1e9;
    std::printf("etp_%u_cts%u_transfer: %s\n", kPoolSize, perCts, ok ? "complete" : "FAILED");
    std::printf("etp_%u_cts%u_frames: %llu frames\n", kPoolSize, perCts,
                static_cast<unsigned long long>(recorder.frames()));
    std::printf("etp_%u_cts%u_elapsed: %.1f ms\n", kPoolSize, perCts, elapsed * 1e3);
    std::printf("etp_%u_cts%u_bus_time: %.1f ms\n", kPoolSize, perCts, busTime * 1e3);
    std::printf("etp_%u_cts%u_over_bus_time: %.2f %%\n", kPoolSize, perCts, (elapsed / busTime - 1.0) * 100.0);
    peer.stop();
  }

  auto prober = libbase::TCanSocket::open("can0");
  if (!prober) return;
  prober->setReceiveTimeout(1000);
  std::vector<uint32_t> residence;
  for (int i = 0; i < 2000; ++i) {
    can_frame probe{};
    probe.can_id = CAN_EFF_FLAG | 0x18EF2680u;
    probe.len = 8;
    probe.data[0] = 0xFE;
    probe.data[2] = static_cast<uint8_t>(i);
    if (prober->write(probe) != libbase::TCanResult::Ok) continue;
    can_frame reply{};
    while (prober->read(reply) == libbase::TCanResult::Ok) {
      if (reply.can_id == (CAN_EFF_FLAG | 0x00EF8026u) && reply.data[2] == static_cast<uint8_t>(i)) {
        residence.push_back(isoProbeTime(reply.data));
        break;
      }
    }
  }
  datalinkShutdown();
  if (residence.empty()) return;
  std::sort(residence.begin(), residence.end());
  std::printf("probe_replies: %zu replies\n", residence.size());
  std::printf("probe_residence_median: %u us\n", residence[residence.size() / 2]);
  std::printf("probe_residence_p99: %u us\n", residence[residence.size() * 99 / 100]);
}

}  // namespace

int main() {
  flood();
  etpAndProbes();
  return 0;
}
