// The UTF-8 byte-order mark that editors put before the first line of a text file they save.
#pragma once

#include <cstddef>
#include <string>

// The mark is no part of the text: a reader takes what follows it.
constexpr char kUtf8ByteOrderMark[] = "\xEF\xBB\xBF";
constexpr std::size_t kUtf8ByteOrderMarkLength = sizeof kUtf8ByteOrderMark - 1;

inline bool startsWithByteOrderMark(const std::string& text) {
  return text.compare(0, kUtf8ByteOrderMarkLength, kUtf8ByteOrderMark) == 0;
}

// The text without a leading mark (the text itself when it has none).
inline std::string withoutByteOrderMark(const std::string& text) {
  return startsWithByteOrderMark(text) ? text.substr(kUtf8ByteOrderMarkLength) : text;
}
