// Pool helpers: object look-up and editing by id, and the text buffers of string objects.
#include "protocol/ISO11783/objpool/src/helpers/poolHelpers.h"

#include <algorithm>
#include <cstring>

#include "protocol/ISO11783/objpool/src/base/isobaseObj.h"
#include "protocol/ISO11783/objpool/src/pool/objectPool.h"
#include "protocol/ISO11783/objpool/src/strings/isoStrings.h"

isobaseObj* isoobjGetObject(const ObjectPool* pool, uint16_t objectId, uint32_t objectType) {
  if (pool == nullptr) return nullptr;
  if (isobaseObj* object = pool->GetNewObject(objectId, objectType)) return object;
  return pool->GetObject(objectId, objectType);
}

bool isoobjAddObject(bool softKeyArea, ObjectPool* pool, isobaseObj* object) {
  if (object == nullptr) return false;
  const bool held = pool != nullptr && object->getObjectPool() == pool &&
                    pool->GetNewObject(object->getObjectId(), kIsoAnyType) == object;
  if (!held) {
    // An object registered in the pool it was built for belongs to that pool: deleting it here
    // would leave that pool with a dangling entry.
    ObjectPool* own = object->getObjectPool();
    const bool heldElsewhere = own != nullptr && own != pool &&
                               (own->GetNewObject(object->getObjectId(), kIsoAnyType) == object ||
                                own->GetObject(object->getObjectId(), kIsoAnyType) == object);
    if (!heldElsewhere) delete object;
    return false;
  }
  if (softKeyArea) object->SetSoftKeyArea(true);
  return true;
}

bool isoobjAddChild(ObjectPool* pool, uint16_t parentId, uint16_t childId, int16_t x, int16_t y, uint16_t insertBefore) {
  isobaseObj* parent = isoobjGetObject(pool, parentId, kIsoAnyType);
  return parent != nullptr && parent->AddChild(childId, x, y, insertBefore);
}

bool isoobjSetBackgroundColour(ObjectPool* pool, uint16_t objectId, uint32_t colour) {
  isobaseObj* object = isoobjGetObject(pool, objectId, kIsoAnyType);
  return object != nullptr && object->SetBackgroundColour(colour);
}

void isoobjSetBackgroundColourAll(ObjectPool* pool, uint32_t objectType, uint32_t colour) {
  if (pool == nullptr) return;
  for (const std::vector<isobaseObj*>& objects : {pool->NewObjects(), pool->Objects()})
    for (isobaseObj* object : objects)
      if (objectType == kIsoAnyType || object->getObjectType() == objectType) object->SetBackgroundColour(colour);
}

bool isoobjSetFixedSize(ObjectPool* pool, uint16_t objectId, bool fixed) {
  isobaseObj* object = isoobjGetObject(pool, objectId, kIsoAnyType);
  if (object == nullptr) return false;
  object->SetFixedSize(fixed);
  return true;
}

namespace {

// The text's own length, reading no byte from limit on (0: no limit, up to the terminator). A
// text handed over with its length (a std::string's bytes) has one zero byte after it, not the
// zero unit that ends a UTF-16 text, so its scan must stop at that length.
uint32_t textLengthWithin(const uint8_t* text, uint32_t limit) {
  const bool bounded = limit != 0;
  if (bounded && limit < 2) return text[0] != 0 ? 1 : 0;
  if (!isostrIsWide(text)) {
    const char* chars = reinterpret_cast<const char*>(text);
    return static_cast<uint32_t>(bounded ? strnlen(chars, limit) : std::strlen(chars));
  }
  uint32_t units = 0;
  while ((!bounded || 4 + 2 * units <= limit) && (text[2 + 2 * units] != 0 || text[3 + 2 * units] != 0)) ++units;
  const uint32_t length = 2 * (1 + units);
  return bounded ? std::min(length, limit) : length;
}

}  // namespace

uint32_t isoobjTextByteLength(const uint8_t* text) { return text != nullptr ? textLengthWithin(text, 0) : 0; }

uint32_t isoobjTextCopyLength(const uint8_t* text, uint32_t copyLength) {
  if (text == nullptr) return 0;
  return textLengthWithin(text, copyLength);
}

uint16_t isoobjCopyString(std::vector<uint8_t>& buffer, uint16_t currentSize, uint16_t newSize, const uint8_t* text,
                          uint32_t textLength, bool pad) {
  const uint16_t size = newSize != 0 ? newSize : currentSize;
  // The text may lie in the buffer itself (a value set from its own text): take it out first.
  std::vector<uint8_t> source;
  if (text != nullptr) {
    const uint32_t length = std::min<uint32_t>(textLength != 0 ? textLength : isoobjTextByteLength(text), size);
    source.assign(text, text + length);
  }
  if (!buffer.empty() && (currentSize != size || buffer.size() != size + 3u)) buffer.clear();
  if (buffer.empty() && size != 0) buffer.assign(size + 3u, 0);
  if (buffer.empty()) return 0;
  if (text == nullptr) return size;
  const uint32_t length = static_cast<uint32_t>(source.size());
  if (length != 0) std::memcpy(buffer.data(), source.data(), length);
  std::memset(buffer.data() + length, 0, 3);
  if (pad) {
    if (isostrIsWide(buffer.data())) {
      std::memset(buffer.data() + length, 0, size - length);
      // Units after the mark, from the end of the text up to (not including) unit size / 2 - 1.
      for (uint32_t unit = (length >= 2 ? (length - 1) / 2 : 0); unit + 1 < size / 2u; ++unit) {
        buffer[2 + 2 * unit] = 0x20;
        buffer[3 + 2 * unit] = 0x00;
      }
    } else {
      // From the text's first zero byte: a value read with zeros inside it shows as blanks.
      const void* zero = std::memchr(buffer.data(), 0, length);
      const uint32_t from = zero != nullptr ? static_cast<uint32_t>(static_cast<const uint8_t*>(zero) - buffer.data()) : length;
      std::memset(buffer.data() + from, 0x20, size - from);
    }
  }
  return size;
}
