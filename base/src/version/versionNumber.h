// Software version numbers of the form major.minor plus an optional letter (1.40a), or the
// development version: parsed from text, compared by one numeric value, printed back.
#pragma once

#include <cstdint>
#include <string>

class TVersion {
public:
  TVersion(uint8_t major, uint8_t minor, char letter);
  // Accepts "1.40a" or "<name>-Ver-1_40a"; anything else (a number above 255 included) gives
  // the all-zero, invalid version.
  explicit TVersion(const std::string& text);
  TVersion(const TVersion&) = default;
  TVersion& operator=(const TVersion&) = default;
  virtual ~TVersion() = default;

  bool operator==(const TVersion& other) const { return value() == other.value(); }
  bool operator!=(const TVersion& other) const { return value() != other.value(); }
  bool operator<(const TVersion& other) const { return value() < other.value(); }
  bool operator>(const TVersion& other) const { return value() > other.value(); }
  bool operator<=(const TVersion& other) const { return value() <= other.value(); }
  bool operator>=(const TVersion& other) const { return value() >= other.value(); }

  void setDevelopment();
  bool isValid() const;
  // 0 when invalid; otherwise development << 24 | major << 16 | minor << 8 | letter (255 for
  // none), so a version without letter ranks above its lettered ones.
  uint32_t value() const;
  std::string toString(bool trim) const;

  uint8_t development() const { return mDevelopment; }
  uint8_t major() const { return mMajor; }
  uint8_t minor() const { return mMinor; }
  char letter() const { return mLetter; }

private:
  uint8_t mDevelopment = 0;
  uint8_t mMajor = 0;
  uint8_t mMinor = 0;
  char mLetter = 0;
};
