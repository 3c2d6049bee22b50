// Test helper: the programs of an end-to-end test as child processes, each with its output in a
// file, stopped (SIGTERM, then SIGKILL) when the test lets go of it.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/testFolder.h"

class Program {
public:
  // Starts <bin dir>/<name> with the arguments and the extra environment; standard output and
  // standard error go into `output`.
  Program(const std::string& name, const std::vector<std::string>& arguments, const std::string& output,
          const std::map<std::string, std::string>& environment = {})
      : m_output(output) {
    const std::string path = std::string(NOZZLE_BIN_DIR) + "/" + name;
    // Everything the child needs is made before the fork: the test process has threads (the
    // service's), and one of them may hold an allocator lock at the fork, which the child then
    // waits for for ever. The child only opens, duplicates and executes.
    std::vector<std::string> variables;
    for (char** at = environ; *at != nullptr; ++at) {
      const std::string variable = *at;
      if (environment.count(variable.substr(0, variable.find('='))) == 0) variables.push_back(variable);
    }
    for (const auto& entry : environment) variables.push_back(entry.first + "=" + entry.second);
    std::vector<char*> envp;
    for (std::string& variable : variables) envp.push_back(&variable[0]);
    envp.push_back(nullptr);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    m_pid = ::fork();
    if (m_pid == 0) {
      const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(fd, 1);
      ::dup2(fd, 2);
      ::close(fd);
      ::execve(path.c_str(), argv.data(), envp.data());
      ::_exit(127);
    }
  }
  ~Program() { stop(); }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // The exit status when it ended within the time, -1 otherwise (it keeps running).
  int wait(int timeoutMs = 20000) {
    if (m_pid <= 0) return m_status;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      int status = 0;
      if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
        m_pid = 0;
        m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return m_status;
      }
      if (std::chrono::steady_clock::now() > end) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  int stop() {
    if (m_pid <= 0) return m_status;
    ::kill(m_pid, SIGTERM);
    if (wait(5000) < 0) {
      ::kill(m_pid, SIGKILL);
      wait(5000);
    }
    return m_status;
  }
  void signal(int number) {
    if (m_pid > 0) ::kill(m_pid, number);
  }
  std::string output() const { return readText(m_output); }
  // Polls the output until it holds the text.
  bool waitForOutput(const std::string& text, int timeoutMs = 10000) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (output().find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }
  // The number after "<label> " in the output, once its line is complete; -1 when it never comes.
  int numberAfter(const std::string& label, int timeoutMs = 10000) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      const std::string text = output();
      const size_t at = text.find(label + " ");
      if (at != std::string::npos && text.find('\n', at) != std::string::npos)
        return std::atoi(text.c_str() + at + label.size() + 1);
      if (std::chrono::steady_clock::now() > end) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

private:
  std::string m_output;
  pid_t m_pid = -1;
  int m_status = -1;
};
