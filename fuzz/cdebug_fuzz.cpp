// Fuzz target: the debug log's configuration files "cdebug.ini" (category rules) and
// "cdebug.cnf" (options and time format), taken over by the running log and then used to decide
// and format messages.
//
// Input: the content of "cdebug.ini", optionally followed by a line "%%" and that of "cdebug.cnf".
//
// The texts go through the same line parser the files go through, without the files: no disk,
// no waiting for the log's threads in the fuzzed path. Messages are formatted, not written, so
// nothing reaches the fatal exit an option can ask for. Categories the texts name stay known to
// the log (it has no way to forget them).
#include <cstdint>
#include <string>
#include <vector>

#include "base/src/debuglog/cdebug.h"
#include "fuzz/fuzzSupport.h"

using fuzzsupport::expect;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::setUp();
  Cdebug::getInstance();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Cdebug& log = Cdebug::getInstance();
  const std::vector<std::string> parts = fuzzsupport::splitParts(data, size, 2);
  log.applyRulesText(parts[0]);
  if (parts.size() > 1) log.applyConfigText(parts[1]);

  // The rule of one category as the log writes it back reads back the same. (Not the whole rule
  // list: it grows with every category a run names, and would slow each run down.)
  const std::string rule = log.ruleToString("cFuzz");
  if (rule != "Unknown Category") {
    log.applyRulesText(rule);
    expect(log.ruleToString("cFuzz") == rule, "a rule written back reads back differently");
  }

  const std::string config = log.configToString();
  const std::string key = "mConfigTimeFormat=";
  const size_t at = config.rfind(key);
  expect(at != std::string::npos, "no time format in the configuration");
  const std::string format = config.substr(at + key.size(), config.size() - at - key.size() - 1);
  for (int32_t level = LEV_DEBUG; level <= LEV_NO; ++level) {
    log.isEnabled("cFuzz", level);
    CDebugMsg msg;
    msg.time = Cdebug::formatTimestamp(format);
    msg.category = "cFuzz";
    msg.level = level;
    msg.line = 42;
    msg.file = "/build/sw/base/src/fuzz/target.cpp";
    msg.function = "fuzz";
    msg.message = "a message";
    log.formatLine(msg);
  }
  return 0;
}
