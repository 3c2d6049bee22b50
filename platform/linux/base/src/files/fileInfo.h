// The record of one file as the directory search and the file status give it, and option-flag helpers.
#pragma once

#include <cstdint>
#include <string>

struct TFileInfo {
  static constexpr uint8_t kReadOnly = 0x01;  // the owner may not write
  static constexpr uint8_t kSystem = 0x04;    // a device or a pipe
  static constexpr uint8_t kFolder = 0x10;

  uint8_t attributes = 0;
  uint32_t modificationFraction = 0;  // sub-second part of the modification time, nanoseconds
  uint32_t time = 0;                  // modification time of day, decimal hhmmss, local time
  uint32_t date = 0;                  // modification date, decimal yyyymmdd, local time
  uint32_t size = 0;                  // bytes
  std::string name;                   // last component of the path

  void clear() { *this = TFileInfo(); }
  static bool isFolder(uint8_t attributeByte) { return (attributeByte & kFolder) != 0; }

  bool operator==(const TFileInfo& other) const {
    return attributes == other.attributes && modificationFraction == other.modificationFraction &&
           time == other.time && date == other.date && size == other.size && name == other.name;
  }
  bool operator!=(const TFileInfo& other) const { return !(*this == other); }
};

// Option-flag words (for instance the archive flags of the file helpers) are plain 32-bit words.
inline uint32_t fileFlagsOr(uint32_t a, uint32_t b) { return a | b; }
inline uint32_t fileFlagsAnd(uint32_t a, uint32_t b) { return a & b; }
inline uint32_t fileFlagsAndNot(uint32_t a, uint32_t b) { return a & ~b; }
inline uint32_t fileFlagsClear(uint32_t& word, uint32_t bits) { return word &= ~bits; }
inline bool fileFlagsAllSet(uint32_t a, uint32_t bits) { return (a & bits) == bits; }
