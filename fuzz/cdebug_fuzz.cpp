// Fuzz target: the debug log's configuration files "cdebug.ini" (category rules) and
// "cdebug.cnf" (options and time format), read as the running log reads them, then used to decide
// and format messages.
//
// Input: the content of "cdebug.ini", optionally followed by a line "%%" and that of "cdebug.cnf".
//
// The texts go through the log's own line parsers, without files, into a rule map and an option
// map of this input alone: the log keeps every category and option key it ever reads, so feeding
// them to the log itself would make each input depend on all before it (and slow every later one
// down). The log then gets what decides and formats a message, and only that: the known options
// (set to their defaults first) and the rule of the one category used. Messages are formatted, not
// written, so nothing reaches the fatal exit an option can ask for.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "base/src/debuglog/cdebug.h"
#include "fuzz/fuzzSupport.h"

using fuzzsupport::expect;

namespace {

const char* const kCategory = "cFuzz";
// The option keys the log knows: those it starts with.
std::set<std::string> gKnownOptions;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::setUp();
  Cdebug& log = Cdebug::getInstance();
  log.setEnabled(false);  // no files: the log's own state is set by each input alone
  log.initConfigDefaults();
  for (const std::string& line : cdebugTextLines(log.configToString())) {
    const size_t eq = line.find('=');
    const std::string name = line.substr(0, eq == std::string::npos ? 0 : eq);
    if (!name.empty() && name != "mConfigTimeFormat") gKnownOptions.insert(name);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> parts = fuzzsupport::splitParts(data, size, 2);
  CDebugRules rules;
  cdebugApplyRuleLines(rules, cdebugTextLines(parts[0]));
  CDebugOptionMap options;
  std::string format = "%F %X";
  if (parts.size() > 1) cdebugApplyConfigLines(options, format, cdebugTextLines(parts[1]));

  // The rule of one category as the log writes it back reads back the same. (Not every rule: a
  // line longer than a file's line, which a long category name makes, is read back cut.)
  const auto fuzzRule = rules.find(kCategory);
  if (fuzzRule != rules.end()) {
    CDebugRules one;
    one.emplace(kCategory, fuzzRule->second);
    const std::string text = cdebugRulesText(one);
    CDebugRules again;
    cdebugApplyRuleLines(again, cdebugTextLines(text));
    expect(cdebugRulesText(again) == text, "a rule written back reads back differently");
  }
  const std::string config = cdebugConfigText(options, format);
  const std::string last = "mConfigTimeFormat=" + format + "\n";
  expect(config.size() >= last.size() && config.compare(config.size() - last.size(), last.size(), last) == 0,
         "the time format is not the last line of the configuration");

  Cdebug& log = Cdebug::getInstance();
  log.initConfigDefaults();
  std::string known;
  for (const auto& option : options)
    if (gKnownOptions.count(option.first) != 0) known += option.first + "=" + std::to_string(option.second) + "\n";
  log.applyConfigText(known + "mConfigTimeFormat=" + format);
  const CDebugRule rule = fuzzRule != rules.end() ? fuzzRule->second : CDebugRule();
  for (int32_t level = LEV_DEBUG; level <= LEV_FATAL; ++level)
    log.setRuleLevel(kCategory, level, rule.isLevelEnabled(level));
  // The log holds its own options and nothing of this input's other keys.
  expect(cdebugTextLines(log.configToString()).size() == gKnownOptions.size() + 1, "the log kept an unknown option");

  for (int32_t level = LEV_DEBUG; level <= LEV_NO; ++level) {
    log.isEnabled(kCategory, level);
    CDebugMsg msg;
    msg.time = Cdebug::formatTimestamp(format);
    msg.category = kCategory;
    msg.level = level;
    msg.line = 42;
    msg.file = "/build/sw/base/src/fuzz/target.cpp";
    msg.function = "fuzz";
    msg.message = "a message";
    log.formatLine(msg);
  }
  return 0;
}
