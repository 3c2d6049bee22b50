// Test support: runs a sim tool as a child process, reads the port it prints and stops it again.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

class SimProcess {
public:
  // Starts NOZZLE_BIN_DIR/<program> with the arguments; its standard output comes through a pipe.
  SimProcess(const std::string& program, const std::vector<std::string>& arguments) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return;
    const std::string path = std::string(NOZZLE_BIN_DIR) + "/" + program;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    m_pid = fork();
    if (m_pid == 0) {
      dup2(pipeFds[1], STDOUT_FILENO);
      close(pipeFds[0]);
      close(pipeFds[1]);
      execv(path.c_str(), argv.data());
      _exit(127);
    }
    close(pipeFds[1]);
    m_output = pipeFds[0];
  }
  ~SimProcess() { stop(); }
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  // Reads the output until a line starting with the prefix; the rest of that line, or "" on time-out.
  std::string waitForLine(const std::string& prefix, int timeoutMs = 10000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (m_output >= 0) {
      for (std::size_t at; (at = m_buffer.find('\n')) != std::string::npos;) {
        const std::string line = m_buffer.substr(0, at);
        m_buffer.erase(0, at + 1);
        if (line.compare(0, prefix.size(), prefix) == 0) return line.substr(prefix.size());
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::string();
      pollfd watch{m_output, POLLIN, 0};
      if (poll(&watch, 1, static_cast<int>(left.count())) <= 0) continue;
      char chunk[512];
      const ssize_t n = read(m_output, chunk, sizeof chunk);
      if (n <= 0) return std::string();
      m_buffer.append(chunk, static_cast<std::size_t>(n));
    }
    return std::string();
  }

  // Waits for the process to end by itself; false (and SIGKILL) after the time-out.
  bool waitForExit(int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (m_pid > 0) {
      int status = 0;
      if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
        m_pid = -1;
        return true;
      }
      if (std::chrono::steady_clock::now() > end) break;
      usleep(5000);
    }
    stop();
    return false;
  }

  void stop() {
    if (m_pid > 0) {
      kill(m_pid, SIGTERM);
      int status = 0;
      for (int i = 0; i < 400 && waitpid(m_pid, &status, WNOHANG) == 0; ++i) usleep(5000);
      if (waitpid(m_pid, &status, WNOHANG) == 0) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, &status, 0);
      }
      m_pid = -1;
    }
    if (m_output >= 0) {
      close(m_output);
      m_output = -1;
    }
  }

  bool running() const { return m_pid > 0; }
  // SIGSTOP, SIGCONT, SIGKILL ... to the running process.
  void signal(int number) {
    if (m_pid > 0) kill(m_pid, number);
  }

private:
  pid_t m_pid = -1;
  int m_output = -1;
  std::string m_buffer;
};
