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
