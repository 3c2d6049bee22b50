// Text building helpers: printf into std::string, number texts, substrings, split and join.
#include "platform/linux/base/src/util/stringFormat.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
// Number texts never exceed what the original fixed buffer of 39 bytes could hold.
constexpr std::size_t kMaxNumberText = 38;
}  // namespace

std::string stringFormatV(const char* format, va_list args) {
  if (format == nullptr) return std::string();
  std::size_t capacity = 128;
  for (;;) {
    std::vector<char> buffer(capacity + 2);
    va_list copy;
    va_copy(copy, args);
    const int needed = std::vsnprintf(buffer.data(), capacity + 1, format, copy);
    va_end(copy);
    if (needed < 0) return std::string();
    if (static_cast<std::size_t>(needed) <= capacity) return std::string(buffer.data(), static_cast<std::size_t>(needed));
    capacity = static_cast<std::size_t>(needed) + 4;
  }
}

std::string stringFormat(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string result = stringFormatV(format, args);
  va_end(args);
  return result;
}

std::string numberToBaseString(int value, int base, bool upperCase) {
  if (base < 2 || base > 36) return std::string();
  if (value == 0) return "0";
  const char* digits = upperCase ? "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ" : "0123456789abcdefghijklmnopqrstuvwxyz";
  // Unsigned magnitude, so that the most negative value has one too.
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  std::string result;
  while (magnitude != 0) {
    result.insert(result.begin(), digits[magnitude % static_cast<uint32_t>(base)]);
    magnitude /= static_cast<uint32_t>(base);
  }
  if (value < 0) result.insert(result.begin(), '-');
  return result;
}

std::string doubleToString(float value, int precision, int width) {
  return doubleToString(static_cast<double>(value), precision, width);
}

std::string doubleToString(double value, int precision, int width) {
  return stringFormat("%*.*f", width, precision, value);
}

std::string doubleToDigits(double value, int maximumLength, int significantDigits, int decimals) {
  const double magnitude = std::fabs(value);
  std::string text;
  double printed = value;
  if (magnitude > 1.0 && std::floor(std::log10(magnitude)) + 1.0 > significantDigits) {
    // More integer digits than significant ones: the integer, rounded half away from zero. A
    // double format keeps values beyond the range of int intact.
    printed = std::round(value);
    text = stringFormat("%.0f", printed);
  } else {
    const int exponentDecimals = significantDigits > 1 ? significantDigits - 1 : 0;
    const std::string rounding = stringFormat("%1.*e", exponentDecimals, value);
    const double rounded = std::strtod(rounding.c_str(), nullptr);
    text = decimals < 0 ? stringFormat("%g", rounded) : stringFormat("%1.*f", decimals, rounded);
  }
  const std::size_t limit = maximumLength < 0 ? 0 : static_cast<std::size_t>(maximumLength);
  if (text.size() > limit && std::fabs(printed) > 1.0) text = stringFormat("%1.0e", value);
  if (text.size() > limit) text.resize(limit);
  if (text.size() > kMaxNumberText) text.resize(kMaxNumberText);
  return text;
}

std::string subString(const std::string& text, unsigned first, int last) {
  const long long length = static_cast<long long>(text.size());
  long long end = last;
  if (end < 0) end = length + end - 1;
  if (static_cast<long long>(first) >= length || end < 0 || end < static_cast<long long>(first)) return std::string();
  if (end >= length) end = length - 1;
  return text.substr(first, static_cast<std::size_t>(end - first + 1));
}

std::vector<std::string> stringSplit(const std::string& text, const std::string& separators) {
  std::vector<std::string> parts;
  if (text.empty()) return parts;
  std::size_t position = 0;
  for (;;) {
    const std::size_t next = text.find_first_of(separators, position);
    if (next == std::string::npos) {
      parts.push_back(text.substr(position));
      return parts;
    }
    parts.push_back(text.substr(position, next - position));
    position = next + 1;
  }
}

std::string stringJoin(const std::vector<std::string>& parts, const std::string& separator) {
  std::string result;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i != 0) result += separator;
    result += parts[i];
  }
  return result;
}

bool stringStartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0 && text.size() >= prefix.size();
}

std::string makeString(const char* text, std::size_t length) {
  if (text == nullptr) return std::string();
  if (length == std::string::npos) return std::string(text);
  return std::string(text, length);
}

std::string stringCopy(const std::string& text) { return text; }
