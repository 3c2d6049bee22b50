// Parsing, comparing and printing of software version numbers.
#include "base/src/version/versionNumber.h"

#include <cctype>
#include <vector>

#include "base/src/text/stringHelpers.h"

namespace {

// The value of the leading decimal digits (0 when there are none); false when it exceeds 255,
// which a one-byte field cannot hold.
bool leadingByte(const std::string& text, uint8_t& out) {
  unsigned value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + static_cast<unsigned>(c - '0');
    if (value > 255) return false;
  }
  out = static_cast<uint8_t>(value);
  return true;
}

}  // namespace

TVersion::TVersion(uint8_t major, uint8_t minor, char letter)
    : mDevelopment(0), mMajor(major), mMinor(minor), mLetter(letter) {}

TVersion::TVersion(const std::string& text) {
  const std::vector<std::string> parts = stringSplit(text, '-');
  char separator;
  if (parts.size() == 1)
    separator = '.';
  else if (parts.size() == 3 && parts[1] == "Ver")
    separator = '_';
  else
    return;
  const std::vector<std::string> numbers = stringSplit(parts.back(), separator);
  if (numbers.size() != 2) return;
  uint8_t major = 0;
  uint8_t minor = 0;
  if (!leadingByte(numbers[0], major) || !leadingByte(numbers[1], minor)) return;
  char letter = 0;
  if (!numbers[1].empty() && std::isalpha(static_cast<unsigned char>(numbers[1].back())))
    letter = numbers[1].back();
  mMajor = major;
  mMinor = minor;
  mLetter = letter;
}

void TVersion::setDevelopment() {
  mDevelopment = 1;
  mMajor = 0;
  mMinor = 0;
  mLetter = ' ';
}

bool TVersion::isValid() const { return mMajor != 0 || mMinor != 0 || mLetter != 0; }

uint32_t TVersion::value() const {
  if (!isValid()) return 0;
  const uint32_t letter = mLetter != 0 ? static_cast<uint8_t>(mLetter) : 255u;
  return (static_cast<uint32_t>(mDevelopment) << 24) | (static_cast<uint32_t>(mMajor) << 16) |
         (static_cast<uint32_t>(mMinor) << 8) | letter;
}

std::string TVersion::toString(bool trim) const {
  std::string text = mDevelopment != 0
                         ? std::string("  dev ")
                         : stringPrintf("%2i.%02i%c", mMajor, mMinor, mLetter != 0 ? mLetter : ' ');
  return trim ? stdlibHelpers::trim(text, ' ') : text;
}
