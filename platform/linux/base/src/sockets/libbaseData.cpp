// Byte buffer with a read cursor: appends, clamped little- and big-endian reads, counted texts.
#include "platform/linux/base/src/sockets/libbaseData.h"

#include <algorithm>

namespace libbase {

TData::TData(const uint8_t* bytes, size_t count) {
  if (bytes != nullptr && count > 0) bytes_.assign(bytes, bytes + count);
}

TData::TData(TData&& other) noexcept : bytes_(std::move(other.bytes_)), cursor_(other.cursor_) {
  other.bytes_.clear();
  other.cursor_ = 0;
}

TData& TData::operator=(TData&& other) noexcept {
  if (this != &other) {
    bytes_ = std::move(other.bytes_);
    cursor_ = other.cursor_;
    other.bytes_.clear();
    other.cursor_ = 0;
  }
  return *this;
}

void TData::append(const uint8_t* bytes, size_t count) {
  if (bytes != nullptr && count > 0) bytes_.insert(bytes_.end(), bytes, bytes + count);
}

void TData::append(const std::string& text) { bytes_.insert(bytes_.end(), text.begin(), text.end()); }

std::string TData::toString(uint32_t first, uint32_t count) const {
  const size_t begin = std::min<size_t>(first, bytes_.size());
  const size_t end = std::min<size_t>(static_cast<size_t>(begin) + count, bytes_.size());
  return std::string(bytes_.begin() + static_cast<std::ptrdiff_t>(begin),
                     bytes_.begin() + static_cast<std::ptrdiff_t>(end));
}

template <typename T>
void TData::putLE(T value, uint32_t count) {
  if (count == 0) count = sizeof(T);
  for (uint32_t i = 0; i < count; ++i) {
    bytes_.push_back(static_cast<uint8_t>(value & 0xFFu));
    // Shifting within the type's own width: an 8-bit value is exhausted after one byte.
    value = static_cast<T>(sizeof(T) > 1 ? (value >> 8) : 0);
  }
}

template <typename T>
void TData::putBE(T value, uint32_t count) {
  if (count == 0) count = sizeof(T);
  for (uint32_t k = count; k-- > 0;) {
    bytes_.push_back(k < sizeof(T) ? static_cast<uint8_t>((static_cast<uint32_t>(value) >> (8 * k)) & 0xFFu) : 0);
  }
}

template <typename T>
T TData::getLE(uint32_t& pos, uint32_t count) const {
  if (count == 0) count = sizeof(T);
  const uint64_t size = bytes_.size();
  const uint64_t first = std::min<uint64_t>(pos, size);
  const uint64_t last = std::min<uint64_t>(static_cast<uint64_t>(pos) + count, size);
  pos = static_cast<uint32_t>(last);
  uint32_t value = 0;
  for (uint64_t i = last; i > first; --i) {
    // Folding from the last byte down keeps only the type's low bits, so an 8-bit read of several
    // bytes yields the first of them.
    value = static_cast<T>((sizeof(T) > 1 ? (value << 8) : 0) + bytes_[i - 1]);
  }
  return static_cast<T>(value);
}

template <typename T>
T TData::getBE(uint32_t& pos, uint32_t count) const {
  if (count == 0) count = sizeof(T);
  const uint64_t size = bytes_.size();
  const uint64_t last = std::min<uint64_t>(static_cast<uint64_t>(pos) + count, size);
  uint32_t value = 0;
  while (pos < last) {
    value = static_cast<T>((value << 8) + bytes_[pos]);
    ++pos;
  }
  return static_cast<T>(value);
}

template <typename T>
T TData::getLEAt(int32_t pos, uint32_t width) const {
  if (pos < 0) return getLE<T>(cursor_, width);
  uint32_t p = static_cast<uint32_t>(pos);
  return getLE<T>(p, width);
}

template <typename T>
T TData::getBEAt(int32_t pos, uint32_t width) const {
  if (pos < 0) return getBE<T>(cursor_, width);
  uint32_t p = static_cast<uint32_t>(pos);
  return getBE<T>(p, width);
}

template <typename T>
T TData::readLE(int32_t offset, uint32_t width) const {
  if (offset >= 0) cursor_ = static_cast<uint32_t>(offset);
  return getLE<T>(cursor_, width);
}

void TData::putU8LE(uint8_t value, uint32_t count) { putLE<uint8_t>(value, count); }
void TData::putU16LE(uint16_t value, uint32_t count) { putLE<uint16_t>(value, count); }
void TData::putU32LE(uint32_t value, uint32_t count) { putLE<uint32_t>(value, count); }

uint8_t TData::getU8LE(int32_t pos) const { return getLEAt<uint8_t>(pos, 1); }
uint16_t TData::getU16LE(int32_t pos) const { return getLEAt<uint16_t>(pos, 2); }
uint32_t TData::getU24LE(int32_t pos) const { return getLEAt<uint32_t>(pos, 3); }
uint32_t TData::getU32LE(int32_t pos) const { return getLEAt<uint32_t>(pos, 4); }

uint8_t TData::getU8LE(uint32_t& pos, uint32_t count) const { return getLE<uint8_t>(pos, count); }
uint16_t TData::getU16LE(uint32_t& pos, uint32_t count) const { return getLE<uint16_t>(pos, count); }
uint32_t TData::getU32LE(uint32_t& pos, uint32_t count) const { return getLE<uint32_t>(pos, count); }

uint8_t TData::readU8LE(int32_t offset) const { return readLE<uint8_t>(offset, 1); }
uint16_t TData::readU16LE(int32_t offset) const { return readLE<uint16_t>(offset, 2); }
uint32_t TData::readU24LE(int32_t offset) const { return readLE<uint32_t>(offset, 3); }
uint32_t TData::readU32LE(int32_t offset) const { return readLE<uint32_t>(offset, 4); }

void TData::putString8(const std::string& text) {
  const size_t length = std::min<size_t>(text.size(), 255);
  bytes_.push_back(static_cast<uint8_t>(length));
  bytes_.insert(bytes_.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length));
}

std::string TData::readString8(int32_t offset) const {
  const uint32_t length = readU8LE(offset);
  const uint32_t take = std::min(length, remaining());
  std::string text = toString(cursor_, take);
  cursor_ += take;
  return text;
}

void TData::putU16(uint16_t value, uint32_t count) { putBE<uint16_t>(value, count); }
void TData::putU32(uint32_t value, uint32_t count) { putBE<uint32_t>(value, count); }

uint16_t TData::getU16(int32_t pos) const { return getBEAt<uint16_t>(pos, 2); }
uint32_t TData::getU32(int32_t pos) const { return getBEAt<uint32_t>(pos, 4); }
uint16_t TData::getU16(uint32_t& pos, uint32_t count) const { return getBE<uint16_t>(pos, count); }
uint32_t TData::getU32(uint32_t& pos, uint32_t count) const { return getBE<uint32_t>(pos, count); }

uint16_t TData::readU16(int32_t offset) const {
  if (offset >= 0) cursor_ = static_cast<uint32_t>(offset);
  return getBE<uint16_t>(cursor_, 2);
}

uint32_t TData::readU32(int32_t offset) const {
  if (offset >= 0) cursor_ = static_cast<uint32_t>(offset);
  return getBE<uint32_t>(cursor_, 4);
}

}  // namespace libbase
