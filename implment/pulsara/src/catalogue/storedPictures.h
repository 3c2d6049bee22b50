// The terminal program's built-in pictures: ISO 11783-6 8-bit pictures for keys, designators,
// status symbols and the large alarm symbol, drawn once from descriptions in code.
#pragma once

#include <cstdint>
#include <vector>

namespace Pulsara {

constexpr uint32_t kStoredPictureCount = 340;

// One picture: 8 bits per pixel (format 2), colour indexes of the ISO 11783-6 standard palette;
// run-length encoded as that standard defines it for picture graphics (pairs of count 1..255 and
// colour, running on across lines) or raw rows of pixels.
struct TStoredPicture {
  uint16_t width;
  uint16_t height;
  uint8_t format;
  uint8_t runLength;
  uint32_t length;
  const uint8_t* data;
};

// The record at 0..339; null for a larger index.
const TStoredPicture* storedPictureGet(uint32_t index);
// The 99 x 96 warning symbol of the alarm masks.
const TStoredPicture* alarmPictureGet();

// ISO 11783-6 picture run-length code of a pixel stream, and its reverse (false for data that does
// not hold exactly the pixel count).
std::vector<uint8_t> pictureRunLengthEncode(const std::vector<uint8_t>& pixels);
bool pictureRunLengthDecode(const uint8_t* data, uint32_t length, uint32_t pixelCount, std::vector<uint8_t>& pixels);

}  // namespace Pulsara
