// Test support: a program of the build (glenrick, sim-fileserver) as a child process with its
// output in files and its own HOME and device root, stopped with SIGTERM (then SIGKILL) when the
// test ends or the test dies; and a free loopback port for a daemon of a test.
#pragma once

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "apps/glenrick/tests/childHome.h"
#include "tests/support/freePort.h"

namespace fctest {

inline int freeTcpPort() { return testport::freeTcpPort(); }

class ProgramProcess {
public:
  // program: a name in the build's bin folder; output goes to outputFile (standard output and
  // standard error both); HOME is <outputFile>.home unless home names another.
  ProgramProcess(const std::string& program, const std::vector<std::string>& arguments, const std::string& outputFile,
                 const std::string& home = "")
      : m_home(home.empty() ? outputFile + ".home" : home) {
    std::vector<std::string> words{std::string(NOZZLE_BIN_DIR) + "/" + program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(&w[0]);
    argv.push_back(nullptr);
    const pid_t parent = ::getpid();
    m_pid = ::fork();
    if (m_pid == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::getppid() != parent) ::_exit(127);
      sigset_t none;
      sigemptyset(&none);
      ::sigprocmask(SIG_SETMASK, &none, nullptr);
      const int out = ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out >= 0) {
        ::dup2(out, STDOUT_FILENO);
        ::dup2(out, STDERR_FILENO);
      }
      m_home.enter();
      ::execve(argv[0], argv.data(), m_home.environment());
      ::_exit(127);
    }
  }
  ~ProgramProcess() {
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGTERM);
    for (int i = 0; i < 300; ++i) {
      if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, nullptr, 0);
  }
  ProgramProcess(const ProgramProcess&) = delete;
  ProgramProcess& operator=(const ProgramProcess&) = delete;

  void signal(int number) const { ::kill(m_pid, number); }
  bool running() const { return m_pid > 0 && ::kill(m_pid, 0) == 0; }

private:
  TChildHome m_home;
  pid_t m_pid = -1;
};

}  // namespace fctest
