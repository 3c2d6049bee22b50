// Palette values and nearest-colour search in RGB space weighted by the eye's sensitivity.
#include "sim/vt/render/vtPalette.h"

#include <cstddef>

namespace SimVt {

namespace {

constexpr uint32_t kNamed[16] = {0x000000, 0xFFFFFF, 0x009900, 0x009999, 0x990000, 0x990099, 0x999900, 0xCCCCCC,
                                 0x999999, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0x000099};

int channel(uint32_t rgb, int shift) { return static_cast<int>((rgb >> shift) & 0xFF); }

long distance(uint32_t a, uint32_t b) {
  const long dr = channel(a, 16) - channel(b, 16), dg = channel(a, 8) - channel(b, 8), db = channel(a, 0) - channel(b, 0);
  return 3 * dr * dr + 4 * dg * dg + 2 * db * db;
}

uint32_t nearest(uint32_t rgb, int entries) {
  uint32_t best = 0;
  long bestDistance = -1;
  for (int i = 0; i < entries; ++i) {
    const uint32_t c = paletteColour(static_cast<uint8_t>(i));
    const long d = distance(rgb, c);
    if (bestDistance < 0 || d < bestDistance) {
      bestDistance = d;
      best = c;
      if (d == 0) break;
    }
  }
  return best;
}

}  // namespace

uint32_t paletteColour(uint8_t index) {
  if (index < 16) return kNamed[index];
  if (index < 232) {
    const uint32_t n = index - 16u;
    const uint32_t r = n / 36 * 51, g = n / 6 % 6 * 51, b = n % 6 * 51;
    return r << 16 | g << 8 | b;
  }
  const uint32_t grey = 8 + (index - 232u) * 10;
  return grey << 16 | grey << 8 | grey;
}

uint32_t reduceColour(uint32_t rgb, uint8_t graphicType) {
  if (graphicType == 0) {
    const int luminance = (299 * channel(rgb, 16) + 587 * channel(rgb, 8) + 114 * channel(rgb, 0)) / 1000;
    return luminance < 128 ? 0x000000 : 0xFFFFFF;
  }
  return nearest(rgb, graphicType == 1 ? 16 : 256);
}

TVtColours::TVtColours(uint8_t graphicType, std::vector<uint8_t> colourMap)
    : graphicType_(graphicType), map_(std::move(colourMap)), cacheKey_(4096, 0xFFFFFFFF), cacheValue_(4096, 0) {}

uint32_t TVtColours::rgb(uint8_t index) const {
  const uint8_t mapped = index < map_.size() ? map_[index] : index;
  return reduceColour(paletteColour(mapped), graphicType_);
}

uint32_t TVtColours::reduce(uint32_t rgb) {
  rgb &= 0xFFFFFF;
  const size_t slot = (rgb ^ (rgb >> 12) ^ (rgb >> 5)) & 4095;
  if (cacheKey_[slot] == rgb) return cacheValue_[slot];
  const uint32_t value = reduceColour(rgb, graphicType_);
  cacheKey_[slot] = rgb;
  cacheValue_[slot] = value;
  return value;
}

}  // namespace SimVt
