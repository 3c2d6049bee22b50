// Test support: what the debug log writes while some work runs.
#pragma once

#include <functional>
#include <string>

#include "base/src/debuglog/cdebug.h"
#include "base/tests/logCapture.h"
#include "tests/support/testFolder.h"

namespace pooltest {

// Enables the category at the level, runs the work and returns the log's output meanwhile; the
// category's level is set back afterwards.
inline std::string logOf(const char* category, int32_t level, const std::function<void()>& work) {
  Cdebug& log = Cdebug::getInstance();
  const bool was = log.isEnabled(category, level);
  log.setRuleLevel(category, level, true);
  log.flush();  // what earlier work logged is written before the capture starts
  TestFolder folder;
  StdoutCapture capture(folder.file("stdout"));
  work();
  const std::string text = capture.finish();
  log.setRuleLevel(category, level, was);
  return text;
}

inline bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace pooltest
