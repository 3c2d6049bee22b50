// Numbers from command lines, profile files and scripts: the whole text one number in range, or nothing.
#pragma once

#include <cerrno>
#include <cstdlib>
#include <string>

namespace SimVt {

inline bool parseNumber(const std::string& text, long long min, long long max, long long& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(text.c_str(), &end, 0);
  if (errno != 0 || end == text.c_str() || *end != '\0' || v < min || v > max) return false;
  out = v;
  return true;
}

}  // namespace SimVt
