// End-to-end rig of the working-set master: a simulated bus, the terminal's glenrick, the VT's own glenrick, sim-vt processes steered through their input, and a listener that records every frame on the bus.
#pragma once

#include <doctest/doctest.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "apps/glenrick/tests/glenrickProcess.h"
#include "platform/linux/base/src/can/canSocket.h"
#include "protocol/ISO11783/ecu/src/wsm/isobusMuxClientWSM.h"
#include "sim/can/canHubFixture.h"
#include "tests/support/testFolder.h"

namespace simvtrig {

using namespace DorezuDezez;

// Looks again at once at first and then less often: a look may read a program's whole output or
// ask sim-vt over its socket, and a long wait that looked every few milliseconds took the
// processor from the very programs it waits for.
template <typename F>
bool waitUntil(F done, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  int pauseMs = 5;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    pauseMs = std::min(pauseMs * 2, 40);
  }
  return true;
}

// The NAME sim-vt claims with --identity n.
inline TIsoName simVtName(uint32_t identity) {
  return TIsoName(0xA0001D00u, static_cast<uint32_t>(ISO_DEFAULT_OWN_MANUFACTURER_CODE) << 21 | identity);
}

// sim-vt as a child process: its input is a pipe the test writes line commands into, its output
// a file; stopped with SIGTERM (then SIGKILL) and reaped whatever happens.
class TSimVtProcess {
public:
  TSimVtProcess(std::vector<std::string> args, const std::string& output) : m_output(output) {
    args.insert(args.begin(), std::string(NOZZLE_BIN_DIR) + "/sim-vt");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    const pid_t parent = ::getpid();
    m_pid = ::fork();
    if (m_pid == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::getppid() != parent) ::_exit(127);
      ::dup2(fds[0], STDIN_FILENO);
      const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out >= 0) {
        ::dup2(out, STDOUT_FILENO);
        ::dup2(out, STDERR_FILENO);
      }
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(fds[0]);
    m_input = fds[1];
  }
  ~TSimVtProcess() {
    if (m_input >= 0) ::close(m_input);
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 300 && ::waitpid(m_pid, &status, WNOHANG) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, &status, 0);
  }
  TSimVtProcess(const TSimVtProcess&) = delete;
  TSimVtProcess& operator=(const TSimVtProcess&) = delete;

  // One line command ("silent", "talk", "delay 5" ...); true once sim-vt confirmed it. The wait
  // ends with the confirmation: its ceiling is for a machine under load, where sim-vt may take
  // seconds to get to the line (a refusal the test expects waits it out in full).
  bool command(const std::string& line, int timeoutMs = 20000) {
    const std::string text = line + "\n";
    if (m_input < 0 || ::write(m_input, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return false;
    return TGlenrick::waitText(m_output, "sim-vt: " + line + "\n", timeoutMs);
  }
  bool waitOutput(const std::string& text, int timeoutMs = 20000) const {
    return TGlenrick::waitText(m_output, text, timeoutMs);
  }
  std::string output() const { return readText(m_output); }

private:
  std::string m_output;
  pid_t m_pid = -1;
  int m_input = -1;
};

// One frame as the listener saw it on the bus.
struct TBusFrame {
  std::chrono::steady_clock::time_point at;
  uint32_t pgn;
  uint8_t source;
  uint8_t destination;  // 0xFF for PDU2 parameter groups
  std::vector<uint8_t> data;
};

// Reads every frame of a bus through its own socket, in the hub's one global order.
class TBusMonitor {
public:
  explicit TBusMonitor(const std::string& ifname) {
    std::string error;
    m_socket = libbase::TCanSocket::open(ifname, &error);
    if (!m_socket) return;
    can_filter all{};
    all.can_id = 0;
    all.can_mask = 0;
    m_socket->setFilters({all});
    m_socket->setReceiveTimeout(50);
    m_thread = std::thread([this] { run(); });
  }
  ~TBusMonitor() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
  }
  bool open() const { return m_socket != nullptr; }
  std::vector<TBusFrame> frames() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_frames;
  }
  // The frames of one PGN from one source whose first data byte is code (any code when negative).
  std::vector<TBusFrame> select(uint32_t pgn, uint8_t source, int code = -1) {
    std::vector<TBusFrame> out;
    for (const TBusFrame& f : frames())
      if (f.pgn == pgn && f.source == source && (code < 0 || (!f.data.empty() && f.data[0] == code))) out.push_back(f);
    return out;
  }

private:
  void run() {
    while (!m_stop) {
      can_frame frame{};
      if (m_socket->read(frame) != libbase::TCanResult::Ok) continue;
      if ((frame.can_id & CAN_EFF_FLAG) == 0 || (frame.can_id & (CAN_ERR_FLAG | CAN_RTR_FLAG)) != 0) continue;
      const uint32_t id = frame.can_id & CAN_EFF_MASK;
      TBusFrame f;
      f.at = std::chrono::steady_clock::now();
      const uint32_t pf = (id >> 16) & 0xFF;
      f.pgn = (id >> 8) & 0x3FFFF;
      f.destination = 0xFF;
      if (pf < 0xF0) {
        f.destination = static_cast<uint8_t>(id >> 8);
        f.pgn &= 0x3FF00;
      }
      f.source = static_cast<uint8_t>(id);
      f.data.assign(frame.data, frame.data + std::min<uint8_t>(frame.can_dlc, 8));
      std::lock_guard<std::mutex> lock(m_lock);
      m_frames.push_back(std::move(f));
    }
  }

  std::unique_ptr<libbase::TCanSocket> m_socket;
  std::atomic<bool> m_stop{false};
  std::mutex m_lock;
  std::vector<TBusFrame> m_frames;
  std::thread m_thread;
};

constexpr uint8_t kWsmAddress = 0x80;
const TIsoName kWsmName(0xA0820000u, 0x00200001u);

// The bus, both daemons, the listener, and the working-set master registered with the terminal's glenrick.
struct TVtRig {
  SimCanHub hub{{"can0"}};
  TestFolder folder;
  TGlenrick terminal{folder, {"-n", "-i", "0"}, "terminal"};
  TGlenrick vtStack{folder, {"-n", "-i", "0"}, "vtstack"};
  TBusMonitor bus{"can0"};
  std::unique_ptr<IsobusMuxClientWSM_VLevents> wsm;
  std::vector<uint8_t> notifications;  // local notifications seen, in order
  int vtCount = 0;

  // Without the working-set master when a test brings its own (the probe program).
  explicit TVtRig(bool withWsm = true) {
    REQUIRE(hub.running());
    REQUIRE(bus.open());
    REQUIRE(terminal.waitOutput("DOREZU Dezez is running\n"));
    REQUIRE(vtStack.waitOutput("DOREZU Dezez is running\n"));
    if (!withWsm) return;
    wsm.reset(new IsobusMuxClientWSM_VLevents("e2e", 0, 250, 250, 3, TPrefVtList(), TWsMemberList(), 86,
                                              terminal.port()));
    REQUIRE(waitUntil(
        [&] {
          if (wsm->registerCf(kWsmName, kWsmAddress)) return true;
          wsm->closeSocket(true);
          return false;
        },
        5000));
    REQUIRE(waitUntil([&] { return wsm->isRegistered(); }, 5000));
  }
  // A sim-vt on the VT's glenrick with the given identity, address and further options.
  std::unique_ptr<TSimVtProcess> startVt(uint32_t identity, uint8_t address, std::vector<std::string> options = {}) {
    std::vector<std::string> args = {"--port", std::to_string(vtStack.port()), "--identity", std::to_string(identity),
                                     "--address", std::to_string(address)};
    args.insert(args.end(), options.begin(), options.end());
    std::unique_ptr<TSimVtProcess> vt(
        new TSimVtProcess(args, folder.file("sim-vt" + std::to_string(++vtCount) + ".out")));
    REQUIRE(vt->waitOutput("sim-vt: registered"));
    return vt;
  }
  // Takes the packets handed to the application; the local notifications go to notifications.
  void drain() {
    while (TMuxPacket* p = wsm->popMessage()) {
      TIsoMsgRef m;
      if (muxDecodeRxRecord(p, &m) && isWsmLocalNotification(m.pgn, m.status, m.length, m.data))
        notifications.push_back(m.data[0]);
      delete p;
    }
  }
  bool waitNotification(uint8_t code, int timeoutMs) {
    return waitUntil(
        [&] {
          drain();
          return std::find(notifications.begin(), notifications.end(), code) != notifications.end();
        },
        timeoutMs);
  }
  // The VT the working-set master has selected, once it is the one with that NAME.
  bool waitSelected(const TIsoName& name, int timeoutMs) {
    return waitUntil([&] { return wsm->getVtAddress() != IsoHandle::kNone && wsm->getVtName() == name; }, timeoutMs);
  }
  bool sendCommand(uint8_t code, uint8_t tag) {
    const uint8_t cmd[8] = {code, tag, 0, 0xFF, 1, 0, 0, 0};
    return wsm->sendParameterGroupToVt(8, cmd, 0);
  }
};

// The largest number of commands of one function code on the way at once, from the bus order of
// the commands (working-set master to the VT) and their responses.
inline int worstOutstanding(const std::vector<TBusFrame>& frames, uint8_t code, uint8_t wsm, uint8_t vt, int* answered) {
  int outstanding = 0, worst = 0;
  *answered = 0;
  for (const TBusFrame& f : frames) {
    if (f.data.empty() || f.data[0] != code) continue;
    if (f.pgn == 0xE700 && f.source == wsm && f.destination == vt) ++outstanding;
    if (f.pgn == 0xE600 && f.source == vt && f.destination == wsm) {
      --outstanding;
      ++*answered;
    }
    worst = std::max(worst, outstanding);
  }
  return worst;
}

}  // namespace simvtrig
