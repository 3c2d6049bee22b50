// Picture Graphic data as a VT reads it: 1, 4 or 8 bits per pixel, rows on byte boundaries, most significant bits first, optionally run-length coded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/vt/pool/vtObjectPool.h"

namespace SimVt {

struct TPicturePixels {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> index;  // one colour index per pixel, row by row
};

// Bits per pixel of a format (0 monochrome, 1 sixteen colours, 2 256 colours); 0 for another.
unsigned pictureBitsPerPixel(uint8_t format);

// Decodes a Picture Graphic object's data; false (with a reason) when the data does not hold
// the picture its size and format announce. At most maxPixels are decoded.
bool decodePicture(const TPoolObject& picture, TPicturePixels& out, std::string* reason = nullptr,
                   uint64_t maxPixels = 64u * 1024u * 1024u);

}  // namespace SimVt
