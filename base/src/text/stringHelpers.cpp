// String and sort helpers of the base library.
#include "base/src/text/stringHelpers.h"

#include <cstdarg>
#include <cstdio>

#include "base/src/debuglog/cdebug.h"

std::string stringPrintf(const char* format, ...) {
  std::string result;
  if (format == nullptr) return result;
  size_t needed = 100;
  while (result.size() != needed) {
    result.resize(needed + 1);
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(&result[0], result.size(), format, args);
    va_end(args);
    if (n < 0) {
      result.clear();
      needed = 0;
      CDEBUG_STREAM(LEV_WARNING, "cStdlibHelpers", "Error in format: '" << format << "'");
    } else {
      needed = static_cast<size_t>(n);
      if (result.size() <= needed)
        result.clear();  // did not fit: the next pass makes room for exactly n characters
      else
        result.resize(needed);
    }
  }
  return result;
}

std::vector<std::string> stringSplit(const std::string& text, char delimiter) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t hit = text.find(delimiter, start);
    if (hit == std::string::npos) {
      if (start < text.size() || parts.empty()) parts.push_back(text.substr(start));
      break;
    }
    parts.push_back(text.substr(start, hit - start));
    start = hit + 1;
  }
  return parts;
}

namespace stdlibHelpers {

int replaceAll(std::string& text, const std::string& search, const std::string& replacement) {
  // An empty search text would be found at every position and never end the loop.
  if (search.empty()) return 0;
  int count = 0;
  size_t pos = 0;
  while ((pos = text.find(search, pos)) != std::string::npos) {
    text.replace(pos, search.size(), replacement);
    pos += replacement.size();
    ++count;
  }
  return count;
}

bool startsWith(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool startsWithAny(const std::string& text, std::initializer_list<std::string> prefixes) {
  for (const std::string& prefix : prefixes)
    if (startsWith(text, prefix)) return true;
  return false;
}

std::string trim(const std::string& text, char c) {
  const size_t first = text.find_first_not_of(c);
  if (first == std::string::npos) return std::string();
  const size_t last = text.find_last_not_of(c);
  return text.substr(first, last - first + 1);
}

}  // namespace stdlibHelpers

void genericSortSwap(uint8_t* a, uint8_t* b, uint16_t width) {
  if (a == b) return;
  for (uint16_t i = 0; i < width; ++i) {
    const uint8_t t = a[i];
    a[i] = b[i];
    b[i] = t;
  }
}

void genericSortShort(uint8_t* lo, uint8_t* hi, uint16_t width, GenericSortCompare compare) {
  while (hi > lo) {
    uint8_t* max = lo;
    for (uint8_t* p = lo + width; p <= hi; p += width)
      if (compare(p, max) > 0) max = p;
    genericSortSwap(max, hi, width);
    hi -= width;
  }
}

void genericSort(void* base, uint16_t count, uint16_t width, GenericSortCompare compare) {
  if (count < 2 || width == 0 || base == nullptr || compare == nullptr) return;
  // The larger part of every partition is stacked and the smaller sorted first, so at most
  // log2(65535) ranges wait at once.
  constexpr int16_t kStackSize = 30;
  uint8_t* loStack[kStackSize];
  uint8_t* hiStack[kStackSize];
  int16_t top = 0;
  auto push = [&](uint8_t* from, uint8_t* to) {
    if (top < kStackSize) {
      loStack[top] = from;
      hiStack[top] = to;
      ++top;
    } else {
      genericSortShort(from, to, width, compare);  // cannot happen for a 16-bit count
    }
  };

  uint8_t* lo = static_cast<uint8_t*>(base);
  uint8_t* hi = lo + static_cast<size_t>(count - 1) * width;
  for (;;) {
    const uint16_t size = static_cast<uint16_t>((hi - lo) / width + 1);
    if (size <= 8) {
      genericSortShort(lo, hi, width, compare);
    } else {
      genericSortSwap(lo + static_cast<size_t>(size / 2) * width, lo, width);
      uint8_t* left = lo;
      uint8_t* right = hi + width;
      for (;;) {
        do left += width;
        while (left <= hi && compare(left, lo) <= 0);
        do right -= width;
        while (right > lo && compare(right, lo) >= 0);
        if (right < left) break;
        genericSortSwap(left, right, width);
      }
      genericSortSwap(lo, right, width);

      if ((right - lo) - 1 >= hi - left) {
        if (lo + width < right) push(lo, right - width);
        if (left < hi) {
          lo = left;
          continue;
        }
      } else {
        if (left < hi) push(left, hi);
        if (lo + width < right) {
          hi = right - width;
          continue;
        }
      }
    }
    if (top == 0) return;
    --top;
    lo = loStack[top];
    hi = hiStack[top];
  }
}
