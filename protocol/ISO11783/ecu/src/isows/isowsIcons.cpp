// Icon placement: the selection table by colours, room and style, the fitting scale, the picture cache and the placement in the target.
#include "protocol/ISO11783/ecu/src/isows/isowsIcons.h"

#include <cmath>
#include <cstring>

#include "protocol/ISO11783/ecu/src/isows/isowsBitmaps.h"
#include "protocol/ISO11783/ecu/src/isows/isowsPlacement.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjPictureGraphic.h"
#include "sw_drv/RTkernel/linux/src/bufferHandle.h"

namespace {

constexpr uint32_t kCacheEntries = 100;
constexpr uint32_t kCacheBytes = 800;
constexpr uint32_t kIconCount = 15;
constexpr uint16_t kWholeFactors = 1;         // picture scaling: whole factors everywhere
constexpr uint16_t kWholeFactorsOnKeys = 2;   // ... in the soft-key area

// One cache entry as the buffer holds it.
struct TCacheEntry {
  uint32_t icon;
  uint16_t width;
  uint16_t pictureId;
};
static_assert(sizeof(TCacheEntry) * kCacheEntries == kCacheBytes, "cache layout");

struct TIcons {
  ObjectPool* pool = nullptr;
  uint32_t style = 0;
  uint16_t cache = 0;  // buffer handle, 0 for none
  uint16_t count = 0;
};

TIcons& icons() {
  static TIcons state;
  return state;
}

struct TSelection {
  const TIsoBitmapRecord* bitmap = nullptr;
  ISO_COLOUR transparency = 1;
  uint8_t options = 1;  // transparent
};

bool targetSize(uint16_t id, isobaseObj*& target, uint32_t& w, uint32_t& h) {
  ObjectPool* pool = icons().pool;
  target = isoobjGetObject(pool, id, kIsoAnyType);
  if (target == nullptr) return false;
  switch (target->getObjectType()) {
    case 0:  // Working Set
    case 5:  // Key
      w = pool->getVtInfo().softKeyWidth;
      h = pool->getVtInfo().softKeyHeight;
      return true;
    case 3:  // Container
    case 6:  // Button
      w = target->GetWidth();
      h = target->GetHeight();
      return true;
    default:
      return false;
  }
}

TSelection select(uint32_t icon, uint32_t w, uint32_t h) {
  TSelection s;
  const TIcons& m = icons();
  if (m.pool == nullptr || icon >= kIconCount) return s;
  const bool colours256 = m.pool->GetNumberOfColours() == 256;
  const bool large = w > 63 && h > 63;
  const bool second = m.style == 2;
  auto pick = [](bool secondSet, uint32_t a, uint32_t b) { return secondSet ? b : a; };
  uint32_t entry = 0;
  switch (icon) {
    case 0: entry = colours256 ? (large ? pick(second, 25, 30) : pick(second, 24, 29)) : pick(second, 24, 31); break;
    case 1:
      if (colours256) {
        entry = large ? pick(second, 82, 85) : pick(second, 81, 84);
        s.transparency = 147;
      } else {
        entry = w > 67 && h > 67 ? pick(second, 83, 86) : pick(second, 81, 86);
      }
      break;
    case 2: entry = colours256 ? (large ? 74 : 72) : (w > 57 && h > 52 ? 73 : 72); break;
    case 3: entry = colours256 ? (large ? pick(second, 26, 28) : pick(second, 24, 27)) : pick(second, 24, 31); break;
    case 4: entry = colours256 ? (large ? 57 : (w > 23 && h > 23 ? 56 : 55)) : 54; break;
    case 5: entry = colours256 ? (large ? 53 : (w > 23 && h > 23 ? 52 : 51)) : 50; break;
    case 6:
      if (second) {
        entry = colours256 ? (large ? 3 : 2) : 4;
        if (colours256) s.transparency = 147;
      } else {
        entry = w > 22 && h > 22 ? 1 : 0;
      }
      break;
    case 7:
      if (second) {
        entry = colours256 ? (large ? 16 : 15) : 17;
        if (colours256) s.transparency = 147;
      } else {
        entry = 14;
      }
      break;
    case 8: entry = colours256 && large ? 61 : 60; break;
    case 9: entry = colours256 ? (large ? pick(second, 44, 76) : pick(second, 43, 75)) : pick(second, 43, 77); break;
    case 10: entry = colours256 ? (large ? pick(second, 38, 20) : pick(second, 37, 19)) : pick(second, 37, 21); break;
    case 11: entry = colours256 ? (large ? pick(second, 40, 35) : pick(second, 39, 34)) : pick(second, 39, 36); break;
    case 12: entry = colours256 ? (large ? pick(second, 42, 12) : pick(second, 41, 11)) : pick(second, 41, 13); break;
    case 13: entry = w > 394 && h > 142 ? (colours256 ? 70 : 69) : 68; break;
    default: entry = 32; break;
  }
  s.bitmap = isowsGetIconBitmap(entry);
  return s;
}

TCacheEntry* cacheEntries() { return static_cast<TCacheEntry*>(bufferHandleGetPtr(icons().cache)); }

// The picture of the icon at that displayed width: one made earlier in this run, or a new one.
uint16_t picture(uint32_t icon, uint16_t width, const TSelection& s) {
  TIcons& m = icons();
  TCacheEntry* entries = cacheEntries();
  for (uint16_t i = 0; entries != nullptr && i < m.count; ++i)
    if (entries[i].icon == icon && entries[i].width == width) return entries[i].pictureId;
  uint16_t id = kIsoNoObject;
  if (!isowsplace::takeId(m.pool, id)) return kIsoNoObject;
  const TIsoBitmapRecord& b = *s.bitmap;
  const uint8_t options = static_cast<uint8_t>(s.options | (b.runLength ? isoobjPictureGraphic::kRunLength : 0));
  auto* object = new isoobjPictureGraphic(m.pool, id, b.width, b.height, b.size, b.data, b.format, options,
                                          s.transparency, width);
  if (!isoobjAddObject(true, m.pool, object)) return kIsoNoObject;
  // Only a picture the pool holds is shared; a full cache makes each further one on its own.
  if (entries != nullptr && m.count < kCacheEntries) entries[m.count++] = TCacheEntry{icon, width, id};
  return id;
}

bool fit(isobaseObj& target, uint32_t w, uint32_t h, uint32_t icon) {
  const TSelection s = select(icon, w, h);
  if (s.bitmap == nullptr || s.bitmap->width == 0 || s.bitmap->height == 0) return false;
  const TIsoBitmapRecord& b = *s.bitmap;
  const float sw = static_cast<float>(w) / static_cast<float>(b.width);
  const float sh = static_cast<float>(h) / static_cast<float>(b.height);
  float scale = sw < sh ? sw : sh;
  const uint16_t flags = icons().pool->GetPictureScaling();
  if ((flags & kWholeFactors) != 0 || ((flags & kWholeFactorsOnKeys) != 0 && target.IsSoftKeyArea()))
    scale = std::floor(scale);
  const uint32_t shownW = static_cast<uint32_t>(static_cast<float>(b.width) * scale);
  const uint32_t shownH = static_cast<uint32_t>(static_cast<float>(b.height) * scale);
  if (shownW == 0 || shownH == 0 || shownW > 0xFFFF) return false;
  const uint16_t id = picture(icon, static_cast<uint16_t>(shownW), s);
  if (id == kIsoNoObject) return false;
  const int32_t x = (static_cast<int32_t>(w) - static_cast<int32_t>(shownW)) / 2;
  const int32_t y = (static_cast<int32_t>(h) - static_cast<int32_t>(shownH)) / 2;
  return isoobjAddChild(icons().pool, target.getObjectId(), id, static_cast<int16_t>(x), static_cast<int16_t>(y),
                        kIsoNoObject);
}

}  // namespace

bool isowsIconBegin(ObjectPool* pool, uint32_t style) {
  TIcons& m = icons();
  m.pool = pool;
  bufferHandleFree(m.cache);  // a run that was never ended
  m.cache = bufferHandleAlloc(kCacheBytes);
  if (void* bytes = bufferHandleGetPtr(m.cache)) std::memset(bytes, 0, kCacheBytes);
  m.count = 0;
  if (m.style == 0) m.style = style;
  if (pool != nullptr) pool->CreateNewObjectList(100);
  return true;
}

bool isowsIconPlace(uint16_t targetId, uint32_t icon) {
  isobaseObj* target = nullptr;
  uint32_t w = 0, h = 0;
  if (icon >= kIconCount || !targetSize(targetId, target, w, h)) return false;
  return fit(*target, w, h, icon);
}

bool isowsIconEnd() {
  TIcons& m = icons();
  bufferHandleFree(m.cache);
  m.cache = 0;
  m.count = 0;
  // The run is over: the pool may go at any time now, so it is not kept.
  ObjectPool* pool = m.pool;
  m.pool = nullptr;
  return pool != nullptr && pool->MergeNewObjects();
}

void isowsIconResetStyle() { icons().style = 0; }
