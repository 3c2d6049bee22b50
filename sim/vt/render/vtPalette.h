// The VT's colours: the standard 256-colour palette, a Colour Map's indirection, and the reduction of a colour to what a monochrome, 16-colour or 256-colour VT can show.
#pragma once

#include <cstdint>
#include <vector>

namespace SimVt {

// 0x00RRGGBB of a palette index: 0-15 the named colours, 16-231 the 6x6x6 cube, 232-255
// (proprietary) drawn as greys.
uint32_t paletteColour(uint8_t index);

// The nearest colour a VT of that graphic type shows: 0 black or white by luminance, 1 the
// nearest of indexes 0-15, 2 the nearest palette entry.
uint32_t reduceColour(uint32_t rgb, uint8_t graphicType);

// The palette as a VT of that graphic type draws an index: the index through the colour map
// (when given and long enough), then reduced.
class TVtColours {
public:
  TVtColours(uint8_t graphicType, std::vector<uint8_t> colourMap = {});
  uint32_t rgb(uint8_t index) const;
  uint8_t graphicType() const { return graphicType_; }
  // A drawn pixel reduced to the VT's colours (cached per colour).
  uint32_t reduce(uint32_t rgb);

private:
  uint8_t graphicType_;
  std::vector<uint8_t> map_;
  std::vector<uint32_t> cacheKey_, cacheValue_;
};

}  // namespace SimVt
