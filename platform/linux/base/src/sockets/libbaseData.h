// Byte buffer with a read cursor and the little- and big-endian helpers every wire protocol uses on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace libbase {

// A growable byte vector plus an unsigned 32-bit read cursor (the index of the next byte to read).
//
// Appending never moves the cursor; the read forms advance it. Every read is clamped to the bytes
// that exist: a value cut short by the end is built from the bytes present and a read wholly past the
// end yields 0, so a short message from a peer can never make a reader run off the buffer.
//
// Position arguments of the get forms: a position of 0 or more reads there and leaves the cursor
// alone; a negative position (-1) reads at the cursor and advances it past what was read. The read
// forms take an offset that, when 0 or more, first replaces the cursor; they always advance it.
//
// The cursor is bookkeeping, not content: it is mutable so that a const buffer can be read
// sequentially, and two buffers compare equal when their bytes are equal, whatever their cursors.
class TData {
public:
  using value_type = uint8_t;
  using iterator = std::vector<uint8_t>::iterator;
  using const_iterator = std::vector<uint8_t>::const_iterator;

  TData() = default;
  explicit TData(uint32_t size, uint8_t fill = 0) : bytes_(size, fill) {}
  TData(const uint8_t* bytes, size_t count);
  explicit TData(const std::string& text) : bytes_(text.begin(), text.end()) {}
  TData(const TData&) = default;
  TData& operator=(const TData&) = default;
  TData(TData&& other) noexcept;
  TData& operator=(TData&& other) noexcept;

  // Vector access. Clearing or resizing does not move the cursor.
  uint32_t size() const { return static_cast<uint32_t>(bytes_.size()); }
  bool empty() const { return bytes_.empty(); }
  void resize(uint32_t size, uint8_t fill = 0) { bytes_.resize(size, fill); }
  void reserve(uint32_t size) { bytes_.reserve(size); }
  void clear() { bytes_.clear(); }
  uint8_t& operator[](size_t index) { return bytes_[index]; }
  const uint8_t& operator[](size_t index) const { return bytes_[index]; }
  uint8_t* data() { return bytes_.data(); }
  const uint8_t* data() const { return bytes_.data(); }
  // Pointer to the byte at `offset`; null when the offset lies at or beyond the end.
  uint8_t* data(uint32_t offset) { return offset < bytes_.size() ? bytes_.data() + offset : nullptr; }
  const uint8_t* data(uint32_t offset) const { return offset < bytes_.size() ? bytes_.data() + offset : nullptr; }
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  iterator begin() { return bytes_.begin(); }
  iterator end() { return bytes_.end(); }
  const_iterator begin() const { return bytes_.begin(); }
  const_iterator end() const { return bytes_.end(); }

  void push_back(uint8_t byte) { bytes_.push_back(byte); }
  void append(const uint8_t* bytes, size_t count);
  void append(const TData& other) { append(other.data(), other.bytes_.size()); }
  void append(const std::string& text);

  // The bytes [first, first + count) as text, clamped to the buffer.
  std::string toString(uint32_t first = 0, uint32_t count = UINT32_MAX) const;

  uint32_t cursor() const { return cursor_; }
  void setCursor(uint32_t cursor) const { cursor_ = cursor; }
  // Bytes between the cursor and the end (0 when the cursor lies beyond the end).
  uint32_t remaining() const { return cursor_ < size() ? size() - cursor_ : 0; }

  bool operator==(const TData& other) const { return bytes_ == other.bytes_; }
  bool operator!=(const TData& other) const { return bytes_ != other.bytes_; }

  // Little-endian appends: `count` bytes (0 = the type's width), least significant first. A count
  // above the width appends trailing zero bytes; a count below it appends only the low bytes.
  void putU8LE(uint8_t value, uint32_t count = 0);
  void putU16LE(uint16_t value, uint32_t count = 0);
  void putU24LE(uint32_t value) { putU32LE(value, 3); }
  void putU32LE(uint32_t value, uint32_t count = 0);

  // Little-endian reads at a position (see the class comment for negative positions).
  uint8_t getU8LE(int32_t pos) const;
  uint16_t getU16LE(int32_t pos) const;
  uint32_t getU24LE(int32_t pos) const;
  uint32_t getU32LE(int32_t pos) const;
  // Workers: read `count` bytes (0 = the width) from `pos` and move `pos` past what was read.
  uint8_t getU8LE(uint32_t& pos, uint32_t count) const;
  uint16_t getU16LE(uint32_t& pos, uint32_t count) const;
  uint32_t getU32LE(uint32_t& pos, uint32_t count) const;
  // Cursor reads; an offset of 0 or more first replaces the cursor.
  uint8_t readU8LE(int32_t offset = -1) const;
  uint16_t readU16LE(int32_t offset = -1) const;
  uint32_t readU24LE(int32_t offset = -1) const;
  uint32_t readU32LE(int32_t offset = -1) const;

  // Counted text: one length byte, then the characters without terminator. At most 255 bytes fit
  // the length byte; a longer text is cut to its first 255 bytes so that length and data agree.
  void putString8(const std::string& text);
  // Reads the length byte n, then min(n, remaining) bytes; never reads beyond the end.
  std::string readString8(int32_t offset = -1) const;
  std::string readBytes(int32_t offset = -1) const { return readString8(offset); }

  // Big-endian appends: `count` bytes (0 = the width), most significant first; byte k from the end
  // carries bits 8k to 8k+7 of the value, bytes beyond the value's width are 0.
  void putU16(uint16_t value, uint32_t count = 0);
  void putU32(uint32_t value, uint32_t count = 0);

  // Big-endian reads at a position (negative: at the cursor, advancing it).
  uint16_t getU16(int32_t pos) const;
  uint32_t getU32(int32_t pos) const;
  // Workers: read `count` bytes (0 = the width) from `pos` and advance `pos` past what was read.
  uint16_t getU16(uint32_t& pos, uint32_t count) const;
  uint32_t getU32(uint32_t& pos, uint32_t count) const;
  uint16_t readU16(int32_t offset = -1) const;
  uint32_t readU32(int32_t offset = -1) const;

private:
  template <typename T>
  void putLE(T value, uint32_t count);
  template <typename T>
  void putBE(T value, uint32_t count);
  template <typename T>
  T getLE(uint32_t& pos, uint32_t count) const;
  template <typename T>
  T getBE(uint32_t& pos, uint32_t count) const;
  template <typename T>
  T getLEAt(int32_t pos, uint32_t width) const;
  template <typename T>
  T getBEAt(int32_t pos, uint32_t width) const;
  template <typename T>
  T readLE(int32_t offset, uint32_t width) const;

  std::vector<uint8_t> bytes_;
  mutable uint32_t cursor_ = 0;
};

}  // namespace libbase

// The name under which the protocol code of the system knows the same buffer.
using TByteBuffer = libbase::TData;
namespace libbase {
using TByteBuffer = TData;
}
