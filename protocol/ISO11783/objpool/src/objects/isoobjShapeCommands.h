// Scaling of the size values inside commands aimed at a shape: Change Size, Change End Point, Change Attribute.
#pragma once

#include "protocol/ISO11783/objpool/src/command/poolCommandCodec.h"
#include "protocol/ISO11783/objpool/src/types/isoTypes.h"

// A width scaled by the factor (truncated) plus the offset's x part; a height plus its y part.
inline uint16_t isoobjScaleWidth(uint16_t value, float factor, const TIsoPos& offset) {
  return static_cast<uint16_t>(isoScaleSize(value, factor) + static_cast<uint16_t>(offset.x));
}
inline uint16_t isoobjScaleHeight(uint16_t value, float factor, const TIsoPos& offset) {
  return static_cast<uint16_t>(isoScaleSize(value, factor) + static_cast<uint16_t>(offset.y));
}

// Change Attribute for attribute 2 (width) or 3 (height): the value's two low bytes are scaled.
inline void isoobjScaleSizeAttribute(float factor, const TIsoPos& offset, IsoPoolCodec::TIsoCommand& command) {
  IsoPoolCodec::TIsoChangeAttribute& change = command.changeAttribute;
  if (change.attributeId != 2 && change.attributeId != 3) return;
  const uint16_t value = static_cast<uint16_t>(change.value[0] | (change.value[1] << 8));
  const uint16_t scaled = change.attributeId == 2 ? isoobjScaleWidth(value, factor, offset)
                                                  : isoobjScaleHeight(value, factor, offset);
  change.value[0] = static_cast<uint8_t>(scaled);
  change.value[1] = static_cast<uint8_t>(scaled >> 8);
}

// Change Attribute of a width or height attribute whose value is taken as a whole unsigned 32-bit
// number: scaled (single precision, truncated, clamped to the 32-bit range) plus the offset's x
// (width) or y (height) part. Other attributes are left alone.
inline void isoobjScaleSizeAttribute32(float factor, const TIsoPos& offset, uint8_t widthId, uint8_t heightId,
                                       IsoPoolCodec::TIsoCommand& command) {
  IsoPoolCodec::TIsoChangeAttribute& change = command.changeAttribute;
  if (change.attributeId != widthId && change.attributeId != heightId) return;
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(change.value[i]) << (8 * i);
  const float product = static_cast<float>(value) * factor;
  uint32_t scaled = 0;
  if (product >= 4294967040.0f) scaled = 0xFFFFFFFFu;
  else if (product > 0.0f) scaled = static_cast<uint32_t>(product);
  const int16_t add = change.attributeId == widthId ? offset.x : offset.y;
  scaled += static_cast<uint32_t>(static_cast<int32_t>(add));
  for (int i = 0; i < 4; ++i) change.value[i] = static_cast<uint8_t>(scaled >> (8 * i));
}
