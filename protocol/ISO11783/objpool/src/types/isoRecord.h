// Little-endian readers and writers of packed VT object records; the reader never reads past its end.
//
// A pool is outside input (a stored pool, a language pool): every record is read through a
// TRecordReader bounded by the record's length, so a record that lies about its counts turns
// into a failed read, never into a read beyond the buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

class TRecordReader {
public:
  TRecordReader(const uint8_t* data, size_t size) : mPos(data), mEnd(data != nullptr ? data + size : nullptr) {}

  // False once any read asked for more bytes than were left; every later read gives zeros.
  bool ok() const { return mOk; }
  const uint8_t* position() const { return mPos; }
  size_t remaining() const { return mOk ? static_cast<size_t>(mEnd - mPos) : 0; }

  uint8_t u8() {
    const uint8_t* p = take(1);
    return p != nullptr ? p[0] : 0;
  }
  uint16_t u16() {
    const uint8_t* p = take(2);
    return p != nullptr ? static_cast<uint16_t>(p[0] | (p[1] << 8)) : 0;
  }
  uint32_t u32() {
    const uint8_t* p = take(4);
    return p != nullptr ? static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                              (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24)
                        : 0;
  }
  int16_t i16() { return static_cast<int16_t>(u16()); }
  int32_t i32() { return static_cast<int32_t>(u32()); }
  float f32() {
    const uint32_t bits = u32();
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  // The next n bytes, or null (and the reader failed) when fewer are left.
  const uint8_t* bytes(size_t n) { return take(n); }
  void skip(size_t n) { take(n); }

private:
  const uint8_t* take(size_t n) {
    if (!mOk || mPos == nullptr || static_cast<size_t>(mEnd - mPos) < n) {
      mOk = false;
      return nullptr;
    }
    const uint8_t* p = mPos;
    mPos += n;
    return p;
  }

  const uint8_t* mPos;
  const uint8_t* mEnd;
  bool mOk = true;
};

// Writes into a buffer that the caller sized with the object's packed size.
class TRecordWriter {
public:
  explicit TRecordWriter(uint8_t* out) : mPos(out) {}

  uint8_t* position() const { return mPos; }

  void u8(uint32_t value) { *mPos++ = static_cast<uint8_t>(value); }
  void u16(uint32_t value) {
    u8(value);
    u8(value >> 8);
  }
  void u32(uint32_t value) {
    u16(value);
    u16(value >> 16);
  }
  void f32(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    u32(bits);
  }
  void bytes(const uint8_t* data, size_t n) {
    if (n != 0) std::memcpy(mPos, data, n);
    mPos += n;
  }

private:
  uint8_t* mPos;
};

// Little-endian fields of a raw record for the static record-length functions, which look at the
// count bytes before a record is unpacked: each tells whether the field lies inside the bytes given.
inline bool isoRecordU8(const uint8_t* record, size_t available, size_t offset, size_t& value) {
  if (record == nullptr || offset >= available) return false;
  value = record[offset];
  return true;
}
inline bool isoRecordU16(const uint8_t* record, size_t available, size_t offset, size_t& value) {
  if (record == nullptr || available < 2 || offset > available - 2) return false;
  value = static_cast<size_t>(record[offset] | (record[offset + 1] << 8));
  return true;
}
inline bool isoRecordU32(const uint8_t* record, size_t available, size_t offset, size_t& value) {
  if (record == nullptr || available < 4 || offset > available - 4) return false;
  value = static_cast<size_t>(record[offset]) | (static_cast<size_t>(record[offset + 1]) << 8) |
          (static_cast<size_t>(record[offset + 2]) << 16) | (static_cast<size_t>(record[offset + 3]) << 24);
  return true;
}

// One counted list of a record: a count byte at an offset and the bytes per item.
struct TRecordList {
  size_t countOffset;
  size_t itemSize;
};

// The length of a record made of a fixed part and counted lists whose count bytes lie in the
// fixed part; 0 when the fixed part is not all there.
inline size_t isoRecordLength(const uint8_t* record, size_t available, size_t fixed,
                              std::initializer_list<TRecordList> lists) {
  if (record == nullptr || available < fixed) return 0;
  size_t length = fixed;
  for (const TRecordList& list : lists) length += static_cast<size_t>(record[list.countOffset]) * list.itemSize;
  return length;
}
