// An unbounded bit set whose unstored bits all share one fill value: per-nozzle and per-section masks.
//
// Bit i lives in word i / 32 at bit i % 32. Every changing operation drops trailing words equal
// to the fill word, so equal bits give equal words; a mask with every nozzle on stores nothing.
// The size member is the declared number of meaningful bits (the nozzle count, say): it travels
// with the array and its encodings, but no bit operation looks at it.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

class BitArray {
public:
  enum class Operation { And, Or, Imply, Nor, Nand, Xor, Xnor, NotAnd, AndNot };

  BitArray() = default;
  explicit BitArray(bool fill) : m_fill(fill) {}
  // Bits 8k .. 8k + 7 from byte k, least significant bit first; every bit from 8 * count on reads
  // as fill. The size stays 0: the caller knows how many of the bits mean something.
  BitArray(const uint8_t* bytes, uint32_t count, bool fill);
  static BitArray fromBytes(const uint8_t* bytes, uint32_t count, bool fill) { return BitArray(bytes, count, fill); }

  void set(uint32_t index, bool value);
  void setRange(uint32_t first, uint32_t count, bool value);
  // The low count bits of value (count capped at 32), lowest bit at first.
  void setBits(uint32_t first, uint32_t count, uint32_t value);
  // Bits 0..count-1 of source at first.
  void setBitsFrom(uint32_t first, uint32_t count, const BitArray& source);
  void setAll(bool value);
  void setSize(uint32_t size) { m_size = size; }
  uint32_t size() const { return m_size; }

  bool get(uint32_t index) const;
  // Bits first..first+count-1 at positions 0.. (count capped at 32).
  uint32_t getBits(uint32_t first, uint32_t count) const;
  // count bits from first into bytes of 8 bits each (the last one holds the rest).
  void getBytes(uint32_t count, uint8_t* buffer, uint32_t first) const;
  // Bits first..first+count-1 at 0..count-1 of a new array whose other bits are 0.
  BitArray mid(uint32_t first, uint32_t count) const;

  bool isAll(bool value) const { return m_fill == value && m_words.empty(); }
  uint32_t count(bool value) const;
  uint32_t endOf(bool value) const;
  bool containsAll(const BitArray& other) const;

  bool fillValue() const { return m_fill; }
  const std::vector<uint32_t>& words() const { return m_words; }

  BitArray operator~() const;
  static BitArray combine(const BitArray& a, const BitArray& b, Operation operation);
  BitArray operator&(const BitArray& other) const { return combine(*this, other, Operation::And); }
  BitArray operator|(const BitArray& other) const { return combine(*this, other, Operation::Or); }
  BitArray operator^(const BitArray& other) const { return combine(*this, other, Operation::Xor); }
  BitArray& operator&=(const BitArray& other) { return *this = *this & other; }
  BitArray& operator|=(const BitArray& other) { return *this = *this | other; }
  BitArray& operator^=(const BitArray& other) { return *this = *this ^ other; }

  // Every bit moves n places up; the n lowest bits become 0; the fill value stays.
  void shiftUp(uint32_t n);
  // Every bit moves n places down; the top fills with the fill value.
  void shiftDown(uint32_t n);
  BitArray operator<<(uint32_t n) const;
  BitArray operator>>(uint32_t n) const;

  // -1, 0 or 1: fill false sorts first, then the words from the highest down.
  int compare(const BitArray& other) const;
  bool operator==(const BitArray& other) const { return compare(other) == 0; }
  bool operator!=(const BitArray& other) const { return compare(other) != 0; }
  bool operator<(const BitArray& other) const { return compare(other) < 0; }
  bool operator<=(const BitArray& other) const { return compare(other) <= 0; }
  bool operator>(const BitArray& other) const { return compare(other) > 0; }
  bool operator>=(const BitArray& other) const { return compare(other) >= 0; }

  std::string toHexString() const;
  std::string toBinaryString() const;
  static BitArray fromBinaryString(const std::string& text);
  static BitArray fromHexString(const std::string& text);

  // The compact form: a header (fill, size length, format), the size, then runs or raw words.
  void encode(std::vector<uint8_t>& out) const;
  void decode(const std::vector<uint8_t>& in);
  // The raw form: mode 1 a marker and the size, mode 0 a marker, other modes none; then the words.
  void encodeRaw(std::vector<uint8_t>& out, int mode) const;
  void decodeRaw(const std::vector<uint8_t>& in, uint32_t offset, int mode);

private:
  uint32_t fillWord() const { return m_fill ? 0xFFFFFFFFu : 0u; }
  uint32_t wordAt(std::size_t index) const { return index < m_words.size() ? m_words[index] : fillWord(); }
  void growTo(std::size_t wordCount);
  void normalise();

  bool m_fill = false;
  std::vector<uint32_t> m_words;
  uint32_t m_size = 0;
};

std::ostream& operator<<(std::ostream& stream, const BitArray& bits);
