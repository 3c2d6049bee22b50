// Debug-log configuration: category rules, options and level switches, and the two files
// "cdebug.ini" and "cdebug.cnf" that are re-read when they change and rewritten in full form.
#include <climits>
#include <cstdlib>
#include <iostream>
#include <vector>

#include "base/src/debuglog/cdebug.h"
#include "platform/linux/base/src/files/filefunc.h"

using namespace filefunc;

namespace {

constexpr int kMaxLineLength = 1024;
// Far more than any program's rules take (a hundred categories make some 25 KiB); a larger file is
// not one the log wrote, and is refused unread.
constexpr uint64_t kMaxFileBytes = 1u << 20;
// The longest category name and the most categories taken from the rules file: the file the log
// writes back from them stays below kMaxFileBytes.
constexpr size_t kMaxCategoryLength = 128;
constexpr size_t kMaxFileCategories = 1024;
// The most option keys the options file may bring, its own fourteen among them.
constexpr size_t kMaxFileOptions = 256;

const char* const kOptionKeys[8] = {"Colorizer",    "Console",   "DataLogger",      "ErrorLogger",
                                    "ExitOnAssert", "PathDepth", "PathDepthSevere", "QueueSize"};
const int32_t kOptionDefaults[8] = {0, 1, 0, 1, 0, 1, 0, 20};
const bool kSwitchDefaults[6] = {false, true, true, false, false, true};
const bool kRuleDefaults[6] = {false, true, true, false, false, true};

// atoi without its undefined overflow: leading blanks, a sign, digits; clamped to 32 bits.
int32_t parseOptionValue(const std::string& text) {
  const long long value = std::strtoll(text.c_str(), nullptr, 10);
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// Reads every line of a file (each at most 1024 characters); false when it cannot be opened. A
// file larger than kMaxFileBytes is not read: its size is given in refusedBytes.
bool readLines(const std::string& path, std::vector<std::string>& lines, uint64_t& refusedBytes) {
  refusedBytes = 0;
  const int16_t handle = fileOpenRead(path);
  if (handle < 0) return false;
  const uint64_t size = fileSizeOfHandle(handle);
  if (size > kMaxFileBytes) {
    refusedBytes = size;
    fileClose(handle);
    return true;
  }
  std::string line;
  uint64_t total = 0;
  while (fileReadLine(handle, line, kMaxLineLength)) {
    total += line.size() + 1;
    if (total > kMaxFileBytes) {  // it grew meanwhile
      refusedBytes = total;
      lines.clear();
      break;
    }
    lines.push_back(line);
  }
  fileClose(handle);
  return true;
}

// A category as the rules file may name it: printable characters without blanks, "." and "=".
bool isCategoryName(const std::string& name) {
  if (name.empty() || name.size() > kMaxCategoryLength || name == "[rules]") return false;
  for (const char c : name)
    if (c <= ' ' || c > '~' || c == '.' || c == '=') return false;
  return true;
}

// An option key as the options file may hold it: printable characters without blanks and "=".
bool isOptionKey(const std::string& key) {
  if (key.empty() || key.size() > kMaxCategoryLength) return false;
  for (const char c : key)
    if (c <= ' ' || c > '~' || c == '=') return false;
  return true;
}

bool isOwnOptionKey(const std::string& key) {
  for (const char* option : kOptionKeys)
    if (key == option) return true;
  for (int32_t level = 0; level <= 5; ++level)
    if (key == cdebugLevelToString(level)) return true;
  return false;
}

// An optional sign and decimal digits, as the log writes an option's value.
bool isDecimalNumber(const std::string& text) {
  const size_t digits = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
  if (text.size() == digits || text.size() > 24) return false;
  for (size_t i = digits; i < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

// The log's own messages about its files.
void logFileWarning(const std::string& text) {
  Cdebug& log = Cdebug::getInstance();
  if (log.isEnabled("cDefault", LEV_WARNING)) log.log(LEV_WARNING, "cDefault", __LINE__, __FILE__, "readRules", text);
}

}  // namespace

// --- CDebugRule ---

bool CDebugRule::isLevelEnabled(int32_t level) const { return level >= 0 && level <= 5 && mFlags[level]; }

bool CDebugRule::check(const std::string& category, int32_t level) {
  if (mName.empty()) mName = category;
  return isLevelEnabled(level);
}

void CDebugRule::setLevel(int32_t level, bool enabled) {
  if (level >= 0 && level <= 5) mFlags[level] = enabled;
}

void CDebugRule::setFromLevelText(const std::string& levelName, const std::string& value) {
  setLevel(cdebugLevelFromString(levelName), value == "true");
}

void CDebugRule::setFromText(const std::string& category, const std::string& levelName, const std::string& value) {
  if (mName.empty()) mName = category;
  setFromLevelText(levelName, value);
}

void CDebugRule::setLevelFlag(const std::string& category, int32_t level, bool enabled) {
  setFromText(category, cdebugLevelToString(level), enabled ? "true" : "false");
}

std::string CDebugRule::getName(const std::string& category) {
  if (mName.empty()) mName = category;
  return mName;
}

std::string CDebugRule::levelLine(int32_t level) const {
  if (level < 0 || level > 5) return std::string();
  return mName + "." + cdebugLevelToString(level) + "=" + (mFlags[level] ? "true" : "false") + "\n";
}

std::string CDebugRule::toString() const {
  std::string text = "\n";
  for (int32_t level = 0; level <= 5; ++level) text += levelLine(level);
  return text;
}

void CDebugRule::setDefault() {
  for (int i = 0; i < 6; ++i) mFlags[i] = kRuleDefaults[i];
}

void CDebugRule::setAllOff() {
  for (bool& flag : mFlags) flag = false;
}

// --- Cdebug configuration ---

void Cdebug::setConfigValue(const std::string& key, int32_t value) { mConfigMap[key] = value; }

void Cdebug::initConfigDefaults() {
  {
    std::unique_lock<std::shared_mutex> guard(mLock);
    for (int i = 0; i < 8; ++i) setConfigValue(kOptionKeys[i], kOptionDefaults[i]);
    for (int32_t level = 0; level <= 5; ++level) setConfigValue(cdebugLevelToString(level), kSwitchDefaults[level]);
    mConfigTimeFormat = "%F %X";
  }
  refreshLevelSwitches();
  refreshOutputOptions();
}

void Cdebug::refreshLevelSwitches() {
  std::shared_lock<std::shared_mutex> guard(mLock);
  for (int32_t level = 0; level <= 5; ++level) {
    const auto entry = mConfigMap.find(cdebugLevelToString(level));
    mLevelSwitch[level].store(entry != mConfigMap.end() && entry->second != 0, std::memory_order_relaxed);
  }
}

void Cdebug::refreshOutputOptions() {
  {
    std::shared_lock<std::shared_mutex> guard(mLock);
    for (int i = 0; i < 8; ++i) {
      const auto entry = mConfigMap.find(kOptionKeys[i]);
      mOutputOptions[i].store(entry != mConfigMap.end() ? entry->second : 0, std::memory_order_relaxed);
    }
  }
  setQueuedFromOptions();
}

void Cdebug::update() { updateFiles(true); }

void Cdebug::updateFiles(bool wait) {
  if (!mEnabled.load()) return;
  std::unique_lock<std::recursive_mutex> files(mFileLock, std::defer_lock);
  if (wait)
    files.lock();
  else if (!files.try_lock())
    return;

  size_t rules = 0;
  {
    std::shared_lock<std::shared_mutex> guard(mLock);
    rules = mRules.size();
  }
  if (mIniState.name.empty() || fileGetInfo(mIniPath) != mIniState || rules != mRuleCount) {
    readRules();
    size_t written = 0;
    writeRulesLocked(&written);
    mIniState = fileGetInfo(mIniPath);
    mRuleCount = written;
  }
  if (mCnfState.name.empty() || fileGetInfo(mCnfPath) != mCnfState) {
    readConfig();
    writeConfigLocked();
  }
}

// The lines of a file's text as readLines gives them: split at a line feed, a carriage return
// before it dropped, each cut to what one read of a line takes.
std::vector<std::string> cdebugTextLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > kMaxLineLength - 1) line.resize(kMaxLineLength - 1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

CDebugRuleLinesResult cdebugApplyRuleLines(CDebugRules& rules, const std::vector<std::string>& lines) {
  CDebugRuleLinesResult result;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    // Empty lines and the section header are the file's frame, not rules.
    if (line.empty() || line == "[rules]") continue;
    // Only category.level=true or category.level=false with one of the six level names is a rule.
    const size_t dot = line.find('.');
    const size_t eq = dot == std::string::npos ? std::string::npos : line.find('=', dot + 1);
    bool known = eq != std::string::npos;
    std::string category, levelName, value;
    if (known) {
      category = line.substr(0, dot);
      levelName = line.substr(dot + 1, eq - dot - 1);
      value = line.substr(eq + 1);
      const int32_t level = cdebugLevelFromString(levelName);
      known = isCategoryName(category) && level >= 0 && level <= 5 && (value == "true" || value == "false");
    }
    auto rule = known ? rules.find(category) : rules.end();
    if (known && rule == rules.end()) {
      known = rules.size() < kMaxFileCategories;
      if (known) rule = rules.emplace(category, CDebugRule()).first;
    }
    if (!known) {
      if (result.refused++ == 0) result.firstRefused = i + 1;
      continue;
    }
    rule->second.setFromText(category, levelName, value);
  }
  return result;
}

CDebugRuleLinesResult cdebugApplyConfigLines(CDebugOptionMap& options, std::string& timeFormat,
                                             const std::vector<std::string>& lines) {
  CDebugRuleLinesResult result;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.empty()) continue;  // the file's last line end
    const size_t eq = line.find('=');
    const std::string key = eq == std::string::npos ? std::string() : line.substr(0, eq);
    const std::string value = eq == std::string::npos ? std::string() : line.substr(eq + 1);
    bool known = isOptionKey(key);
    // The log's own keys take any value (one that is no number counts as 0); any other key is
    // only kept and written back, as the number it holds.
    if (known && key != "mConfigTimeFormat" && !isOwnOptionKey(key))
      known = isDecimalNumber(value) && (options.count(key) != 0 || options.size() < kMaxFileOptions);
    if (!known) {
      if (result.refused++ == 0) result.firstRefused = i + 1;
      continue;
    }
    if (key == "mConfigTimeFormat")
      timeFormat = value;
    else
      options[key] = parseOptionValue(value);
  }
  return result;
}

std::string cdebugRulesText(CDebugRules& rules) {
  std::string text;
  for (auto& rule : rules) {
    rule.second.getName(rule.first);
    text += rule.second.toString();
  }
  return text;
}

std::string cdebugConfigText(const CDebugOptionMap& options, const std::string& timeFormat) {
  std::string text;
  for (const auto& entry : options) text += entry.first + "=" + std::to_string(entry.second) + "\n";
  text += "mConfigTimeFormat=" + timeFormat + "\n";
  return text;
}

bool Cdebug::readRules() {
  std::vector<std::string> lines;
  uint64_t refusedBytes = 0;
  if (!readLines(mIniPath, lines, refusedBytes)) return false;
  if (refusedBytes != 0) {
    logFileWarning("refused " + mIniPath + " (" + std::to_string(refusedBytes) + " bytes, more than the " +
                   std::to_string(kMaxFileBytes) + " a rules file may hold); writing it again with the rules in force");
    return true;
  }
  const CDebugRuleLinesResult result = applyRuleLines(lines);
  if (result.refused != 0)
    logFileWarning("refused " + std::to_string(result.refused) + " lines of " + mIniPath +
                   " that are not rules of the form category.level=true or false (the first is line " +
                   std::to_string(result.firstRefused) + "); writing the file again without them");
  return true;
}

void Cdebug::applyRulesText(const std::string& text) { applyRuleLines(cdebugTextLines(text)); }
void Cdebug::applyConfigText(const std::string& text) { applyConfigLines(cdebugTextLines(text)); }

CDebugRuleLinesResult Cdebug::applyRuleLines(const std::vector<std::string>& lines) {
  std::unique_lock<std::shared_mutex> guard(mLock);
  return cdebugApplyRuleLines(mRules, lines);
}

bool Cdebug::writeRules() {
  std::lock_guard<std::recursive_mutex> files(mFileLock);
  return writeRulesLocked(nullptr);
}

bool Cdebug::writeRulesLocked(size_t* ruleCount) {
  std::string text = "[rules]\n";
  {
    // Rendered and counted under one lock, so a rule inserted meanwhile is counted as unwritten.
    std::unique_lock<std::shared_mutex> guard(mLock);
    text += cdebugRulesText(mRules);
    if (ruleCount != nullptr) *ruleCount = mRules.size();
  }
  return writeFile(mIniPath, text);
}

bool Cdebug::readConfig() {
  std::vector<std::string> lines;
  uint64_t refusedBytes = 0;
  if (!readLines(mCnfPath, lines, refusedBytes)) return false;
  if (refusedBytes != 0) {
    logFileWarning("refused " + mCnfPath + " (" + std::to_string(refusedBytes) + " bytes, more than the " +
                   std::to_string(kMaxFileBytes) + " an options file may hold); writing it again with the options in force");
    return true;
  }
  const CDebugRuleLinesResult result = applyConfigLines(lines);
  if (result.refused != 0)
    logFileWarning("refused " + std::to_string(result.refused) + " lines of " + mCnfPath +
                   " that are not options of the form key=number (the first is line " +
                   std::to_string(result.firstRefused) + "); writing the file again without them");
  return true;
}

CDebugRuleLinesResult Cdebug::applyConfigLines(const std::vector<std::string>& lines) {
  CDebugRuleLinesResult result;
  {
    std::unique_lock<std::shared_mutex> guard(mLock);
    result = cdebugApplyConfigLines(mConfigMap, mConfigTimeFormat, lines);
  }
  refreshLevelSwitches();
  refreshOutputOptions();
  return result;
}

bool Cdebug::writeConfig() {
  std::lock_guard<std::recursive_mutex> files(mFileLock);
  return writeConfigLocked();
}

bool Cdebug::writeConfigLocked() {
  const bool written = writeFile(mCnfPath, configToString());
  mCnfState = fileGetInfo(mCnfPath);
  return written;
}

bool Cdebug::writeFile(const std::string& path, const std::string& text) {
  directoryCreate(mConfigDir);
  return fileWriteAll(path, text, true, kOpenWriteTruncate);
}

std::string Cdebug::rulesToString() {
  std::unique_lock<std::shared_mutex> guard(mLock);
  return cdebugRulesText(mRules);
}

std::string Cdebug::configToString() {
  std::shared_lock<std::shared_mutex> guard(mLock);
  return cdebugConfigText(mConfigMap, mConfigTimeFormat);
}

std::string Cdebug::ruleToString(const std::string& category) {
  std::unique_lock<std::shared_mutex> guard(mLock);
  const auto rule = mRules.find(category);
  if (rule == mRules.end()) return "Unknown Category";
  rule->second.getName(rule->first);
  return rule->second.toString();
}

std::string Cdebug::categoriesToString() {
  std::string text;
  std::shared_lock<std::shared_mutex> guard(mLock);
  for (const auto& rule : mRules) text += rule.first + "\n";
  return text;
}

void Cdebug::resetToDefault() {
  {
    std::unique_lock<std::shared_mutex> guard(mLock);
    for (int32_t level = 0; level <= 5; ++level) mConfigMap[cdebugLevelToString(level)] = 0;
    for (auto& rule : mRules) {
      rule.second.getName(rule.first);
      rule.second.setDefault();
    }
  }
  refreshLevelSwitches();
}

void Cdebug::disableAll() {
  {
    std::unique_lock<std::shared_mutex> guard(mLock);
    for (int32_t level = 0; level <= 5; ++level) mConfigMap[cdebugLevelToString(level)] = 0;
    for (auto& rule : mRules) {
      rule.second.getName(rule.first);
      rule.second.setAllOff();
    }
  }
  refreshLevelSwitches();
}

void Cdebug::setRuleLevel(const std::string& category, int32_t level, bool enabled) {
  if (level < 0 || level > 5) return;
  std::unique_lock<std::shared_mutex> guard(mLock);
  auto rule = mRules.find(category);
  if (rule == mRules.end()) rule = mRules.emplace(category, CDebugRule()).first;
  rule->second.setLevelFlag(category, level, enabled);
}

void Cdebug::setLevelForAll(const std::string& levelName, const std::string& valueText) {
  std::unique_lock<std::shared_mutex> guard(mLock);
  for (auto& rule : mRules) rule.second.setFromText(rule.first, levelName, valueText);
}

void Cdebug::dumpConfig() {
  std::shared_lock<std::shared_mutex> guard(mLock);
  for (const auto& entry : mConfigMap)
    std::cout << "mConfigMap[ " << entry.first << " ] = " << entry.second << std::endl;
  std::cout << "mConfigTimeFormat = " << mConfigTimeFormat << std::endl;
}
