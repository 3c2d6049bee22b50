// An unbounded bit set whose unstored bits all share one fill value: per-nozzle and per-section masks.
#include "base/src/values/bitArray.h"

#include <cstdio>
#include <ostream>

namespace {
constexpr uint64_t kUniverse = 1ull << 32;  // bit indexes are 32-bit

uint32_t popcount(uint32_t word) { return static_cast<uint32_t>(__builtin_popcount(word)); }

uint32_t applyOperation(uint32_t a, uint32_t b, BitArray::Operation operation) {
  switch (operation) {
    case BitArray::Operation::And: return a & b;
    case BitArray::Operation::Or: return a | b;
    case BitArray::Operation::Imply: return ~a | b;
    case BitArray::Operation::Nor: return ~(a | b);
    case BitArray::Operation::Nand: return ~(a & b);
    case BitArray::Operation::Xor: return a ^ b;
    case BitArray::Operation::Xnor: return ~(a ^ b);
    case BitArray::Operation::NotAnd: return ~a & b;
    case BitArray::Operation::AndNot: return a & ~b;
  }
  return 0;
}
}  // namespace

BitArray::BitArray(const uint8_t* bytes, uint32_t count, bool fill) : m_fill(fill) {
  if (bytes == nullptr || count == 0) return;
  // 4 bytes to a word; a last word that is not filled by bytes takes the fill in its upper bits.
  const std::size_t wordCount = (static_cast<std::size_t>(count) + 3) / 4;
  m_words.assign(wordCount, fillWord());
  for (uint32_t k = 0; k < count; ++k) {
    const uint32_t shift = 8u * (k % 4);
    uint32_t& word = m_words[k / 4];
    word = (word & ~(0xFFu << shift)) | (static_cast<uint32_t>(bytes[k]) << shift);
  }
  normalise();
}

void BitArray::growTo(std::size_t wordCount) {
  if (m_words.size() < wordCount) m_words.resize(wordCount, fillWord());
}

void BitArray::normalise() {
  while (!m_words.empty() && m_words.back() == fillWord()) m_words.pop_back();
}

void BitArray::set(uint32_t index, bool value) {
  const std::size_t word = index / 32;
  if (word >= m_words.size() && value == m_fill) return;  // already so
  growTo(word + 1);
  const uint32_t bit = 1u << (index % 32);
  if (value) m_words[word] |= bit;
  else m_words[word] &= ~bit;
  normalise();
}

void BitArray::setRange(uint32_t first, uint32_t count, bool value) {
  if (count == 0) return;
  const uint64_t end = static_cast<uint64_t>(first) + count;
  if (end >= kUniverse && value != m_fill) {
    // Up to the last index: the fill becomes the value, and the bits below first keep theirs.
    BitArray result(value);
    result.m_size = m_size;
    result.growTo((static_cast<std::size_t>(first) + 31) / 32);
    for (uint32_t i = 0; i < first; ++i) {
      const bool bit = get(i);
      if (bit != value) result.m_words[i / 32] ^= 1u << (i % 32);
    }
    result.normalise();
    *this = result;
    return;
  }
  uint64_t last = end > kUniverse ? kUniverse : end;
  // Bits beyond the stored words hold the fill value already.
  if (value == m_fill && last > static_cast<uint64_t>(m_words.size()) * 32) last = static_cast<uint64_t>(m_words.size()) * 32;
  if (last <= first) return;
  growTo(static_cast<std::size_t>((last - 1) / 32) + 1);
  for (uint64_t i = first; i < last;) {
    const std::size_t word = static_cast<std::size_t>(i / 32);
    const uint32_t low = static_cast<uint32_t>(i % 32);
    const uint64_t wordEnd = (static_cast<uint64_t>(word) + 1) * 32;
    const uint32_t high = static_cast<uint32_t>((last < wordEnd ? last : wordEnd) - static_cast<uint64_t>(word) * 32);
    const uint32_t mask = (high == 32 ? 0xFFFFFFFFu : ((1u << high) - 1u)) & ~((1u << low) - 1u);
    if (value) m_words[word] |= mask;
    else m_words[word] &= ~mask;
    i = static_cast<uint64_t>(word) * 32 + high;
  }
  normalise();
}

void BitArray::setBits(uint32_t first, uint32_t count, uint32_t value) {
  if (count > 32) count = 32;
  for (uint32_t i = 0; i < count && static_cast<uint64_t>(first) + i < kUniverse; ++i)
    set(first + i, ((value >> i) & 1u) != 0);
}

void BitArray::setBitsFrom(uint32_t first, uint32_t count, const BitArray& source) {
  for (uint32_t i = 0; i < count && static_cast<uint64_t>(first) + i < kUniverse; ++i) set(first + i, source.get(i));
}

void BitArray::setAll(bool value) {
  m_fill = value;
  m_words.clear();
}

bool BitArray::get(uint32_t index) const { return ((wordAt(index / 32) >> (index % 32)) & 1u) != 0; }

uint32_t BitArray::getBits(uint32_t first, uint32_t count) const {
  if (count > 32) count = 32;
  uint32_t value = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t index = static_cast<uint64_t>(first) + i;
    const bool bit = index < kUniverse ? get(static_cast<uint32_t>(index)) : m_fill;
    if (bit) value |= 1u << i;
  }
  return value;
}

void BitArray::getBytes(uint32_t count, uint8_t* buffer, uint32_t first) const {
  if (buffer == nullptr) return;
  for (uint32_t k = 0; k * 8u < count; ++k) {
    const uint32_t bits = count - k * 8u < 8u ? count - k * 8u : 8u;
    buffer[k] = static_cast<uint8_t>(getBits(first + k * 8u, bits));
  }
}

BitArray BitArray::mid(uint32_t first, uint32_t count) const {
  BitArray result;
  if (count == 0) return result;
  result.m_words.resize((static_cast<std::size_t>(count) + 31) / 32, 0);
  for (uint32_t done = 0; done < count; done += 32) {
    const uint32_t bits = count - done < 32 ? count - done : 32;
    result.m_words[done / 32] = static_cast<uint64_t>(first) + done < kUniverse ? getBits(first + done, bits) : 0;
  }
  result.normalise();
  return result;
}

uint32_t BitArray::count(bool value) const {
  uint32_t differing = 0;
  for (uint32_t word : m_words) differing += popcount(word ^ fillWord());
  return value != m_fill ? differing : 4294967295u - differing;
}

uint32_t BitArray::endOf(bool value) const {
  if (value == m_fill) return 4294967295u;
  for (std::size_t i = m_words.size(); i-- > 0;) {
    const uint32_t differing = m_words[i] ^ fillWord();
    if (differing != 0) return static_cast<uint32_t>(i * 32 + 32 - static_cast<uint32_t>(__builtin_clz(differing)));
  }
  return 0;
}

bool BitArray::containsAll(const BitArray& other) const { return (*this & other) == other; }

BitArray BitArray::operator~() const {
  BitArray result(*this);
  result.m_fill = !m_fill;
  for (uint32_t& word : result.m_words) word = ~word;
  return result;
}

BitArray BitArray::combine(const BitArray& a, const BitArray& b, Operation operation) {
  BitArray result((applyOperation(a.m_fill ? 1u : 0u, b.m_fill ? 1u : 0u, operation) & 1u) != 0);
  result.m_size = a.m_size;
  const std::size_t count = a.m_words.size() > b.m_words.size() ? a.m_words.size() : b.m_words.size();
  result.m_words.resize(count);
  for (std::size_t i = 0; i < count; ++i) result.m_words[i] = applyOperation(a.wordAt(i), b.wordAt(i), operation);
  result.normalise();
  return result;
}

void BitArray::shiftUp(uint32_t n) {
  if (n == 0 || (m_words.empty() && !m_fill)) return;
  const std::size_t wordShift = n / 32;
  const uint32_t bitShift = n % 32;
  const std::size_t oldCount = m_words.size();
  const std::size_t newCount = oldCount + wordShift + (bitShift != 0 ? 1 : 0);
  std::vector<uint32_t> shifted(newCount, 0);
  auto old = [&](long long index) -> uint32_t {
    if (index < 0) return 0;
    return wordAt(static_cast<std::size_t>(index));
  };
  for (std::size_t i = 0; i < newCount; ++i) {
    const long long source = static_cast<long long>(i) - static_cast<long long>(wordShift);
    uint32_t word = old(source) << bitShift;
    if (bitShift != 0) word |= old(source - 1) >> (32 - bitShift);
    shifted[i] = word;
  }
  m_words.swap(shifted);
  normalise();
}

void BitArray::shiftDown(uint32_t n) {
  if (n == 0) return;
  const std::size_t wordShift = n / 32;
  const uint32_t bitShift = n % 32;
  if (wordShift >= m_words.size()) {
    m_words.clear();
    return;
  }
  const std::size_t newCount = m_words.size() - wordShift;
  std::vector<uint32_t> shifted(newCount);
  for (std::size_t i = 0; i < newCount; ++i) {
    uint32_t word = wordAt(i + wordShift) >> bitShift;
    if (bitShift != 0) word |= wordAt(i + wordShift + 1) << (32 - bitShift);
    shifted[i] = word;
  }
  m_words.swap(shifted);
  normalise();
}

BitArray BitArray::operator<<(uint32_t n) const {
  BitArray result(*this);
  result.shiftUp(n);
  return result;
}

BitArray BitArray::operator>>(uint32_t n) const {
  BitArray result(*this);
  result.shiftDown(n);
  return result;
}

int BitArray::compare(const BitArray& other) const {
  if (this == &other) return 0;
  if (m_fill != other.m_fill) return m_fill ? 1 : -1;
  if (m_words.size() == other.m_words.size()) {
    for (std::size_t i = m_words.size(); i-- > 0;) {
      if (m_words[i] != other.m_words[i]) return m_words[i] < other.m_words[i] ? -1 : 1;
    }
    return 0;
  }
  const bool more = m_words.size() > other.m_words.size();
  if (!m_fill) return more ? 1 : -1;
  return more ? -1 : 1;
}

std::string BitArray::toHexString() const {
  if (!m_fill && m_words.empty()) return "0000 0000";
  std::string text = m_fill ? "F... " : "";
  if (m_fill && m_words.empty()) return text + "FFFF";
  char group[8];
  for (std::size_t i = m_words.size(); i-- > 0;) {
    std::snprintf(group, sizeof group, "%04X ", m_words[i] >> 16);
    text += group;
    std::snprintf(group, sizeof group, "%04X ", m_words[i] & 0xFFFFu);
    text += group;
  }
  text.pop_back();
  return text;
}

std::string BitArray::toBinaryString() const {
  if (!m_fill && m_words.empty()) return "0000";
  std::string text = m_fill ? "1... " : "";
  if (m_fill && m_words.empty()) return text + "1111";
  for (std::size_t i = m_words.size(); i-- > 0;) {
    for (int bit = 31; bit >= 0; --bit) {
      text += ((m_words[i] >> bit) & 1u) != 0 ? '1' : '0';
      if (bit % 4 == 0 && bit != 0) text += ' ';
    }
    if (i != 0) text += ' ';
  }
  return text;
}

BitArray BitArray::fromBinaryString(const std::string& text) {
  BitArray bits;
  uint32_t digits = 0;
  for (char c : text)
    if (c == '0' || c == '1') ++digits;
  uint32_t position = digits;
  for (char c : text) {
    if (c != '0' && c != '1') continue;
    --position;
    if (c == '1') bits.set(position, true);
  }
  return bits;
}

BitArray BitArray::fromHexString(const std::string& text) {
  auto digitValue = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  BitArray bits;
  uint32_t digits = 0;
  for (char c : text)
    if (digitValue(c) >= 0) ++digits;
  uint32_t position = digits * 4;
  for (char c : text) {
    const int value = digitValue(c);
    if (value < 0) continue;
    position -= 4;
    bits.setBits(position, 4, static_cast<uint32_t>(value));
  }
  return bits;
}

void BitArray::encode(std::vector<uint8_t>& out) const {
  const std::size_t start = out.size();
  uint64_t length = static_cast<uint64_t>(m_words.size()) * 32;
  while (length > 0 && get(static_cast<uint32_t>(length - 1)) == m_fill) --length;
  uint32_t sizeBytes = 0;
  for (uint32_t rest = m_size; rest != 0; rest >>= 8) ++sizeBytes;
  out.push_back(static_cast<uint8_t>((m_fill ? 0x80u : 0u) | (sizeBytes << 4) | 1u));
  for (uint32_t i = 0; i < sizeBytes; ++i) out.push_back(static_cast<uint8_t>(m_size >> (8 * i)));
  uint64_t position = 0;
  while (position < length) {
    const bool bit = get(static_cast<uint32_t>(position));
    uint32_t run = 0;
    while (position < length && run < 127 && get(static_cast<uint32_t>(position)) == bit) {
      ++run;
      ++position;
    }
    out.push_back(static_cast<uint8_t>((bit ? 0x80u : 0u) | run));
  }
  if (out.size() - start > sizeBytes + length / 8 + 1) {
    // Runs would be longer than the words themselves.
    out.resize(start + 1 + sizeBytes);
    out[start] = static_cast<uint8_t>(out[start] & 0xF0u);
    encodeRaw(out, 0);
  }
}

void BitArray::decode(const std::vector<uint8_t>& in) {
  if (in.empty()) return;
  const uint32_t sizeBytes = (in[0] >> 4) & 0x07u;
  if (in.size() <= sizeBytes) return;
  m_fill = (in[0] & 0x80u) != 0;
  m_words.clear();
  m_size = 0;
  for (uint32_t i = 0; i < sizeBytes && i < 4; ++i) m_size |= static_cast<uint32_t>(in[1 + i]) << (8 * i);
  const uint32_t format = in[0] & 0x0Fu;
  if (format == 0) {
    decodeRaw(in, sizeBytes + 1, 0);
  } else if (format == 1) {
    uint64_t position = 0;
    for (std::size_t i = 1 + sizeBytes; i < in.size() && position < kUniverse; ++i) {
      const bool bit = (in[i] & 0x80u) != 0;
      const uint32_t run = in[i] & 0x7Fu;
      if (bit != m_fill && run > 0) setRange(static_cast<uint32_t>(position), run, bit);
      position += run;
    }
  }
}

void BitArray::encodeRaw(std::vector<uint8_t>& out, int mode) const {
  if (mode == 1) {
    out.push_back(m_fill ? 0xFD : 0xFC);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(m_size >> (8 * i)));
  } else if (mode == 0) {
    out.push_back(m_fill ? 0xFF : 0x00);
  }
  for (uint32_t word : m_words)
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(word >> (8 * i)));
}

void BitArray::decodeRaw(const std::vector<uint8_t>& in, uint32_t offset, int mode) {
  m_fill = false;
  m_words.clear();
  std::size_t position = offset;
  if (mode == 0 && position < in.size()) {
    const uint8_t marker = in[position++];
    const bool withSize = marker == 0xFC || marker == 0xFD;
    m_fill = marker != 0x00 && marker != 0xFC;
    if (withSize) {
      if (in.size() - position >= 4) {
        m_size = 0;
        for (int i = 0; i < 4; ++i) m_size |= static_cast<uint32_t>(in[position + static_cast<std::size_t>(i)]) << (8 * i);
      }
      position += 4;
    }
  }
  while (position < in.size()) {
    uint32_t word = 0;
    for (int i = 0; i < 4 && position < in.size(); ++i) word |= static_cast<uint32_t>(in[position++]) << (8 * i);
    m_words.push_back(word);
  }
}

std::ostream& operator<<(std::ostream& stream, const BitArray& bits) { return stream << bits.toHexString(); }
