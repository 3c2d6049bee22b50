// A bitwise CRC engine of any width from 1 to 32 bits with the usual parameter model, and seven named sets.
#include "base/src/checksum/crc.h"

CRC::CRC(const char* name, uint32_t width, uint32_t polynomial, uint32_t initial, bool reflectIn, bool reflectOut,
         uint32_t xorOut)
    : name_(name),
      width_(width),
      topBit_(static_cast<uint8_t>(width - 1) >= 32 ? 0u : (1u << static_cast<uint8_t>(width - 1))),
      mask_((topBit_ - 1u) | topBit_),
      polynomial_(polynomial),
      initial_(initial),
      reflectIn_(reflectIn),
      reflectOut_(reflectOut),
      xorOut_(xorOut),
      register_(initial) {}

void CRC::updateBit(bool bit) {
  const bool top = (register_ & topBit_) != 0;
  register_ <<= 1;
  if (bit != top) register_ ^= polynomial_;
}

void CRC::updateByte(uint8_t byte) {
  if (reflectIn_) {
    for (int i = 0; i < 8; ++i) updateBit(((byte >> i) & 1u) != 0);
  } else {
    for (int i = 7; i >= 0; --i) updateBit(((byte >> i) & 1u) != 0);
  }
}

void CRC::updateString(const char* text) {
  if (text == nullptr) return;
  while (*text != '\0') updateByte(static_cast<uint8_t>(*text++));
}

void CRC::update(const uint8_t* bytes, int32_t length) {
  if (bytes == nullptr) return;
  for (int32_t i = 0; i < length; ++i) updateByte(bytes[i]);
}

uint32_t CRC::value() const { return mask_ & ((reflectOut_ ? reflect(register_) : register_) ^ xorOut_); }

uint32_t CRC::reflect(uint32_t v) const {
  v = ((v >> 1) & 0x55555555u) | ((v & 0x55555555u) << 1);
  v = ((v >> 2) & 0x33333333u) | ((v & 0x33333333u) << 2);
  v = ((v >> 4) & 0x0F0F0F0Fu) | ((v & 0x0F0F0F0Fu) << 4);
  v = ((v >> 8) & 0x00FF00FFu) | ((v & 0x00FF00FFu) << 8);
  if (width_ == 16) return v & 0xFFFFu;  // each half is reversed in place already
  v = (v >> 16) | (v << 16);
  if (width_ == 0) return 0;
  if (width_ >= 32) return v;
  return v >> (32 - width_);
}

std::unique_ptr<CRC> createCrc8() { return std::make_unique<CRC>("CRC-8", 8, 0xD5, 0xFF, true, true, 0xFF); }
std::unique_ptr<CRC> createCrc15Can() {
  return std::make_unique<CRC>("CRC-15-CAN", 15, 0x4599, 0x7FFF, true, true, 0x7FFF);
}
std::unique_ptr<CRC> createCrc16Ccitt() {
  return std::make_unique<CRC>("CRC-16-CCITT", 16, 0x1021, 0xFFFF, false, false, 0);
}
std::unique_ptr<CRC> createCrc16() { return std::make_unique<CRC>("CRC-16", 16, 0x8005, 0, true, true, 0); }
std::unique_ptr<CRC> createCrc24() {
  return std::make_unique<CRC>("CRC-24", 24, 0x5D6DCB, 0xFFFFFF, true, true, 0xFFFFFF);
}
std::unique_ptr<CRC> createCrc32() {
  return std::make_unique<CRC>("CRC-32", 32, 0x04C11DB7, 0xFFFFFFFF, true, true, 0xFFFFFFFF);
}
std::unique_ptr<CRC> createCrc32K() {
  return std::make_unique<CRC>("CRC-32K", 32, 0x741B8CD7, 0xFFFFFFFF, true, true, 0xFFFFFFFF);
}
