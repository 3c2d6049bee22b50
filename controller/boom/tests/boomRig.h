// Test rig of the boom tests on the simulated bus: a sim-nozzlechain peer scripted through its
// standard input, a recorder of the frames on a bus, and waiting for conditions.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/base/src/can/canSocket.h"
#include "tests/support/testFolder.h"

namespace boomtest {

inline bool waitFor(const std::function<bool()>& condition, int timeoutMs = 10000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return condition();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

inline std::string binPath(const std::string& program) { return std::string(NOZZLE_BIN_DIR) + "/" + program; }

// A program of the build with a pipe to its standard input and its output in a file; killed and
// reaped at the end whatever happens.
class Peer {
public:
  Peer(const std::string& program, const std::vector<std::string>& arguments, const std::string& outFile)
      : m_outFile(outFile) {
    std::vector<std::string> args{binPath(program)};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(&arg[0]);
    argv.push_back(nullptr);
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return;
    const int outFd = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const pid_t parent = ::getpid();
    m_pid = ::fork();
    if (m_pid == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::getppid() != parent) ::_exit(127);
      ::dup2(pipeFds[0], STDIN_FILENO);
      ::dup2(outFd, STDOUT_FILENO);
      ::dup2(outFd, STDERR_FILENO);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(pipeFds[0]);
    ::close(outFd);
    m_stdin = pipeFds[1];
  }
  ~Peer() {
    if (m_stdin >= 0) ::close(m_stdin);
    if (m_pid > 0) {
      ::kill(m_pid, SIGKILL);
      int status = 0;
      ::waitpid(m_pid, &status, 0);
    }
  }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  std::string output() const { return readText(m_outFile); }
  bool waitForOutput(const std::string& text, int timeoutMs = 10000) const {
    return waitFor([&] { return output().find(text) != std::string::npos; }, timeoutMs);
  }
  // One script line; waits for the peer's "ok" of it.
  bool command(const std::string& line) {
    const std::string text = line + "\n";
    if (m_stdin < 0 || ::write(m_stdin, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return false;
    return waitForOutput("ok " + line);
  }

private:
  std::string m_outFile;
  pid_t m_pid = -1;
  int m_stdin = -1;
};

// Every frame seen on one bus from the moment it is built.
class Recorder {
public:
  explicit Recorder(const std::string& interface) : m_socket(libbase::TCanSocket::open(interface)) {
    if (!m_socket) return;
    m_socket->setReceiveTimeout(50);
    m_thread = std::thread([this] {
      while (m_running.load()) {
        can_frame frame{};
        if (m_socket->read(frame) != libbase::TCanResult::Ok) continue;
        std::lock_guard<std::mutex> guard(m_lock);
        m_frames.push_back(frame);
      }
    });
  }
  ~Recorder() {
    m_running.store(false);
    if (m_thread.joinable()) m_thread.join();
  }
  bool ok() const { return m_socket != nullptr; }
  std::vector<can_frame> frames() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_frames;
  }
  void clear() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_frames.clear();
  }
  // Frames from source to destination (0x100: any destination) whose byte 0 is the command.
  size_t count(uint8_t source, uint8_t command, uint32_t destination = 0x100) {
    size_t n = 0;
    for (const can_frame& f : frames()) {
      if ((f.can_id & 0xFF) != source || f.can_dlc == 0 || f.data[0] != command) continue;
      if (destination != 0x100 && ((f.can_id >> 8) & 0xFF) != destination) continue;
      ++n;
    }
    return n;
  }
  bool waitForCount(uint8_t source, uint8_t command, size_t atLeast, int timeoutMs = 10000) {
    return waitFor([&] { return count(source, command) >= atLeast; }, timeoutMs);
  }

private:
  std::unique_ptr<libbase::TCanSocket> m_socket;
  std::atomic<bool> m_running{true};
  std::mutex m_lock;
  std::vector<can_frame> m_frames;
  std::thread m_thread;
};

}  // namespace boomtest
