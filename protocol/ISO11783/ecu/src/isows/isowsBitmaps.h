// The built-in bitmaps: the icon set, the chart-frame pieces and the 12 x 12 symbols, drawn at build time (bitmapgen/) and held in read-only data.
//
// Each accessor gives the address of entry i (constant records and data),
// or null past the end. Sizes, formats and run-length flags are fixed by the icon selection and
// the frame builders; the pixels are colour indices of the standard palette, drawn on the colour
// the users take as transparent.
#pragma once

#include <cstdint>

#include "protocol/ISO11783/ecu/src/isows/isowsBitmapRecord.h"

constexpr uint32_t kIsowsIconBitmapCount = 87;
constexpr uint32_t kIsowsFrameBitmapCount = 11;
constexpr uint32_t kIsowsSymbolBitmapCount = 18;

const TIsoBitmapRecord* isowsGetIconBitmap(uint32_t index);
const TIsoBitmapRecord* isowsGetFrameBitmap(uint32_t index);
const TIsoBitmapRecord* isowsGetSymbolBitmap(uint32_t index);
