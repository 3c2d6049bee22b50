// Test helper: takes the messages of the process's debug log for the time of one test.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/src/debuglog/cdebug.h"

class VtLogCapture {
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

  // Enables the category at the level for the capture's lifetime.
  VtLogCapture(const char* category, int32_t level) : mCategory(category), mLevel(level) {
    Cdebug::getInstance().setRuleLevel(mCategory, mLevel, true);
    Cdebug::getInstance().setOutput(mOutput);
  }
  ~VtLogCapture() {
    Cdebug::getInstance().flush();
    Cdebug::getInstance().setOutput(nullptr);
    Cdebug::getInstance().setRuleLevel(mCategory, mLevel, false);
  }
  VtLogCapture(const VtLogCapture&) = delete;
  VtLogCapture& operator=(const VtLogCapture&) = delete;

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
