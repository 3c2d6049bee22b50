// TIsoName: the 64-bit ISO 11783 NAME of a control function, as two 32-bit words (word 0 = bits
// 0 to 31, word 1 = bits 32 to 63), its fields, its order (the lower NAME wins an address
// contention) and its payload and text forms.
//
//   TIsoName name(0xA0000000u, 0x00200001u);   // high word, low word
//   name.isSelfConfigurable();                 // bit 63
//   name.data();                               // 8 payload bytes: word 0 LE, then word 1 LE
//   nameToHex(name);                           // "A000000000200001"
#pragma once

#include <array>
#include <cstdint>
#include <string>

class TIsoName {
public:
  // From two words, word 0 first; null gives the NAME 0.
  explicit TIsoName(const uint32_t* words = nullptr);
  TIsoName(uint32_t high, uint32_t low);
  TIsoName(const TIsoName& other) : m_word{other.m_word[0], other.m_word[1]}, m_spare(0) {}
  TIsoName& operator=(const TIsoName& other) {
    m_word[0] = other.m_word[0];
    m_word[1] = other.m_word[1];
    return *this;
  }
  // From the 8 bytes of a payload (word 0 little-endian, then word 1 little-endian).
  static TIsoName fromData(const uint8_t* bytes);
  static TIsoName fromU64(uint64_t value) {
    return TIsoName(static_cast<uint32_t>(value >> 32), static_cast<uint32_t>(value));
  }

  // Word 0 or 1; 0 for any other index.
  uint32_t getWord(int index) const { return (index == 0 || index == 1) ? m_word[index] : 0; }
  uint32_t operator[](int index) const { return getWord(index); }
  // Word 0 or 1; any other index gives the spare word, zeroed first, which is no part of the value.
  uint32_t& operator[](int index);

  uint64_t toU64() const { return (static_cast<uint64_t>(m_word[1]) << 32) | m_word[0]; }

  bool operator==(const TIsoName& other) const { return m_word[0] == other.m_word[0] && m_word[1] == other.m_word[1]; }
  bool operator!=(const TIsoName& other) const { return !(*this == other); }
  bool operator<(const TIsoName& other) const { return toU64() < other.toU64(); }
  bool operator>(const TIsoName& other) const { return toU64() > other.toU64(); }

  // Each word ANDed with the mask's word.
  TIsoName masked(const TIsoName& mask) const;

  uint32_t getIdentityNumber() const { return m_word[0] & 0x1FFFFFu; }
  uint16_t getManufacturerCode() const { return static_cast<uint16_t>(m_word[0] >> 21); }
  uint8_t getEcuInstance() const { return static_cast<uint8_t>(m_word[1] & 0x7u); }
  uint8_t getFunctionInstance() const { return static_cast<uint8_t>((m_word[1] >> 3) & 0x1Fu); }
  uint8_t getFunction() const { return static_cast<uint8_t>((m_word[1] >> 8) & 0xFFu); }
  uint8_t getDeviceClass() const { return static_cast<uint8_t>((m_word[1] >> 17) & 0x7Fu); }
  uint8_t getDeviceClassInstance() const { return static_cast<uint8_t>((m_word[1] >> 24) & 0xFu); }
  uint8_t getIndustryGroup() const { return static_cast<uint8_t>((m_word[1] >> 28) & 0x7u); }
  bool isSelfConfigurable() const { return (m_word[1] & 0x80000000u) != 0; }
  // The manufacturer code is the system's own (isoSetOwnManufacturerCode).
  bool isOwnManufacturer() const;

  // The 8 payload bytes.
  std::array<uint8_t, 8> data() const;

private:
  uint32_t m_word[2];
  uint32_t m_spare;
};

// 16 upper-case hexadecimal digits, word 1 first ("%08X%08X").
std::string nameToHex(const TIsoName& name);

// The system's own ISO 11783 manufacturer code (11 bits), a setting of the program; it decides
// TIsoName::isOwnManufacturer and the default laboratory of the compliance certification.
constexpr uint16_t ISO_DEFAULT_OWN_MANUFACTURER_CODE = 0x0F0;
void isoSetOwnManufacturerCode(uint16_t code);
uint16_t isoOwnManufacturerCode();
