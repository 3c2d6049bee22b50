// The check of a foreign copy of the profiler settings file: its sections, keys and values.
#include "base/src/profiler/profilerConfig.h"

namespace libbase {

namespace {

// A profiler's name as a section: printable characters, no brackets.
constexpr std::size_t kMaxSectionLength = 128;
// "dump data" asks for a dump with any count but 0; nine digits are more than enough.
constexpr std::size_t kMaxCountDigits = 9;

bool isProfilerName(const std::string& name) {
  if (name.empty() || name.size() > kMaxSectionLength) return false;
  for (const char c : name)
    if (c < 0x20 || c > 0x7E || c == '[' || c == ']') return false;
  return true;
}

bool isCount(const std::string& value) {
  if (value.empty() || value.size() > kMaxCountDigits) return false;
  for (const char c : value)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

std::string profilerConfigRefusal(const TForeignEntry& entry) {
  if (!isProfilerName(entry.section)) return "not in the section of a profiler";
  const std::string& value = entry.value;
  if (entry.key == "dump data") {
    if (entry.remove || isCount(value)) return std::string();
    return "the value must be a count";
  }
  if (entry.key == "dump format") {
    if (entry.remove || value == "csv" || value == "ini" || value == "cout" || value == "console") return std::string();
    return "the value must be csv, ini, cout or console";
  }
  if (entry.key == "clear on dump") {
    if (entry.remove || value == "yes" || value == "no") return std::string();
    return "the value must be yes or no";
  }
  return "not a key of the profiler settings";
}

}  // namespace libbase
