// A bitwise CRC engine of any width from 1 to 32 bits with the usual parameter model, and seven named sets.
#pragma once

#include <cstdint>
#include <memory>

class CRC {
public:
  CRC(const char* name, uint32_t width, uint32_t polynomial, uint32_t initial, bool reflectIn, bool reflectOut,
      uint32_t xorOut);
  virtual ~CRC() = default;

  void updateBit(bool bit);
  void updateByte(uint8_t byte);
  void updateString(const char* text);  // up to the NUL
  void update(const uint8_t* bytes, int32_t length);
  // The CRC of everything fed so far; feeding may continue afterwards.
  uint32_t value() const;
  // The low width bits in reverse order.
  uint32_t reflect(uint32_t value) const;

  const char* name() const { return name_; }
  uint32_t width() const { return width_; }
  uint32_t topBit() const { return topBit_; }
  uint32_t mask() const { return mask_; }

private:
  const char* name_;
  uint32_t width_;
  uint32_t topBit_;
  uint32_t mask_;
  uint32_t polynomial_;
  [[maybe_unused]] uint32_t initial_;  // the register's start value, kept with the other parameters
  bool reflectIn_;
  bool reflectOut_;
  uint32_t xorOut_;
  uint32_t register_;
};

std::unique_ptr<CRC> createCrc8();
std::unique_ptr<CRC> createCrc15Can();
std::unique_ptr<CRC> createCrc16Ccitt();
std::unique_ptr<CRC> createCrc16();
std::unique_ptr<CRC> createCrc24();
std::unique_ptr<CRC> createCrc32();
std::unique_ptr<CRC> createCrc32K();
