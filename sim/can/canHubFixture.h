// Test fixture: a sim-canhub process serving given interfaces in a private temporary folder,
// with SIMCAN_DIR of the test process pointed at it, fault injection and counts through its
// control socket, and the hub stopped and the folder removed whatever happens.
//
//   SimCanHub hub({"can0"});                  // or ({"can0", "can1"}, {"--no-pacing"})
//   REQUIRE(hub.running());
//   auto can = libbase::TCanSocket::open("can0");   // goes to the hub through SIMCAN_DIR
//   hub.command("can0", "drop 1 match 0x00EB0000/0x00FF0000");
//   CHECK(hub.count("can0", "dropped") == 1);
//
// Child processes a test starts inherit SIMCAN_DIR and so use the same buses. If the test
// process dies, the hub gets SIGTERM (parent-death signal) and removes its sockets; the folder
// itself is left in /tmp then.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "sim/can/canHubControl.h"

class SimCanHub {
public:
  explicit SimCanHub(std::vector<std::string> interfaces = {"can0"}, std::vector<std::string> hubArguments = {},
                     bool setEnvironment = true)
      : m_setEnvironment(setEnvironment) {
    char pattern[] = "/tmp/simcan-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    if (made == nullptr) return;
    m_folder = made;
    if (m_setEnvironment) {
      const char* previous = std::getenv("SIMCAN_DIR");
      m_hadPrevious = previous != nullptr;
      if (m_hadPrevious) m_previous = previous;
      ::setenv("SIMCAN_DIR", m_folder.c_str(), 1);
    }
    start(interfaces, hubArguments);
  }

  ~SimCanHub() {
    stop();
    if (m_setEnvironment) {
      if (m_hadPrevious) {
        ::setenv("SIMCAN_DIR", m_previous.c_str(), 1);
      } else {
        ::unsetenv("SIMCAN_DIR");
      }
    }
    if (!m_folder.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(m_folder, ignored);
    }
  }

  SimCanHub(const SimCanHub&) = delete;
  SimCanHub& operator=(const SimCanHub&) = delete;

  // The hub started and answers on its control socket.
  bool running() const { return m_pid > 0 && m_ready; }
  pid_t pid() const { return m_pid; }
  const std::string& folder() const { return m_folder; }
  // The socket of an interface, as sim-candump and sim-cansend take it.
  std::string path(const std::string& ifname) const { return m_folder + "/" + ifname; }

  // The hub's raw reply to a control command ("status", "can0 pause" ...); empty when it is gone.
  std::string control(const std::string& command) const { return simcan::hubControl(m_folder, command); }
  // A command for one bus; true when the hub answered "ok".
  bool command(const std::string& ifname, const std::string& words) const {
    return control(ifname + " " + words).compare(0, 2, "ok") == 0;
  }

  // The bus line of "<ifname> status" as key -> value (frames, bits, load, dropped, corrupted,
  // error_frames, ack_errors, overruns, invalid, participants, queued ...).
  std::map<std::string, std::string> busStatus(const std::string& ifname) const {
    const std::vector<std::map<std::string, std::string>> lines = statusLines(ifname);
    return lines.empty() ? std::map<std::string, std::string>() : lines.front();
  }
  // One entry per participant: participant, pid, sent, received, overruns, flushed, rx_queued,
  // tx_queued, error_mask, own, state.
  std::vector<std::map<std::string, std::string>> participants(const std::string& ifname) const {
    std::vector<std::map<std::string, std::string>> lines = statusLines(ifname);
    if (!lines.empty()) lines.erase(lines.begin());
    return lines;
  }
  // A numeric field of the bus line; 0 when missing.
  uint64_t count(const std::string& ifname, const std::string& key) const {
    const std::map<std::string, std::string> bus = busStatus(ifname);
    const auto it = bus.find(key);
    return it == bus.end() ? 0 : std::strtoull(it->second.c_str(), nullptr, 10);
  }

  // Polls condition every 2 ms until it holds or timeoutMs passed; its last answer.
  static bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 3000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      if (condition()) return true;
      if (std::chrono::steady_clock::now() >= deadline) return condition();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  // Stops the hub (SIGTERM, then SIGKILL after 3 s) and reaps it. Safe to call twice.
  void stop() {
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGTERM);
    int status = 0;
    for (int waited = 0; waited < 3000; waited += 5) {
      if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
        m_pid = -1;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, &status, 0);
    m_pid = -1;
  }

private:
  void start(const std::vector<std::string>& interfaces, const std::vector<std::string>& hubArguments) {
    std::vector<std::string> arguments{std::string(NOZZLE_BIN_DIR) + "/sim-canhub"};
    arguments.insert(arguments.end(), hubArguments.begin(), hubArguments.end());
    arguments.push_back(m_folder);
    arguments.insert(arguments.end(), interfaces.begin(), interfaces.end());
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(&argument[0]);
    argv.push_back(nullptr);
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child < 0) return;
    if (child == 0) {
      // Only async-signal-safe calls between fork and exec.
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (::getppid() != parent) ::_exit(127);
      sigset_t none;
      sigemptyset(&none);
      ::sigprocmask(SIG_SETMASK, &none, nullptr);
      const int devNull = ::open("/dev/null", O_WRONLY);
      if (devNull >= 0) ::dup2(devNull, STDOUT_FILENO);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    m_pid = child;
    m_ready = waitUntil(
        [this] {
          int status = 0;
          if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            return true;
          }
          return !control("status").empty();
        },
        5000) &&
              m_pid > 0;
  }

  std::vector<std::map<std::string, std::string>> statusLines(const std::string& ifname) const {
    std::vector<std::map<std::string, std::string>> lines;
    std::istringstream reply(control(ifname + " status"));
    std::string line;
    if (!std::getline(reply, line) || line != "ok") return lines;
    while (std::getline(reply, line)) {
      std::map<std::string, std::string> fields;
      std::istringstream words(line);
      for (std::string word; words >> word;) {
        const size_t equals = word.find('=');
        if (equals != std::string::npos) fields[word.substr(0, equals)] = word.substr(equals + 1);
      }
      if (!fields.empty()) lines.push_back(fields);
    }
    return lines;
  }

  std::string m_folder;
  pid_t m_pid = -1;
  bool m_ready = false;
  bool m_setEnvironment;
  bool m_hadPrevious = false;
  std::string m_previous;
};
