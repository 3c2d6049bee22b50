// Test support: a command runner that records the command lines the board drivers and test
// commands run through the shell, and answers them as the test says, instead of running them.
#pragma once

#include "platform/linux/base/src/util/commandRunner.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace teststation {

class TShellRecorder {
public:
  struct TAnswer {
    int exitStatus = 0;
    std::string output;
  };

  TShellRecorder() {
    libbase::setCommandRunner([this](const std::vector<std::string>& argv, bool capture) {
      std::lock_guard<std::mutex> guard(m_lock);
      // The line the shell would run, or the program and its arguments when no shell is used.
      std::string line;
      if (argv.size() == 3 && argv[0] == "/bin/sh" && argv[1] == "-c") line = argv[2];
      else line = libbase::commandText(argv);
      m_lines.push_back(line);
      libbase::TCommandResult result;
      result.started = true;
      result.exitStatus = 0;
      for (const auto& [prefix, answer] : m_answers) {
        if (line.compare(0, prefix.size(), prefix) == 0) {
          result.exitStatus = answer.exitStatus;
          if (capture) result.output = answer.output;
        }
      }
      return result;
    });
  }
  ~TShellRecorder() { libbase::setCommandRunner(nullptr); }
  TShellRecorder(const TShellRecorder&) = delete;
  TShellRecorder& operator=(const TShellRecorder&) = delete;

  // Lines that begin with the prefix exit with the status and print the output.
  void answer(const std::string& prefix, int exitStatus, const std::string& output = "") {
    std::lock_guard<std::mutex> guard(m_lock);
    m_answers[prefix] = TAnswer{exitStatus, output};
  }
  std::vector<std::string> lines() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_lines;
  }
  void clear() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_lines.clear();
  }

private:
  mutable std::mutex m_lock;
  std::vector<std::string> m_lines;
  std::map<std::string, TAnswer> m_answers;
};

}  // namespace teststation
