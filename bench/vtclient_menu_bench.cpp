// The working-set menu on the paced simulated bus (250 kbit/s): sim-vtclient with the terminal's
// built-in pool through one glenrick, sim-vt through another, the operator's keys given through
// sim-vt's control socket. For a selection move (down), a page change to Help (enter on its row)
// and back to Main: the commands and frames the client sent after the key's release (goals: the
// fixed counts of the menu's design) and the time from the release to the VT's last response,
// against the bus time of those commands, their responses and the transport protocol's frames of
// the longer ones (goal within 1.5x); five rounds, the median's figures.
// link: isoecu isobase base linuxbase rtkernel
#include <linux/can.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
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

struct TFrame {
  Clock::time_point at;
  uint32_t id;
  uint8_t data[8];
  uint8_t length;
  uint32_t bits;
  uint32_t pf() const { return (id >> 16) & 0xFF; }
  uint32_t ps() const { return (id >> 8) & 0xFF; }
  uint32_t sa() const { return id & 0xFF; }
  bool between() const {
    return (sa() == kWsAddress && ps() == kVtAddress) || (sa() == kVtAddress && ps() == kWsAddress);
  }
  // A command in one frame (the working-set maintenance message aside), or the announcement of a
  // longer one (Change Child Position takes 9 bytes) that the transport protocol carries.
  bool command() const {
    if (sa() != kWsAddress || ps() != kVtAddress || length == 0) return false;
    if (pf() == 0xE7) return data[0] >= 160 && data[0] < 0xFE;
    return pf() == 0xEC && length == 8 && data[0] == 0x10 && data[5] == 0x00 && data[6] == 0xE7 && data[7] == 0x00;
  }
  bool response() const {
    return pf() == 0xE6 && sa() == kVtAddress && ps() == kWsAddress && length > 0 && data[0] >= 160 && data[0] < 0xFE;
  }
  // The transport protocol's frames of a command: connection management both ways, data from the working set.
  bool transport() const { return between() && (pf() == 0xEC || (pf() == 0xEB && sa() == kWsAddress)); }
  bool keyReleased() const {
    return pf() == 0xE6 && sa() == kVtAddress && length > 1 && data[0] == 0 && data[1] == 0;
  }
};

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
        TFrame seen{Clock::now(), f.can_id & CAN_EFF_MASK, {}, std::min<uint8_t>(f.can_dlc, 8), libbase::canFrameBits(f)};
        std::memcpy(seen.data, f.data, seen.length);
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

// One line to sim-vt's control socket; true on "ok".
bool control(const std::string& path, const std::string& command) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return false;
  bool ok = false;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    const std::string line = command + "\n";
    char buffer[512];
    if (::send(fd, line.data(), line.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(line.size())) {
      const ssize_t n = ::recv(fd, buffer, sizeof buffer - 1, 0);
      ok = n >= 3 && std::strncmp(buffer, "ok ", 3) == 0;
    }
  }
  ::close(fd);
  return ok;
}

double ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

struct TStep {
  int commands = 0;
  int responses = 0;
  int frames = 0;  // commands, responses and the transport protocol's frames
  double elapsedMs = 0;
  double busMs = 0;
};

// The key's release, the commands after it and their responses, once the bus is quiet for 400 ms.
bool measure(TMonitor& monitor, const std::string& socket, uint16_t key, TStep& step) {
  const size_t from = monitor.frames().size();
  if (!control(socket, "softkey " + std::to_string(key))) return false;
  Clock::time_point lastSeen = Clock::now();
  size_t seen = from;
  const auto end = Clock::now() + std::chrono::seconds(10);
  while (Clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const auto frames = monitor.frames();
    bool moved = false;
    for (size_t i = seen; i < frames.size(); ++i) moved = moved || frames[i].command() || frames[i].response() || frames[i].transport();
    seen = frames.size();
    if (moved) lastSeen = Clock::now();
    if (Clock::now() - lastSeen > std::chrono::milliseconds(400)) break;
  }
  const auto frames = monitor.frames();
  Clock::time_point released{}, last{};
  bool haveRelease = false;
  uint64_t bits = 0;
  step = TStep();
  for (size_t i = from; i < frames.size(); ++i) {
    const TFrame& f = frames[i];
    if (!haveRelease) {
      if (f.keyReleased()) {
        released = f.at;
        haveRelease = true;
      }
      continue;
    }
    if (f.command()) ++step.commands;
    if (f.transport()) {
      ++step.frames;
      bits += f.bits;
    } else if (f.command()) {
      ++step.frames;
      bits += f.bits;
    } else if (f.response()) {
      ++step.frames;
      ++step.responses;
      bits += f.bits;
      last = f.at;
    }
  }
  if (!haveRelease || step.responses == 0) return false;
  step.elapsedMs = ms(released, last);
  step.busMs = libbase::canBitsToNs(bits, kBitrate) / 1e6;
  return true;
}

constexpr int kRounds = 5;

// The figures of the round with the median time; counts that differ between rounds are printed
// as their largest (they should not differ).
void print(const char* name, std::vector<TStep> rounds, int expected) {
  std::sort(rounds.begin(), rounds.end(), [](const TStep& a, const TStep& b) { return a.elapsedMs < b.elapsedMs; });
  const TStep& s = rounds[rounds.size() / 2];
  int commands = 0, frames = 0;
  for (const TStep& r : rounds) {
    commands = std::max(commands, r.commands);
    frames = std::max(frames, r.frames);
  }
  std::printf("vtclient_menu_%s_commands: %d count\n", name, commands);
  std::printf("vtclient_menu_%s_commands_designed: %d count\n", name, expected);
  std::printf("vtclient_menu_%s_frames: %d count\n", name, frames);
  std::printf("vtclient_menu_%s_release_to_last_response_median: %.1f ms\n", name, s.elapsedMs);
  std::printf("vtclient_menu_%s_release_to_last_response_range: %.1f-%.1f ms\n", name, rounds.front().elapsedMs,
              rounds.back().elapsedMs);
  std::printf("vtclient_menu_%s_bus_time: %.1f ms\n", name, s.busMs);
  std::printf("vtclient_menu_%s_ratio: %.2f ratio\n", name, s.busMs > 0 ? s.elapsedMs / s.busMs : 0.0);
  std::printf("vtclient_menu_%s_per_command: %.2f ms\n", name, commands > 0 ? s.elapsedMs / commands : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
  benchstorage::enterPrivateStorage(argc, argv);
  SimCanHub hub({"can0"});
  if (!hub.running()) {
    std::fprintf(stderr, "vtclient_menu_bench: no bus hub\n");
    return 1;
  }
  TestFolder folder;
  benchstorage::keepStorageAside(folder.path());
  TGlenrick terminal(folder, {"-n", "-q", "-i", "0"}, "terminal");
  TGlenrick vtStack(folder, {"-n", "-q", "-i", "0"}, "vtstack");
  TMonitor monitor;
  if (!monitor.open()) return 1;
  const std::string socket = folder.file("sim-vt.sock");
  TChild vt({std::string(NOZZLE_BIN_DIR) + "/sim-vt", "--port", std::to_string(vtStack.port()), "--address",
             std::to_string(kVtAddress), "--versions", folder.file("versions"), "--control", socket},
            folder.file("sim-vt.out"));
  vtctest::TProbeProcess probe({"--state", folder.file("state"), "--port", std::to_string(terminal.port())},
                               folder.file("probe.out"), folder.file("probe.home"));
  if (!probe.waitOutput("vtclient: event pool-uploaded\n", 60000)) {
    std::fprintf(stderr, "vtclient_menu_bench: the pool did not reach the VT\n");
    return 1;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  if (!probe.command("menu open")) return 1;
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));

  // Main: five rows, one with an access code; Help: seven rows. A page costs the title, a text
  // pointer a row (and the lock pointer of a row with a code), the first row hidden, the last
  // shown, the selection bar moved and the focus given, and the bar shown.
  // Each round: down (row 0 to 1 in the first, then from "Help" to row 0), up to "Help" (row 4),
  // enter, and back to Main, where "Help" is selected again.
  std::vector<TStep> downs, helps, mains;
  for (int round = 0; round < kRounds; ++round) {
    TStep down, help, main;
    if (!measure(monitor, socket, 5013, down)) return 1;
    for (int up = 0; up < (round == 0 ? 2 : 1); ++up)
      if (!control(socket, "softkey 5018")) return 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    if (!measure(monitor, socket, 5014, help)) return 1;
    if (!measure(monitor, socket, 5015, main)) return 1;
    downs.push_back(down);
    helps.push_back(help);
    mains.push_back(main);
  }
  print("selection_move", downs, 2);
  print("page_help", helps, 1 + 7 + 2 + 2 + 1);
  print("page_main", mains, 1 + 5 + 1 + 2 + 2 + 1);
  probe.stop();
  return 0;
}
