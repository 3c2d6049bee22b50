// The built-in icon set's constant table: 420 groups of five size variants, drawn from iconset.txt at build time (UtIconSetData.cpp is generated).
//
// A group holds one icon's variants 0 to 4, smallest first; from one variant to the next neither
// width nor height shrinks. Every variant has pixel bytes of its own in one constant area: 8-bit
// colour indices of the VT's palette, run-length coded ((count 1..255, colour) pairs over all
// rows as one stream) exactly where that is shorter than the raw rows. The groups are in the
// description's order, not in id order; g_utIconGroupOfId maps an id to its group.
#pragma once

#include <cstddef>
#include <cstdint>

#include "protocol/ISO11783/ecu/src/isows/isowsBitmapRecord.h"

namespace UtObjPool {

// One record of the table: the bitmap, then the colour the VT leaves out and whether it does.
struct UtIconVariant {
  TIsoBitmapRecord bitmap;
  uint32_t transparencyColour;
  uint32_t transparent;  // 0 opaque, 1 transparent
};

constexpr size_t kUtIconGroupCount = 420;
constexpr size_t kUtIconVariantCount = 5;
constexpr uint32_t kUtIconHighestId = 424;

extern const UtIconVariant g_utIconTable[kUtIconGroupCount * kUtIconVariantCount];
// The group of each id up to the highest, -1 for an id of no icon.
extern const int16_t g_utIconGroupOfId[kUtIconHighestId + 1];

}  // namespace UtObjPool
