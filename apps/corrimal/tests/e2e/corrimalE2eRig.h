// End-to-end rig of Corrimal: the simulated buses, the terminal's glenrick, the VT's glenrick with
// sim-vt (pictures and control socket), Ardmoor or sim-dunmere, sim-propclient, and corrimal
// itself, each a child process with its own HOME and device root in the test's folder, stopped
// whatever happens (and killed with the test process).
#pragma once

#include <doctest/doctest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "apps/glenrick/tests/glenrickProcess.h"
#include "platform/linux/base/src/can/canSocket.h"
#include "protocol/ISO11783/ecu/tests/simVtRig.h"
#include "sim/can/canHubFixture.h"
#include "tests/support/testFolder.h"

extern char** environ;

namespace corrimale2e {

using simvtrig::waitUntil;

// A program of the build's bin folder as a child process: HOME and NOZZLE_SYSROOT of its own (the
// home folder and its "root"), further variables, standard output and error in one file, and
// optionally a pipe as its standard input.
class TProgram {
public:
  TProgram(const std::string& name, std::vector<std::string> arguments, const std::string& home,
         const std::string& output, const std::map<std::string, std::string>& variables = {}, bool withInput = false)
      : m_output(output) {
    std::filesystem::create_directories(home + "/root");
    std::vector<std::string> environment;
    std::map<std::string, std::string> own = variables;
    own.emplace("HOME", home);
    own.emplace("NOZZLE_SYSROOT", home + "/root");
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
      const std::string entry = *e;
      const std::string key = entry.substr(0, entry.find('='));
      if (own.count(key) == 0) environment.push_back(entry);
    }
    for (const auto& v : own) environment.push_back(v.first + "=" + v.second);
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(&e[0]);
    envp.push_back(nullptr);
    arguments.insert(arguments.begin(), std::string(NOZZLE_BIN_DIR) + "/" + name);
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    int fds[2] = {-1, -1};
    if (withInput && ::pipe2(fds, O_CLOEXEC) != 0) return;
    const pid_t parent = ::getpid();
    m_pid = ::fork();
    if (m_pid == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::getppid() != parent) ::_exit(127);
      sigset_t none;
      sigemptyset(&none);
      ::sigprocmask(SIG_SETMASK, &none, nullptr);
      const int in = withInput ? fds[0] : ::open("/dev/null", O_RDONLY);
      if (in >= 0) ::dup2(in, STDIN_FILENO);
      const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out >= 0) {
        ::dup2(out, STDOUT_FILENO);
        ::dup2(out, STDERR_FILENO);
      }
      ::chdir(home.c_str());
      ::execve(argv[0], argv.data(), envp.data());
      ::_exit(127);
    }
    if (withInput) {
      ::close(fds[0]);
      m_input = fds[1];
    }
  }
  ~TProgram() {
    if (m_input >= 0) ::close(m_input);
    stop();
  }
  TProgram(const TProgram&) = delete;
  TProgram& operator=(const TProgram&) = delete;

  pid_t pid() const { return m_pid; }
  void signal(int number) const {
    if (m_pid > 0 && !m_ended) ::kill(m_pid, number);
  }
  // The exit code (128 + n after signal n) once it ended within the time; -1 while it runs.
  int wait(int timeoutMs = 20000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!m_ended && m_pid > 0) {
      int status = 0;
      if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
        m_ended = true;
        m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        break;
      }
      if (std::chrono::steady_clock::now() > end) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return m_status;
  }
  int stop() {
    if (m_pid <= 0 || m_ended) return m_status;
    ::kill(m_pid, SIGTERM);
    if (wait(60000) < 0) {
      ::kill(m_pid, SIGKILL);
      wait(5000);
    }
    return m_status;
  }
  bool running() { return m_pid > 0 && wait(0) < 0; }
  bool send(const std::string& line) {
    const std::string text = line + "\n";
    return m_input >= 0 && ::write(m_input, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  }
  std::string output() const { return readText(m_output); }
  bool waitOutput(const std::string& text, int timeoutMs = 20000) const {
    return waitUntil([&] { return output().find(text) != std::string::npos; }, timeoutMs);
  }
  const std::string& outputFile() const { return m_output; }

private:
  std::string m_output;
  pid_t m_pid = -1;
  int m_input = -1;
  bool m_ended = false;
  int m_status = -1;
};

// How often part stands in text, counting overlapping ones.
// Seconds from a moment until now, for the cases' figures.
inline double secondsSince(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

inline size_t occurrences(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// One line command to sim-vt's control socket; its answer lines, or nothing and false.
inline bool vtControl(const std::string& socketPath, const std::string& line, std::vector<std::string>& answer) {
  answer.clear();
  sockaddr_un address{};
  if (socketPath.size() >= sizeof address.sun_path) return false;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  timeval timeout{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  bool ok = false;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    const std::string text = line + "\n";
    std::string buffer;
    auto next = [&](std::string& out) {
      for (;;) {
        const size_t end = buffer.find('\n');
        if (end != std::string::npos) {
          out = buffer.substr(0, end);
          buffer.erase(0, end + 1);
          return true;
        }
        char chunk[4096];
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) return false;
        buffer.append(chunk, static_cast<size_t>(n));
      }
    };
    std::string first;
    if (::send(fd, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size()) && next(first) &&
        first.compare(0, 3, "ok ") == 0) {
      ok = true;
      const long count = std::strtol(first.c_str() + 3, nullptr, 10);
      for (long i = 0; i < count && ok; ++i) {
        std::string l;
        ok = next(l);
        answer.push_back(l);
      }
    } else if (!first.empty()) {
      answer.push_back(first);
    }
  }
  ::close(fd);
  return ok;
}

constexpr uint8_t kVtAddress = 38;
constexpr uint16_t kStartMask = 1001;
constexpr uint16_t kHomeMask = 1002;

// The whole road: buses, both stacks, the VT, the controller end and corrimal.
class TRoad {
public:
  TRoad() {
    REQUIRE(hub.running());
    REQUIRE(bus.open());
    std::filesystem::create_directories(pictures);
    // Corrimal's language files, where an installed terminal keeps them.
    const std::string languages = corrimalHome + "/.velmora/storage/corrimal/languages";
    std::filesystem::create_directories(languages);
    for (const auto& file : std::filesystem::directory_iterator(NOZZLE_POOL_LANGUAGE_DIR))
      std::filesystem::copy_file(file.path(), languages + "/" + file.path().filename().string());
  }
  ~TRoad() {
    // The order of an orderly end: the program first, then its peers.
    corrimal.reset();
    propclient.reset();
    vt.reset();
    ardmoor.reset();
    dunmere.reset();
    vtStack.reset();
    terminal.reset();
    // CORRIMAL_E2E_KEEP=<folder>: every output of the road is copied there, to read after a failure.
    if (const char* keep = std::getenv("CORRIMAL_E2E_KEEP")) {
      std::error_code e;
      std::filesystem::copy(folder.path(), keep, std::filesystem::copy_options::recursive, e);
    }
  }

  void startStacks() {
    terminal.reset(new TProgram("glenrick", {"-n", "-i", "0", "-p", std::to_string(muxPort)}, folder / "glenrick",
                              folder / "glenrick.out"));
    vtStack.reset(new TProgram("glenrick", {"-n", "-i", "0", "-p", std::to_string(vtPort)}, folder / "vtstack",
                             folder / "vtstack.out"));
    REQUIRE(terminal->waitOutput("DOREZU Dezez is running\n"));
    REQUIRE(vtStack->waitOutput("DOREZU Dezez is running\n"));
  }
  // sim-vt with the profile's options ("--mask", "480", "--graphic", "256" ...).
  void startVt(const std::vector<std::string>& profile) {
    std::vector<std::string> arguments = {"--port",    std::to_string(vtPort), "--address", std::to_string(kVtAddress),
                                          "--versions", folder / "vt-versions", "--log",   folder / "vt-messages.log",
                                          "--png-dir",  pictures,              "--control", vtSocket};
    arguments.insert(arguments.end(), profile.begin(), profile.end());
    vt.reset(new TProgram("sim-vt", arguments, folder / "vt", folder / "sim-vt.out"));
    REQUIRE(vt->waitOutput("sim-vt: registered"));
  }
  // Ardmoor with its two boom networks on can1 and can2 and a configured boom of three sections.
  void startArdmoor() {
    const std::string home = folder / "ardmoor";
    const std::string config = home + "/.velmora/storage/ardmoor/config";
    std::filesystem::create_directories(config);
    writeText(config + "/PersistentArdmoor_A_BoomNetConfig1", "1\n");
    writeText(config + "/PersistentArdmoor_A_BoomNetConfig2", "1\n");
    writeText(config + "/PersistentArdmoor_A_SectionCount", "3\n");
    writeText(config + "/PersistentArdmoor_A_LocationsPerSection", "11|11|10|\n");
    for (const char* line : {"gpio63", "gpio64", "gpio96", "gpio97", "gpio100"}) {
      std::filesystem::create_directories(home + "/root/sys/class/gpio/" + line);
      writeText(home + "/root/sys/class/gpio/" + line + "/value", "0\n");
    }
    ardmoor.reset(new TProgram("ardmoor", {"-n", "-i", "l1", "-i", "r2", "-p", std::to_string(controllerPort)}, home,
                             folder / "ardmoor.out"));
  }
  // sim-dunmere running the script, recording every request.
  void startDunmere(const std::string& script) {
    writeText(folder / "dunmere.script", script);
    dunmere.reset(new TProgram("sim-dunmere",
                             {"--port", std::to_string(controllerPort), "--record", folder / "dunmere.record", "--script",
                              folder / "dunmere.script", "--exit-after", "120000"},
                             folder / "dunmere", folder / "dunmere.out"));
    REQUIRE(dunmere->waitOutput("sim-dunmere: port "));
  }
  // Later options override earlier ones: extra may name another controller port.
  void startCorrimal(std::vector<std::string> extra = {}) {
    std::vector<std::string> arguments = {"-n", "-m", std::to_string(muxPort), "-l", std::to_string(controllerPort)};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    corrimal.reset(new TProgram("corrimal", arguments, corrimalHome, folder / "corrimal.out"));
  }
  void startPropClient() {
    propclient.reset(new TProgram("sim-propclient", {"--address", "140", "--duration", "120", "can0"}, folder / "propclient",
                                folder / "propclient.out", {}, true));
  }

  // The requests sim-dunmere recorded, one "id hexpayload" a line.
  std::string requests() const { return readText(folder / "dunmere.record"); }
  bool waitRequest(const std::string& line, int timeoutMs = 20000) const {
    return waitUntil([&] { return ("\n" + requests()).find("\n" + line + "\n") != std::string::npos; }, timeoutMs);
  }

  // A line command that sim-vt took.
  bool vtDo(const std::string& line) {
    std::vector<std::string> answer;
    return vtControl(vtSocket, line, answer);
  }
  std::vector<std::string> vtAsk(const std::string& line) {
    std::vector<std::string> answer;
    vtControl(vtSocket, line, answer);
    return answer;
  }
  // The value of an object of the pool on the VT ("value=N"); -1 without one.
  int64_t vtValue(uint16_t id) {
    const std::vector<std::string> answer = vtAsk("dump " + std::to_string(id));
    if (answer.empty()) return -1;
    const size_t at = answer[0].find("value=");
    return at == std::string::npos ? -1 : std::strtoll(answer[0].c_str() + at + 6, nullptr, 10);
  }
  std::string vtText(uint16_t id) {
    const std::vector<std::string> answer = vtAsk("dump " + std::to_string(id));
    if (answer.empty()) return "";
    const size_t at = answer[0].find("value=\"");
    const size_t end = answer[0].rfind('"');
    return at == std::string::npos || end <= at + 6 ? "" : answer[0].substr(at + 7, end - at - 7);
  }
  bool waitVtValue(uint16_t id, int64_t value, int timeoutMs = 20000) {
    return waitUntil([&] { return vtValue(id) == value; }, timeoutMs);
  }
  // The mask sim-vt shows, 0 when it shows none.
  uint32_t shownMask() {
    const std::vector<std::string> answer = vtAsk("status");
    if (answer.empty()) return 0;
    const size_t at = answer[0].find(" mask ");
    return at == std::string::npos ? 0 : static_cast<uint32_t>(std::strtoul(answer[0].c_str() + at + 6, nullptr, 10));
  }

  // Home, with each alarm mask on the way answered by its first key (5001) as an operator would:
  // Ardmoor of this rig has no nozzle modules on its buses, so the boom's nozzles have no drivers
  // and the terminal says so with its boom set-up and initialisation alarms, which a start after
  // the controller's return shows again.
  bool reachHomeAnsweringAlarms(int timeoutMs) {
    return waitUntil(
        [&] {
          const uint32_t shown = shownMask();
          if (shown >= 2000 && shown < 3000) vtDo("softkey 5001 click");
          return shown == kHomeMask;
        },
        timeoutMs);
  }

  // The first picture sim-vt drew of the mask; empty while there is none.
  std::string picture(uint16_t mask) const {
    std::vector<std::string> names;
    const std::string suffix = "-mask-" + std::to_string(mask) + ".png";
    for (const auto& file : std::filesystem::directory_iterator(pictures)) {
      const std::string name = file.path().filename().string();
      if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names.empty() ? std::string() : pictures + "/" + names.front();
  }
  // Keeps the start screen's and Home's pictures in the folder as "<label>-start.png" and
  // "<label>-home.png"; true when both were there.
  bool keepPictures(const std::string& kept, const std::string& label) const {
    std::error_code made;
    std::filesystem::create_directories(kept, made);
    bool all = true;
    for (const auto& p : {std::make_pair(kStartMask, "-start.png"), std::make_pair(kHomeMask, "-home.png")}) {
      const std::string from = picture(p.first);
      std::error_code e;
      all = !from.empty() &&
            std::filesystem::copy_file(from, kept + "/" + label + p.second,
                                       std::filesystem::copy_options::overwrite_existing, e) &&
            all;
    }
    return all;
  }

  // Corrimal's source address: the sender of the commands to the VT.
  uint8_t corrimalAddress() {
    for (const simvtrig::TBusFrame& f : bus.frames())
      if (f.pgn == 0xE700 && f.destination == kVtAddress) return f.source;
    return 0xFE;
  }
  // A Change Numeric Value from the VT to corrimal, as the VT sends it when the operator entered
  // a value into the object.
  bool injectNumber(uint16_t object, uint32_t value) {
    const uint8_t target = corrimalAddress();
    if (target == 0xFE) return false;
    std::unique_ptr<libbase::TCanSocket> socket = libbase::TCanSocket::open("can0");
    if (!socket) return false;
    can_frame frame{};
    frame.can_id = CAN_EFF_FLAG | (5u << 26) | (0xE6u << 16) | (static_cast<uint32_t>(target) << 8) | kVtAddress;
    frame.can_dlc = 8;
    const uint8_t data[8] = {5, static_cast<uint8_t>(object & 0xFF), static_cast<uint8_t>(object >> 8), 0xFF,
                             static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>((value >> 8) & 0xFF),
                             static_cast<uint8_t>((value >> 16) & 0xFF), static_cast<uint8_t>(value >> 24)};
    std::memcpy(frame.data, data, 8);
    return socket->write(frame) == libbase::TCanResult::Ok;
  }

  // sim-vt's message log.
  std::string vtLog() const { return readText(folder / "vt-messages.log"); }
  // Whether sim-propclient printed a server message that starts with these two bytes (lines
  // "<ms> <server> <payload>").
  bool propClientSaw(uint8_t first, uint8_t second) const {
    if (!propclient) return false;
    char wanted[16];
    std::snprintf(wanted, sizeof wanted, "%02X %02X ", first, second);
    std::istringstream lines(propclient->output());
    for (std::string line; std::getline(lines, line);) {
      if (line.empty() || line[0] == '#') continue;
      const size_t time = line.find(' ');
      const size_t server = time == std::string::npos ? std::string::npos : line.find(' ', time + 1);
      if (server != std::string::npos && line.compare(server + 1, std::strlen(wanted), wanted) == 0) return true;
    }
    return false;
  }

  std::string out() const { return corrimal ? corrimal->output() : std::string(); }
  bool waitOut(const std::string& text, int timeoutMs = 30000) const {
    return corrimal && corrimal->waitOutput(text, timeoutMs);
  }

  TestFolder folder;
  SimCanHub hub{{"can0", "can1", "can2"}};
  simvtrig::TBusMonitor bus{"can0"};
  const int muxPort = freeTcpPort();
  const int vtPort = freeTcpPort();
  const int controllerPort = freeTcpPort();
  const std::string pictures = folder / "screens";
  const std::string vtSocket = folder / "vt.sock";
  const std::string corrimalHome = folder / "corrimal";
  std::unique_ptr<TProgram> terminal, vtStack, vt, ardmoor, dunmere, corrimal, propclient;
};

}  // namespace corrimale2e
