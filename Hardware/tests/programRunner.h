// Runs a program of the build as a child process for an end-to-end test: its own environment
// additions, standard output and error in files, a bounded wait, and a kill whatever happens.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/testFolder.h"

extern char** environ;

namespace flashertest {

inline std::string binPath(const std::string& program) { return std::string(NOZZLE_BIN_DIR) + "/" + program; }

class Program {
public:
  // Starts argv[0] (a path) with the arguments; output goes to <folder>/<name>.out and .err.
  // env overrides or adds variables of this process's environment.
  Program(const std::vector<std::string>& argv, const std::string& folder, const std::string& name,
          const std::map<std::string, std::string>& env = {})
      : out_(folder + "/" + name + ".out"), err_(folder + "/" + name + ".err") {
    std::vector<std::string> args = argv;
    std::vector<char*> argp;
    for (std::string& arg : args) argp.push_back(&arg[0]);
    argp.push_back(nullptr);
    std::vector<std::string> vars;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string var = *e;
      const std::string key = var.substr(0, var.find('='));
      if (env.count(key) == 0) vars.push_back(var);
    }
    for (const auto& entry : env) vars.push_back(entry.first + "=" + entry.second);
    std::vector<char*> envp;
    for (std::string& var : vars) envp.push_back(&var[0]);
    envp.push_back(nullptr);
    const int outFd = ::open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int errFd = ::open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::getppid() != parent) ::_exit(127);
      sigset_t none;
      sigemptyset(&none);
      ::sigprocmask(SIG_SETMASK, &none, nullptr);
      const int nullFd = ::open("/dev/null", O_RDONLY);
      ::dup2(nullFd, STDIN_FILENO);
      ::dup2(outFd, STDOUT_FILENO);
      ::dup2(errFd, STDERR_FILENO);
      ::execve(argp[0], argp.data(), envp.data());
      ::_exit(127);
    }
    ::close(outFd);
    ::close(errFd);
  }
  ~Program() { kill(SIGKILL); }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  pid_t pid() const { return pid_; }
  bool running() {
    poll();
    return pid_ > 0 && !ended_;
  }
  // The exit status once the program has ended within timeoutMs; -1 when it still runs, -2 when
  // a signal ended it.
  int wait(int timeoutMs = 10000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!poll() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return ended_ ? status_ : -1;
  }
  void signal(int number) {
    if (pid_ > 0 && !poll()) ::kill(pid_, number);
  }
  void kill(int number) {
    if (pid_ <= 0 || poll()) return;
    ::kill(pid_, number);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    ended_ = true;
  }
  std::string out() const { return readText(out_); }
  std::string err() const { return readText(err_); }

private:
  bool poll() {
    if (pid_ <= 0 || ended_) return true;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
    ended_ = true;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -2;
    return true;
  }

  std::string out_;
  std::string err_;
  pid_t pid_ = -1;
  bool ended_ = false;
  int status_ = -1;
};

// Runs a program to its end (at most timeoutMs) and gives its exit status.
inline int runProgram(const std::vector<std::string>& argv, const std::string& folder, const std::string& name,
                      std::string* out = nullptr, std::string* err = nullptr,
                      const std::map<std::string, std::string>& env = {}, int timeoutMs = 10000) {
  Program program(argv, folder, name, env);
  const int status = program.wait(timeoutMs);
  if (out != nullptr) *out = program.out();
  if (err != nullptr) *err = program.err();
  return status;
}

}  // namespace flashertest
