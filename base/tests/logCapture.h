// Helpers for tests of the debug log: standard output captured into a file, the log's messages
// taken for a while, option files applied at once, and child processes that run a body and end
// through exit().
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/src/debuglog/cdebug.h"
#include "tests/support/testChild.h"
#include "tests/support/testFolder.h"

// Sends standard output into a file until finish(); assertions belong after finish(), since
// doctest reports on standard output too.
class StdoutCapture {
public:
  explicit StdoutCapture(const std::string& path) : mPath(path) {
    std::fflush(stdout);
    mSaved = dup(1);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 1);
    close(fd);
  }
  ~StdoutCapture() { finish(); }

  // What has been written so far (the log's pending output flushed first).
  std::string text() {
    Cdebug::getInstance().flush();
    std::fflush(stdout);
    return readText(mPath);
  }
  // Polls until the output holds the text or the time is up.
  bool waitFor(const std::string& needle, int timeoutMs = 10000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (text().find(needle) == std::string::npos) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }
  std::string finish() {
    if (mSaved < 0) return readText(mPath);
    const std::string result = text();
    dup2(mSaved, 1);
    close(mSaved);
    mSaved = -1;
    return result;
  }

private:
  std::string mPath;
  int mSaved = -1;
};

// Takes the messages of the process's debug log for its lifetime, with the category enabled at
// the level whatever the log's configuration says.
class LogCapture {
public:
  struct Output : CDebugOutput {
    void write(const CDebugMsg& msg) override {
      std::lock_guard<std::mutex> guard(lock);
      messages.push_back(msg);
    }
    void flush() override {}
    std::mutex lock;
    std::vector<CDebugMsg> messages;
  };

  LogCapture(const char* category, int32_t level) : mCategory(category), mLevel(level) {
    Cdebug::getInstance().setRuleLevel(mCategory, mLevel, true);
    Cdebug::getInstance().setOutput(mOutput);
  }
  ~LogCapture() {
    Cdebug::getInstance().flush();
    Cdebug::getInstance().setOutput(nullptr);
    Cdebug::getInstance().setRuleLevel(mCategory, mLevel, false);
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // The captured messages of the category, each as "function: text".
  std::vector<std::string> lines() {
    Cdebug::getInstance().flush();
    std::lock_guard<std::mutex> guard(mOutput->lock);
    std::vector<std::string> out;
    for (const CDebugMsg& msg : mOutput->messages)
      if (msg.category == mCategory) out.push_back(msg.function + ": " + msg.message);
    return out;
  }

private:
  std::string mCategory;
  int32_t mLevel;
  std::shared_ptr<Output> mOutput = std::make_shared<Output>();
};

// The process's debug log as a program that has just started has it, for the length of one case:
// reset when the case begins and again when it ends, so that the options, rules, output and files
// that one case (or a child program of its, through the shared files) gave the log reach no other.
struct FreshDebugLog {
  FreshDebugLog() { Cdebug::getInstance().resetForTest(); }
  ~FreshDebugLog() { Cdebug::getInstance().resetForTest(); }
  FreshDebugLog(const FreshDebugLog&) = delete;
  FreshDebugLog& operator=(const FreshDebugLog&) = delete;
};

// Replaces "cdebug.cnf" and has the log take it over at once.
inline void applyOptions(const std::string& text) {
  Cdebug& log = Cdebug::getInstance();
  writeText(log.cnfPath(), text);
  log.update();
}

// Runs this test program again as a child process with its standard output in outputPath: the
// child runs only the named child body (TEST_CHILD_BODY). A fresh program (not a fork of this
// one) has a debug log of its own, whose end-of-process handling the child exercises. Returns
// the raw wait status.
inline int runChildBody(const std::string& body, const std::string& outputPath) {
  return runTestChildStatus(body, outputPath);
}
