// Picture data: run-length decoding and conversion between pixel depths.
#include "protocol/ISO11783/objpool/src/helpers/pictureData.h"

#include <algorithm>
#include <cstring>

size_t isoobjDecodeRunLength(uint8_t* out, size_t outSize, const uint8_t* in, size_t inLength) {
  if (out == nullptr || in == nullptr) return 0;
  size_t written = 0;
  size_t position = 0;
  // A pair needs both of its bytes: a lone last byte ends the walk (and fails it) unread.
  while (position + 1 < inLength && written < outSize) {
    const uint8_t count = in[position];
    const uint8_t value = in[position + 1];
    position += 2;
    if (written + count <= outSize) {
      std::memset(out + written, value, count);
      written += count;
    }
  }
  return position == inLength ? written : 0;
}

size_t isoobjPictureRowBytes(uint32_t width, uint32_t bits, uint32_t align) {
  if (bits == 0 || bits > 8) return 0;
  const size_t perByte = 8 / bits;
  const size_t alignment = align == 0 ? 1 : align;
  const size_t bytes = (static_cast<size_t>(width) + perByte - 1) / perByte;
  return (bytes + alignment - 1) / alignment * alignment;
}

bool isoobjConvertPicture(uint8_t* out, size_t outSize, uint32_t outBits, uint32_t outAlign, const uint8_t* in,
                          size_t inSize, uint32_t inBits, uint32_t inAlign, uint32_t width, uint32_t height) {
  if (out == nullptr || in == nullptr || outBits == 0 || inBits == 0 || outBits > 8 || inBits > 8) return false;
  const bool same = outBits == inBits;
  const bool oneToEight = inBits == 1 && outBits == 8;
  const bool oneToFour = inBits == 1 && outBits == 4;
  const bool fourToEight = inBits == 4 && outBits == 8;
  if (!same && !oneToEight && !oneToFour && !fourToEight) return false;
  const size_t outRow = isoobjPictureRowBytes(width, outBits, outAlign);
  const size_t inRow = isoobjPictureRowBytes(width, inBits, inAlign);
  if (height != 0 && (outRow * height > outSize || inRow * height > inSize)) return false;
  const size_t inPixelBytes = (static_cast<size_t>(width) * inBits + 7) / 8;

  for (uint32_t y = 0; y < height; ++y) {
    uint8_t* o = out + y * outRow;
    const uint8_t* i = in + y * inRow;
    if (same) {
      std::memcpy(o, i, std::min(inRow, outRow));
      continue;
    }
    size_t w = 0;
    for (size_t byte = 0; byte < inPixelBytes; ++byte) {
      const uint8_t b = i[byte];
      const bool last = byte + 1 == inPixelBytes;
      if (oneToEight) {
        const uint32_t bitsHere = last && width % 8 != 0 ? width % 8 : 8;
        for (uint32_t bit = 0; bit < bitsHere; ++bit) o[w++] = (b >> (7 - bit)) & 1u;
      } else if (oneToFour) {
        // An odd width ends with a byte whose low nibble holds the next, unused input bit.
        const uint32_t pairs = last && width % 8 != 0 ? (width % 8 + 1) / 2 : 4;
        for (uint32_t pair = 0; pair < pairs; ++pair) {
          const uint32_t high = (b >> (7 - 2 * pair)) & 1u;
          const uint32_t low = (b >> (6 - 2 * pair)) & 1u;
          o[w++] = static_cast<uint8_t>((high << 4) | low);
        }
      } else {
        o[w++] = static_cast<uint8_t>(b >> 4);
        if (!last || width % 2 == 0) o[w++] = static_cast<uint8_t>(b & 0x0F);
      }
    }
  }
  return true;
}
