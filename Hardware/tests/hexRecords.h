// Intel HEX records with correct checksums, built for the tests' firmware files.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace hextest {

inline std::string record(uint8_t type, uint16_t address, const std::vector<uint8_t>& bytes) {
  char text[16];
  std::snprintf(text, sizeof text, ":%02X%04X%02X", static_cast<unsigned>(bytes.size()), address, type);
  std::string line = text;
  unsigned sum = static_cast<unsigned>(bytes.size()) + (address >> 8) + (address & 0xFF) + type;
  for (uint8_t byte : bytes) {
    std::snprintf(text, sizeof text, "%02X", byte);
    line += text;
    sum += byte;
  }
  std::snprintf(text, sizeof text, "%02X", (0x100 - (sum & 0xFF)) & 0xFF);
  return line + text;
}

inline std::string data(uint16_t address, const std::vector<uint8_t>& bytes) { return record(0x00, address, bytes); }
inline std::string linear(uint16_t upper) { return record(0x04, 0, {uint8_t(upper >> 8), uint8_t(upper)}); }
inline std::string segment(uint16_t segment) { return record(0x02, 0, {uint8_t(segment >> 8), uint8_t(segment)}); }
inline const std::string kEnd = ":00000001FF";

// A firmware image of `size` bytes from address 0 in records of 16 bytes, linear address records
// at every 64 KiB, and the end record.
inline std::string image(uint32_t size, uint8_t seed = 0) {
  std::string text;
  for (uint32_t at = 0; at < size; at += 16) {
    if (at % 0x10000 == 0 && at != 0) text += linear(static_cast<uint16_t>(at >> 16)) + "\n";
    std::vector<uint8_t> bytes;
    for (uint32_t i = at; i < at + 16 && i < size; ++i) bytes.push_back(static_cast<uint8_t>(i * 7 + seed));
    text += data(static_cast<uint16_t>(at & 0xFFFF), bytes) + "\n";
  }
  return text + kEnd + "\n";
}

// The bytes image() puts at each address.
inline std::vector<uint8_t> imageBytes(uint32_t size, uint8_t seed = 0) {
  std::vector<uint8_t> bytes(size);
  for (uint32_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + seed);
  return bytes;
}

}  // namespace hextest
