// The ISO 11783 NAME: construction, comparison helpers and its payload and text forms.
#include "protocol/ISO11783/base/src/names/isoName.h"

#include <atomic>
#include <cstdio>

namespace {
std::atomic<uint16_t> g_ownManufacturer{ISO_DEFAULT_OWN_MANUFACTURER_CODE};
}

TIsoName::TIsoName(const uint32_t* words) : m_word{0, 0}, m_spare(0) {
  if (words != nullptr) {
    m_word[0] = words[0];
    m_word[1] = words[1];
  }
}

TIsoName::TIsoName(uint32_t high, uint32_t low) : m_word{low, high}, m_spare(0) {}

TIsoName TIsoName::fromData(const uint8_t* b) {
  const uint32_t low = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                       static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
  const uint32_t high = static_cast<uint32_t>(b[4]) | static_cast<uint32_t>(b[5]) << 8 |
                        static_cast<uint32_t>(b[6]) << 16 | static_cast<uint32_t>(b[7]) << 24;
  return TIsoName(high, low);
}

uint32_t& TIsoName::operator[](int index) {
  if (index == 0 || index == 1) return m_word[index];
  m_spare = 0;
  return m_spare;
}

TIsoName TIsoName::masked(const TIsoName& mask) const {
  TIsoName result(m_word[1] & mask.m_word[1], m_word[0] & mask.m_word[0]);
  result.m_spare = m_spare;
  return result;
}

bool TIsoName::isOwnManufacturer() const { return getManufacturerCode() == isoOwnManufacturerCode(); }

std::array<uint8_t, 8> TIsoName::data() const {
  std::array<uint8_t, 8> bytes{};
  for (int i = 0; i < 4; ++i) {
    bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(m_word[0] >> (8 * i));
    bytes[static_cast<size_t>(i + 4)] = static_cast<uint8_t>(m_word[1] >> (8 * i));
  }
  return bytes;
}

std::string nameToHex(const TIsoName& name) {
  char text[17];
  std::snprintf(text, sizeof text, "%08X%08X", static_cast<unsigned>(name.getWord(1)),
                static_cast<unsigned>(name.getWord(0)));
  return text;
}

void isoSetOwnManufacturerCode(uint16_t code) { g_ownManufacturer = static_cast<uint16_t>(code & 0x7FFu); }
uint16_t isoOwnManufacturerCode() { return g_ownManufacturer; }
