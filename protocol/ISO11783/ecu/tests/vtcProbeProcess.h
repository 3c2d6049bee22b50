// sim-vtclient as a child process for the end-to-end tests and the benchmarks.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "apps/glenrick/tests/childHome.h"
#include "apps/glenrick/tests/glenrickProcess.h"

namespace vtctest {

// sim-vtclient as a child process: its input a pipe for line commands, its output a file, its
// own HOME and device root (home; a later start with the same home finds what this one kept, the
// pool's digest among it); stopped with "quit" (then SIGTERM, then SIGKILL) and reaped whatever
// happens.
class TProbeProcess {
public:
  TProbeProcess(std::vector<std::string> args, const std::string& output, const std::string& home)
      : m_output(output), m_home(home) {
    args.insert(args.begin(), std::string(NOZZLE_BIN_DIR) + "/sim-vtclient");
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
      m_home.enter();
      ::execve(argv[0], argv.data(), m_home.environment());
      ::_exit(127);
    }
    ::close(fds[0]);
    m_input = fds[1];
  }
  ~TProbeProcess() { stop(); }
  TProbeProcess(const TProbeProcess&) = delete;
  TProbeProcess& operator=(const TProbeProcess&) = delete;

  // Quits through its input; true when it said so and ended by itself.
  bool stop() {
    if (m_pid <= 0) return false;
    bool clean = false;
    if (m_input >= 0) {
      const bool written = ::write(m_input, "quit\n", 5) == 5;
      clean = written && waitOutput("vtclient: stopped\n", 5000);
      ::close(m_input);
      m_input = -1;
    }
    int status = 0;
    for (int i = 0; i < 300 && ::waitpid(m_pid, &status, WNOHANG) == 0; ++i) {
      if (i == 100) ::kill(m_pid, SIGTERM);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (::waitpid(m_pid, &status, WNOHANG) == 0) {
      ::kill(m_pid, SIGKILL);
      ::waitpid(m_pid, &status, 0);
      clean = false;
    }
    m_pid = -1;
    return clean && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  bool command(const std::string& line) {
    const std::string text = line + "\n";
    if (m_input < 0 || ::write(m_input, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return false;
    return waitOutput("vtclient: " + line + "\n", 20000);
  }
  bool waitOutput(const std::string& text, int timeoutMs = 15000) const {
    return TGlenrick::waitText(m_output, text, timeoutMs);
  }
  std::string output() const { return readText(m_output); }
  // Asks for the status until its line holds the text, or no longer holds it when !present (the
  // VT's state arrives with its VT Status, once a second).
  bool waitStatus(const std::string& text, int timeoutMs = 5000, bool present = true) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      if (command("status")) {
        const std::string all = output();
        const size_t at = all.rfind("vtclient: status\n");
        if (at != std::string::npos && (all.find(text, at) != std::string::npos) == present) return true;
      }
      if (std::chrono::steady_clock::now() >= end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  size_t count(const std::string& text) const {
    const std::string all = output();
    size_t n = 0;
    for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++n;
    return n;
  }

  const std::string& home() const { return m_home.path(); }

private:
  std::string m_output;
  TChildHome m_home;
  pid_t m_pid = -1;
  int m_input = -1;
};

}  // namespace vtctest
