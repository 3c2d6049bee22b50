// Bit arrays: fill values and normalisation, whole-array operations, text forms and the byte encodings.
#include "base/src/values/bitArray.h"

#include <doctest/doctest.h>

#include <random>
#include <sstream>

namespace {
using Bytes = std::vector<uint8_t>;

BitArray withRange(uint32_t first, uint32_t count, bool fill = false) {
  BitArray bits(fill);
  bits.setRange(first, count, !fill);
  return bits;
}

// A slow reference: the bit at every index up to a bound.
std::vector<bool> expand(const BitArray& bits, uint32_t bound) {
  std::vector<bool> out(bound);
  for (uint32_t i = 0; i < bound; ++i) out[i] = bits.get(i);
  return out;
}
}  // namespace

TEST_SUITE("base") {
TEST_CASE("single bits grow and shrink the stored words") {
  BitArray bits;
  bits.set(40, true);
  CHECK(bits.words().size() == 2);
  CHECK(bits.get(40));
  CHECK_FALSE(bits.get(39));
  bits.set(40, false);
  CHECK(bits.words().empty());
  CHECK(bits.isAll(false));

  BitArray filled(true);
  filled.set(3, false);
  CHECK(filled.words().size() == 1);
  CHECK(filled.get(1000));
  CHECK_FALSE(filled.get(3));
  CHECK(filled.count(false) == 1);
  CHECK(filled.count(true) == 4294967294u);
  CHECK(BitArray(true).count(true) == 4294967295u);
  CHECK(BitArray(true).mid(0, 10).count(true) == 10);
  CHECK(filled.endOf(false) == 4);
  CHECK(filled.endOf(true) == 4294967295u);
  CHECK(BitArray().endOf(true) == 0);
}

TEST_CASE("construction from bytes keeps byte order and fills beyond them") {
  const uint8_t bytes[] = {0x01, 0x80, 0xFF, 0x00, 0x0F};
  const BitArray zeroFill(bytes, 5, false);
  CHECK(zeroFill.get(0));
  CHECK(zeroFill.get(15));
  CHECK(zeroFill.getBits(16, 8) == 0xFFu);
  CHECK(zeroFill.getBits(32, 8) == 0x0Fu);
  CHECK_FALSE(zeroFill.get(40));
  CHECK(zeroFill.words().size() == 2);
  // With fill 1 every bit from byte 5 on is set, also in the partly filled second word.
  const BitArray oneFill = BitArray::fromBytes(bytes, 5, true);
  CHECK(oneFill.getBits(32, 8) == 0x0Fu);
  CHECK(oneFill.get(40));
  CHECK(oneFill.get(100000));
  CHECK(zeroFill.count(true) == 14);
  CHECK(oneFill.count(false) == 40 - 14);
  // Bytes equal to the fill store nothing.
  const uint8_t ones[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  CHECK(BitArray(ones, 5, true).isAll(true));
  CHECK(BitArray(nullptr, 3, true).isAll(true));
  CHECK(BitArray(ones, 0, false).isAll(false));
}

TEST_CASE("ranges and bit fields read back as written") {
  BitArray bits;
  bits.setRange(30, 5, true);
  CHECK(bits.getBits(28, 8) == 0x7Cu);
  bits.setBits(64, 4, 0xA);
  CHECK(bits.getBits(64, 4) == 0xAu);
  CHECK(bits.getBits(0, 0) == 0u);
  uint8_t bytes[3] = {};
  bits.getBytes(20, bytes, 28);
  CHECK(bytes[0] == 0x7C);
  CHECK(bytes[1] == 0x00);
  BitArray copy;
  copy.setBitsFrom(100, 40, bits >> 28);
  CHECK(copy.getBits(100, 8) == 0x7Cu);
  // Up to the last index: the fill changes instead of storing half a billion words.
  BitArray tail;
  tail.setRange(10, 0xFFFFFFFFu, true);
  CHECK(tail.fillValue());
  CHECK(tail.words().size() == 1);
  CHECK(tail.getBits(8, 4) == 0xCu);
  tail.setRange(0, 0xFFFFFFFFu, true);
  CHECK(tail.getBits(0, 32) == 0xFFFFFFFFu);
  BitArray none;
  none.setRange(5, 0, true);
  CHECK(none.isAll(false));
}

TEST_CASE("operations keep the bits equal to a bit-by-bit reference") {
  std::mt19937 random(7);
  for (int round = 0; round < 40; ++round) {
    BitArray a(random() % 2 == 0);
    BitArray b(random() % 2 == 0);
    for (int i = 0; i < 20; ++i) {
      a.set(random() % 200, random() % 2 == 0);
      b.setRange(random() % 200, random() % 40, random() % 2 == 0);
    }
    const uint32_t shift = random() % 70;
    const std::vector<bool> ea = expand(a, 400);
    const std::vector<bool> eb = expand(b, 400);
    const std::vector<bool> andBits = expand(a & b, 400);
    const std::vector<bool> xorBits = expand(a ^ b, 400);
    const std::vector<bool> nandBits = expand(BitArray::combine(a, b, BitArray::Operation::Nand), 400);
    const std::vector<bool> up = expand(a << shift, 400);
    const std::vector<bool> down = expand(a >> shift, 400);
    const std::vector<bool> notBits = expand(~a, 400);
    for (uint32_t i = 0; i < 400; ++i) {
      CAPTURE(i);
      REQUIRE(andBits[i] == (ea[i] && eb[i]));
      REQUIRE(xorBits[i] == (ea[i] != eb[i]));
      REQUIRE(nandBits[i] == !(ea[i] && eb[i]));
      REQUIRE(notBits[i] == !ea[i]);
      REQUIRE(up[i] == (i < shift ? false : ea[i - shift]));
      if (i + shift < 400) REQUIRE(down[i] == ea[i + shift]);
    }
    // Normalised: the same bits give the same words.
    CHECK((a & b).words() == (b & a).words());
    CHECK(((a ^ b) ^ b) == a);
    CHECK((a | b).containsAll(a));
  }
}

TEST_CASE("whole-array operations on the fill values") {
  CHECK((~BitArray()).fillValue());
  CHECK((~BitArray()).words().empty());
  CHECK((~BitArray()).toHexString() == "F... FFFF");
  CHECK_FALSE(BitArray::combine(BitArray(true), BitArray(true), BitArray::Operation::Nand).fillValue());
  CHECK(BitArray::combine(BitArray(false), BitArray(true), BitArray::Operation::Imply).fillValue());
  CHECK((BitArray(true) >> 5) == BitArray(true));
  BitArray low;
  low.set(3, true);
  CHECK((low >> 40).isAll(false));
  CHECK((BitArray(true) << 3).getBits(0, 4) == 0x8u);
}

TEST_CASE("comparison orders by fill and then by the highest words") {
  BitArray small;
  small.set(1, true);
  BitArray large;
  large.set(40, true);
  CHECK(small < large);
  CHECK(large > small);
  CHECK(BitArray().compare(BitArray(true)) == -1);
  CHECK(large.compare(BitArray(true)) == -1);
  CHECK(small == withRange(1, 1));
  BitArray filledShort(true);
  BitArray filledLong(true);
  filledLong.set(40, false);
  CHECK(filledLong < filledShort);
  CHECK(small.compare(small) == 0);
}

TEST_CASE("text forms") {
  BitArray fifteen;
  fifteen.setBits(0, 4, 0xF);
  CHECK(fifteen.toHexString() == "0000 000F");
  CHECK(BitArray().toHexString() == "0000 0000");
  CHECK(fifteen.toBinaryString() == "0000 0000 0000 0000 0000 0000 0000 1111");
  CHECK(BitArray().toBinaryString() == "0000");
  CHECK(BitArray(true).toBinaryString() == "1... 1111");
  BitArray twoWords;
  twoWords.set(32, true);
  CHECK(twoWords.toHexString() == "0000 0001 0000 0000");
  CHECK((~fifteen).toHexString() == "F... FFFF FFF0");
  CHECK(BitArray::fromBinaryString("1 0 1") == (withRange(0, 1) | withRange(2, 1)));
  CHECK(BitArray::fromHexString("1F") == withRange(0, 5));
  CHECK(BitArray::fromHexString("x1-f") == withRange(0, 5));
  std::ostringstream stream;
  stream << fifteen;
  CHECK(stream.str() == "0000 000F");
}

TEST_CASE("the compact encoding and its decoding") {
  struct Case {
    BitArray bits;
    uint32_t size;
    Bytes encoded;
  } cases[] = {
      {BitArray(), 0, {0x01}},
      {BitArray(), 300, {0x21, 0x2C, 0x01}},
      {withRange(0, 100), 0, {0x01, 0xE4}},
      {withRange(0, 3), 0, {0x00, 0x00, 0x07, 0x00, 0x00, 0x00}},
      {withRange(0, 200), 0, {0x01, 0xFF, 0xC9}},
      {withRange(0, 100, true), 12, {0x91, 0x0C, 0x64}},
      {withRange(5, 3, true), 12, {0x90, 0x0C, 0xFF, 0x1F, 0xFF, 0xFF, 0xFF}},
  };
  for (Case& c : cases) {
    CAPTURE(c.bits.toHexString());
    c.bits.setSize(c.size);
    Bytes out;
    c.bits.encode(out);
    CHECK(out == c.encoded);
    BitArray back(true);
    back.set(3, false);
    back.decode(out);
    CHECK(back == c.bits);
    CHECK(back.size() == c.size);
    CHECK(back.fillValue() == c.bits.fillValue());
  }
}

TEST_CASE("decoding short or odd input stops at what is there") {
  BitArray bits;
  bits.set(7, true);
  bits.decode({});
  CHECK(bits.get(7));
  bits.decode({0x30, 0x01});  // announces three size bytes, has one
  CHECK(bits.get(7));
  bits.decode({0x82, 0x00});  // an unknown format: fill and size only
  CHECK(bits.isAll(true));
  bits.decode({0x01, 0x80, 0x00, 0x85});  // runs of length 0 are skipped
  CHECK(bits == withRange(0, 5));
}

TEST_CASE("the raw form with and without marker and size") {
  BitArray bits(true);
  bits.set(0, false);
  bits.setSize(0x01020304);
  Bytes withSize;
  bits.encodeRaw(withSize, 1);
  CHECK(withSize == Bytes{0xFD, 0x04, 0x03, 0x02, 0x01, 0xFE, 0xFF, 0xFF, 0xFF});
  BitArray back;
  back.decodeRaw(withSize, 0, 0);
  CHECK(back == bits);
  CHECK(back.size() == 0x01020304u);
  Bytes bare;
  bits.encodeRaw(bare, 2);
  CHECK(bare == Bytes{0xFE, 0xFF, 0xFF, 0xFF});
  BitArray partial;
  partial.decodeRaw({0x00, 0x01, 0x02}, 0, 0);
  CHECK_FALSE(partial.fillValue());
  CHECK(partial.words() == std::vector<uint32_t>{0x0201u});
  partial.decodeRaw({0x07}, 0, 2);
  CHECK(partial.words() == std::vector<uint32_t>{0x07u});
  partial.decodeRaw({0xFC, 0x01}, 0, 0);  // a size that is cut short is skipped
  CHECK(partial.words().empty());
}
}
