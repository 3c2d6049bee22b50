// ISO 11783-6 font-size tables and size steps.
#include "protocol/ISO11783/objpool/src/helpers/fontSizes.h"

#include "protocol/ISO11783/objpool/src/pool/objectPool.h"

namespace {

constexpr uint16_t kWidth[15] = {6, 8, 8, 12, 16, 16, 24, 32, 32, 48, 64, 64, 96, 128, 128};
constexpr uint16_t kHeight[15] = {8, 8, 12, 16, 16, 24, 32, 32, 48, 64, 64, 96, 128, 128, 192};
constexpr uint8_t kSmaller[15] = {0, 0, 0, 2, 1, 3, 5, 4, 6, 8, 7, 9, 11, 10, 12};
constexpr uint8_t kLarger[15] = {2, 4, 3, 5, 7, 6, 8, 10, 9, 11, 13, 12, 14, 13, 14};

uint32_t smaller(uint32_t size) { return size <= 14 ? kSmaller[size] : 14; }
uint32_t larger(uint32_t size) { return size <= 14 ? kLarger[size] : 0; }
bool supported(uint32_t size, const ObjectPool* pool) {
  return pool == nullptr ? size <= 14 : pool->IsFontSizeSupported(static_cast<int32_t>(size));
}

}  // namespace

uint16_t isoobjFontWidth(uint32_t sizeCode) { return sizeCode <= 14 ? kWidth[sizeCode] : 6; }
uint16_t isoobjFontHeight(uint32_t sizeCode) { return sizeCode <= 14 ? kHeight[sizeCode] : 8; }

uint32_t isoobjNextSmallerFontSize(uint32_t sizeCode, const ObjectPool* pool) {
  uint32_t size = smaller(sizeCode);
  if (pool != nullptr)
    while (size != 0 && !pool->IsFontSizeSupported(static_cast<int32_t>(size))) size = smaller(size);
  return size;
}

uint32_t isoobjNextLargerFontSize(uint32_t sizeCode, const ObjectPool* pool) {
  uint32_t size = larger(sizeCode);
  if (pool == nullptr) return size;
  while (!pool->IsFontSizeSupported(static_cast<int32_t>(size)) && size != 13 && size != 14) size = larger(size);
  return supported(size, pool) ? size : sizeCode;
}

uint32_t isoobjFontSizeForHeight(uint32_t height, const ObjectPool* pool) {
  uint32_t size = 0;
  for (;;) {
    const uint32_t next = isoobjNextLargerFontSize(size, pool);
    if (next == size || isoobjFontHeight(next) > height) return size;
    size = next;
  }
}
