// The glenrick program as a child process of a test: its standard output and error in files of
// a test folder, its own HOME and device root there, signals, the wait for its end, and its
// removal whatever happens.
#pragma once

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "apps/glenrick/tests/childHome.h"
#include "tests/support/testFolder.h"
#include "tests/support/freePort.h"

// A TCP port of loopback that was free when chosen (tests/support/freePort.h), so that
// tests never meet each other or a running system on glenrick's default port.
inline int freeTcpPort() { return testport::freeTcpPort(); }

class TGlenrick {
public:
  // Without a -p of its own the daemon gets a free port (appended, so that options that end the
  // start earlier still see the default). Its HOME is <name>.home in the folder unless home names
  // another (a later start of the same node keeps what the earlier one persisted).
  TGlenrick(const TestFolder& folder, std::vector<std::string> arguments, const std::string& name = "glenrick",
            const std::string& home = "")
      : m_out(folder.file(name + ".out")), m_err(folder.file(name + ".err")),
        m_home(home.empty() ? folder.file(name + ".home") : home) {
    bool hasPort = false;
    for (const std::string& a : arguments) hasPort = hasPort || a.compare(0, 2, "-p") == 0;
    if (!hasPort) {
      m_port = freeTcpPort();
      arguments.push_back("-p");
      arguments.push_back(std::to_string(m_port));
    }
    arguments.insert(arguments.begin(), std::string(NOZZLE_BIN_DIR) + "/glenrick");
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    const pid_t parent = ::getpid();
    m_pid = ::fork();
    if (m_pid == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::getppid() != parent) ::_exit(127);
      sigset_t none;
      sigemptyset(&none);
      ::sigprocmask(SIG_SETMASK, &none, nullptr);
      const int out = ::open(m_out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err = ::open(m_err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out >= 0) ::dup2(out, STDOUT_FILENO);
      if (err >= 0) ::dup2(err, STDERR_FILENO);
      m_home.enter();
      ::execve(argv[0], argv.data(), m_home.environment());
      ::_exit(127);
    }
  }
  ~TGlenrick() {
    if (m_pid > 0 && !m_ended) {
      ::kill(m_pid, SIGKILL);
      ::waitpid(m_pid, &m_status, 0);
    }
    for (pid_t other : m_daemons) ::kill(other, SIGKILL);
  }
  TGlenrick(const TGlenrick&) = delete;
  TGlenrick& operator=(const TGlenrick&) = delete;

  pid_t pid() const { return m_pid; }
  // The server port it was given (0 when the test gave its own -p).
  int port() const { return m_port; }
  void signal(int number) const { ::kill(m_pid, number); }
  // A detached daemon of this start, killed at the end if it is still there.
  void adoptDaemon(pid_t daemon) { m_daemons.push_back(daemon); }

  // Waits for the end; true with the exit code in *code when it exited within timeoutMs.
  bool waitExit(int timeoutMs, int* code) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!m_ended) {
      if (::waitpid(m_pid, &m_status, WNOHANG) == m_pid) {
        m_ended = true;
        break;
      }
      if (std::chrono::steady_clock::now() >= end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!WIFEXITED(m_status)) return false;
    *code = WEXITSTATUS(m_status);
    return true;
  }
  std::string out() const { return readText(m_out); }
  std::string err() const { return readText(m_err); }
  // Its HOME (the device root is root below it).
  const std::string& home() const { return m_home.path(); }
  // Waits until the standard output holds text. The wait ends with the text: its ceiling is for a
  // machine under load.
  // On a time-out the ends of its outputs go to the test's error output, so that a failed case says
  // whether the program ended, refused its options or only was slow.
  bool waitOutput(const std::string& text, int timeoutMs = 20000) const {
    if (waitText(m_out, text, timeoutMs)) return true;
    const auto tail = [](const std::string& all) { return all.substr(all.size() > 600 ? all.size() - 600 : 0); };
    siginfo_t ended{};  // looked at, not reaped: waitExit still sees the end
    ::waitid(P_PID, static_cast<id_t>(m_pid), &ended, WEXITED | WNOHANG | WNOWAIT);
    std::fprintf(stderr,
                 "glenrick (pid %d, port %d) did not write \"%s\" within %d ms; %s\n"
                 "--- its output ends:\n%s\n--- its errors end:\n%s\n",
                 static_cast<int>(m_pid), m_port, text.c_str(), timeoutMs,
                 m_ended || ended.si_pid == m_pid ? "it has ended" : "it is still running", tail(out()).c_str(),
                 tail(err()).c_str());
    return false;
  }

  static bool waitText(const std::string& path, const std::string& text, int timeoutMs = 20000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      if (readText(path).find(text) != std::string::npos) return true;
      if (std::chrono::steady_clock::now() >= end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

private:
  std::string m_out;
  std::string m_err;
  TChildHome m_home;
  int m_port = 0;
  pid_t m_pid = -1;
  int m_status = 0;
  bool m_ended = false;
  std::vector<pid_t> m_daemons;
};

// Any program as a child of the test, its standard output and error in one file, its own HOME
// and device root (<output>.home unless home names another), killed and reaped at the end.
class TChild {
public:
  TChild(std::vector<std::string> arguments, const std::string& output, const std::string& home = "")
      : m_home(home.empty() ? output + ".home" : home) {
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    const pid_t parent = ::getpid();
    m_pid = ::fork();
    if (m_pid == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::getppid() != parent) ::_exit(127);
      const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out >= 0) {
        ::dup2(out, STDOUT_FILENO);
        ::dup2(out, STDERR_FILENO);
      }
      m_home.enter();
      ::execve(argv[0], argv.data(), m_home.environment());
      ::_exit(127);
    }
  }
  ~TChild() {
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 300 && ::waitpid(m_pid, &status, WNOHANG) == 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, &status, 0);
  }
  TChild(const TChild&) = delete;
  TChild& operator=(const TChild&) = delete;
  pid_t pid() const { return m_pid; }

private:
  TChildHome m_home;
  pid_t m_pid = -1;
};

// Waits until the process is gone (it need not be our child).
inline bool processGone(pid_t pid, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (::kill(pid, 0) != 0) return true;
    // A zombie child of init is gone as far as we are concerned.
    const std::string stat = readText("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    if (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z') return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}
