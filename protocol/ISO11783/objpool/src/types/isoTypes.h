// Value types shared by every VT object: positions, sizes, scale records, colours and the id conventions.
#pragma once

#include <cmath>
#include <cstdint>

// ISO 11783-6 colour index (0 black, 1 white ... 255); records carry its low byte.
using ISO_COLOUR = uint32_t;

constexpr uint16_t kIsoNoObject = 0xFFFF;  // "no object" in every object-id field
constexpr uint32_t kIsoAnyType = 127;      // object-type argument of look-ups that accepts every type
constexpr uint32_t kIsoWideFontType = 65534;  // the program's font type of UTF-16 texts

// A scaled value truncated toward zero and then cut to its low 16 bits, as the VT's integer
// fields take it. Values beyond the 32-bit range (and NaN) are clamped first, so that the
// conversion itself is always defined.
inline int32_t isoTruncToInt32(float value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483520.0f) return INT32_MAX;
  if (value <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(value);
}
inline int16_t isoTruncToInt16(float value) {
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(isoTruncToInt32(value))));
}
inline uint16_t isoTruncToUint16(float value) {
  return static_cast<uint16_t>(static_cast<uint32_t>(isoTruncToInt32(value)));
}
inline uint8_t isoTruncToUint8(float value) {
  return static_cast<uint8_t>(static_cast<uint32_t>(isoTruncToInt32(value)));
}
// An unsigned 16-bit field scaled by a factor (sizes, widths, heights); a negative product is 0.
inline uint16_t isoScaleSize(uint16_t value, float factor) {
  const float product = static_cast<float>(value) * factor;
  return product > 0.0f ? isoTruncToUint16(product) : 0;
}

// A position in VT pixels; scaling truncates each component toward zero.
struct TIsoPos {
  int16_t x = 0;
  int16_t y = 0;

  TIsoPos() = default;
  explicit TIsoPos(int16_t both) : x(both), y(both) {}
  TIsoPos(int16_t xValue, int16_t yValue) : x(xValue), y(yValue) {}

  TIsoPos operator*(float factor) const {
    return TIsoPos(isoTruncToInt16(static_cast<float>(x) * factor), isoTruncToInt16(static_cast<float>(y) * factor));
  }
  // Component-wise in 16-bit arithmetic.
  TIsoPos operator+(const TIsoPos& other) const {
    return TIsoPos(static_cast<int16_t>(static_cast<uint16_t>(x) + static_cast<uint16_t>(other.x)),
                   static_cast<int16_t>(static_cast<uint16_t>(y) + static_cast<uint16_t>(other.y)));
  }
  TIsoPos operator+(int16_t value) const { return *this + TIsoPos(value); }
  bool operator!=(const TIsoPos& other) const { return x != other.x || y != other.y; }
  bool operator==(const TIsoPos& other) const { return !(*this != other); }
};

struct TIsoSize {
  uint16_t width = 0;
  uint16_t height = 0;

  TIsoSize() = default;
  explicit TIsoSize(uint16_t both) : width(both), height(both) {}
  TIsoSize(uint16_t w, uint16_t h) : width(w), height(h) {}

  bool operator!=(const TIsoSize& other) const { return width != other.width || height != other.height; }
  bool operator==(const TIsoSize& other) const { return !(*this != other); }
};

// A data-mask size and a soft-key designator size: what a pool was designed for, or what a VT shows.
struct TIsoMaskSize {
  TIsoSize dataMask;
  TIsoSize softKey;

  TIsoMaskSize() = default;
  TIsoMaskSize(const TIsoSize& mask, const TIsoSize& key) : dataMask(mask), softKey(key) {}
  virtual ~TIsoMaskSize() = default;
  TIsoMaskSize(const TIsoMaskSize&) = default;
  TIsoMaskSize& operator=(const TIsoMaskSize&) = default;
};

// How the objects of one screen area are fitted to the VT: factor, then offset in VT pixels.
struct TIsoScale {
  float factor = 1.0f;
  int16_t xOffset = 0;
  int16_t yOffset = 0;

  TIsoPos offset() const { return TIsoPos(xOffset, yOffset); }
};
