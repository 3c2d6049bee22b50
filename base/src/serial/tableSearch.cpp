// Linear and binary search over tables of fixed-size elements.
#include "base/src/serial/comport.h"

const void* tableSearchLinear(const void* base, uint16_t count, uint16_t elementSize, TableCompare compare,
                              const void* key) {
  if (base == nullptr || compare == nullptr) return nullptr;
  const auto* element = static_cast<const uint8_t*>(base);
  for (uint16_t i = 0; i < count; ++i, element += elementSize) {
    if (compare(key, element) == 0) return element;
  }
  return nullptr;
}

const void* tableSearch(const void* base, uint16_t count, uint16_t elementSize, TableCompare compare,
                        const void* key) {
  if (count <= 8) return tableSearchLinear(base, count, elementSize, compare, key);
  const auto* first = static_cast<const uint8_t*>(base);
  while (count > 0) {
    if (count == 1) return compare(key, first) == 0 ? first : nullptr;
    const uint16_t half = count / 2;
    const uint16_t middle = (count & 1u) ? half : uint16_t(half - 1);
    const uint8_t* element = first + size_t(middle) * elementSize;
    const int result = compare(key, element);
    if (result == 0) return element;
    if (result < 0) {
      count = middle;
    } else {
      first = element + elementSize;
      count = half;
    }
  }
  return nullptr;
}
