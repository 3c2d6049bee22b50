// An icon as a value: a bitmap with its own copy of the pixel bytes, the colour the VT draws transparent and whether it does.
#pragma once

#include <cstdint>
#include <string>

#include "protocol/ISO11783/UtWidget/src/icons/UtIconTable.h"
#include "protocol/ISO11783/ecu/src/isows/isowsBitmapRecord.h"

namespace UtObjPool {

class UtIcon {
public:
  static constexpr uint32_t kNoTransparencyColour = 0xFFFF;

  // The empty icon: no bitmap, no transparency colour, opaque.
  UtIcon() : UtIcon(nullptr, kNoTransparencyColour, false) {}
  // The bitmap's bytes are copied (null: the empty bitmap).
  UtIcon(const TIsoBitmapRecord* bitmap, uint32_t transparencyColour, bool transparent)
      : m_bitmap(bitmap), m_transparencyColour(transparencyColour), m_transparent(transparent) {}
  // The picture of a Windows BMP file; the empty bitmap when the file cannot be read (the reader
  // says why on standard output).
  UtIcon(const std::string& bitmapFile, uint32_t transparencyColour, bool transparent);
  UtIcon(const UtIcon&) = default;
  UtIcon& operator=(const UtIcon&) = default;
  virtual ~UtIcon() = default;

  // The icon of one record of the icon table (null: the empty icon).
  static UtIcon fromDescriptor(const UtIconVariant* variant);

  // True when the bitmap holds at least one data byte.
  bool isValid() const { return !m_bitmap.data.empty(); }
  uint16_t getWidth() const { return m_bitmap.width; }
  uint16_t getHeight() const { return m_bitmap.height; }
  uint8_t getFormat() const { return m_bitmap.format; }
  bool isRunLengthEncoded() const { return m_bitmap.runLength; }
  uint32_t getDataSize() const { return static_cast<uint32_t>(m_bitmap.data.size()); }
  // The first data byte; null without data.
  const uint8_t* getData() const { return m_bitmap.data.empty() ? nullptr : m_bitmap.data.data(); }
  bool isTransparent() const { return m_transparent; }
  uint32_t getTransparencyColour() const { return m_transparencyColour; }
  const TIsoBitmapData& getBitmap() const { return m_bitmap; }

  // Whether the data holds exactly the pixels of width x height in the format: raw rows of whole
  // bytes, or run-length pairs whose counts (none of them 0) add up to those bytes.
  bool dataMatchesSize() const;

private:
  TIsoBitmapData m_bitmap;
  uint32_t m_transparencyColour;
  bool m_transparent;
};

}  // namespace UtObjPool
