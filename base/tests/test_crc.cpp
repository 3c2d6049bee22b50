// CRC engine: check values of the named parameter sets and feeding in parts.
#include "base/src/checksum/crc.h"

#include <doctest/doctest.h>

#include <cstring>
#include <string>

TEST_SUITE("base") {
TEST_CASE("the named parameter sets give their check values for 123456789") {
  struct Case {
    std::unique_ptr<CRC> (*factory)();
    const char* name;
    uint32_t check;
    uint32_t empty;  // the initial value, reflected as the output is, and XORed
  } cases[] = {
      {createCrc8, "CRC-8", 0x80, 0},
      {createCrc15Can, "CRC-15-CAN", 0x18D0, 0},
      {createCrc16Ccitt, "CRC-16-CCITT", 0x29B1, 0xFFFF},
      {createCrc16, "CRC-16", 0xBB3D, 0},
      {createCrc24, "CRC-24", 0x2F27EE, 0},
      {createCrc32, "CRC-32", 0xCBF43926, 0},
      {createCrc32K, "CRC-32K", 0x2D3DD0AE, 0},
  };
  for (const Case& c : cases) {
    const std::string name = c.name;
    CAPTURE(name);
    std::unique_ptr<CRC> whole = c.factory();
    CHECK(std::strcmp(whole->name(), c.name) == 0);
    CHECK(whole->value() == c.empty);
    whole->updateString("123456789");
    CHECK(whole->value() == c.check);

    std::unique_ptr<CRC> parts = c.factory();
    parts->update(reinterpret_cast<const uint8_t*>("1234"), 4);
    (void)parts->value();
    parts->update(reinterpret_cast<const uint8_t*>("56789"), 5);
    CHECK(parts->value() == c.check);
  }
}

TEST_CASE("updateString stops at the NUL - update with a length does not") {
  const uint8_t bytes[] = {'a', 0, 'b'};
  std::unique_ptr<CRC> text = createCrc32();
  text->updateString("a\0b");
  std::unique_ptr<CRC> one = createCrc32();
  one->update(bytes, 1);
  std::unique_ptr<CRC> three = createCrc32();
  three->update(bytes, 3);
  three->update(bytes, 0);
  three->update(bytes, -4);
  CHECK(text->value() == one->value());
  CHECK(three->value() != one->value());
}

TEST_CASE("top bit - mask and reflection of unusual widths") {
  CRC w32("w32", 32, 1, 0, false, false, 0);
  CHECK(w32.topBit() == 0x80000000u);
  CHECK(w32.mask() == 0xFFFFFFFFu);
  CRC w5("w5", 5, 0x05, 0, false, false, 0);
  CHECK(w5.mask() == 0x1Fu);
  CHECK(w5.reflect(0x01) == 0x10);
  CHECK(w5.reflect(0xFFFFFFE3u) == 0x18);
  CRC w16("w16", 16, 0x8005, 0, true, true, 0);
  CHECK(w16.reflect(0x0001) == 0x8000);
  CHECK(w16.reflect(0x12340001u) == 0x8000);
}
}
