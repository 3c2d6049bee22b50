// Picture Graphic objects from bitmap records and BMP files: placed, centred or put in place of an existing picture.
#include "protocol/ISO11783/ecu/src/isows/isowsObjFunctions.h"
#include "protocol/ISO11783/ecu/src/isows/isowsPlacement.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjPictureGraphic.h"

namespace IsoWsObjFunctions {

namespace {

constexpr uint8_t kTransparent = 1;

uint8_t optionsOf(const TIsoBitmapRecord& record, uint8_t base) {
  return static_cast<uint8_t>(record.runLength ? base | isoobjPictureGraphic::kRunLength
                                               : base & ~isoobjPictureGraphic::kRunLength);
}

// The file's record for one call of the record form, freed whatever the outcome.
template <typename F>
bool withFile(const std::string& path, F use) {
  TIsoBitmapRecord* record = readBitmapFile(path);
  const bool ok = use(record);
  freeBitmap(record);
  return ok;
}

}  // namespace

bool addPicture(ObjectPool* pool, const TIsoBitmapRecord* record, int16_t x, int16_t y, uint16_t parentId, bool front,
                uint16_t insertBefore, ISO_COLOUR transparency, uint16_t* outId, uint16_t width) {
  if (outId != nullptr) *outId = kIsoNoObject;
  uint16_t id = kIsoNoObject;
  if (record == nullptr || !isowsplace::takeId(pool, id)) return false;
  auto* picture = new isoobjPictureGraphic(pool, id, record->width, record->height, record->size, record->data,
                                           record->format, optionsOf(*record, kTransparent), transparency, width);
  if (!isoobjAddObject(false, pool, picture)) return false;
  const bool placed = isowsplace::addChild(pool, parentId, id, x, y, front, insertBefore);
  if (outId != nullptr) *outId = id;
  return placed;
}

bool addPictureFromFile(ObjectPool* pool, const std::string& path, int16_t x, int16_t y, uint16_t parentId, bool front,
                        uint16_t insertBefore, ISO_COLOUR transparency, uint16_t* outId, uint16_t width) {
  if (outId != nullptr) *outId = kIsoNoObject;
  return withFile(path, [&](const TIsoBitmapRecord* record) {
    return addPicture(pool, record, x, y, parentId, front, insertBefore, transparency, outId, width);
  });
}

bool createPictureGraphic(ObjectPool* pool, const TIsoBitmapRecord* record, uint16_t centreX, uint16_t centreY,
                          uint16_t parentId, bool front, uint16_t insertBefore, ISO_COLOUR transparency,
                          uint16_t* outId, uint16_t width) {
  if (outId != nullptr) *outId = kIsoNoObject;
  if (record == nullptr) return false;
  int32_t cx = centreX, cy = centreY;
  if (centreX == kIsoNoObject || centreY == kIsoNoObject) {
    if (const isobaseObj* parent = isoobjGetObject(pool, parentId, kIsoAnyType)) {
      if (centreX == kIsoNoObject) cx = parent->GetWidth() >> 1;
      if (centreY == kIsoNoObject) cy = parent->GetHeight() >> 1;
    }
  }
  int32_t w = record->width, h = record->height;
  if (width != 0 && w != 0) {
    h = h * width / w;
    w = width;
  }
  const int32_t x = cx - w / 2, y = cy - h / 2;
  return addPicture(pool, record, static_cast<int16_t>(x), static_cast<int16_t>(y), parentId, front, insertBefore,
                    transparency, outId, width);
}

bool loadPictureGraphic(ObjectPool* pool, const std::string& path, uint16_t centreX, uint16_t centreY,
                        uint16_t parentId, bool front, uint16_t insertBefore, ISO_COLOUR transparency,
                        uint16_t* outId, uint16_t width) {
  if (outId != nullptr) *outId = kIsoNoObject;
  return withFile(path, [&](const TIsoBitmapRecord* record) {
    return createPictureGraphic(pool, record, centreX, centreY, parentId, front, insertBefore, transparency, outId,
                                width);
  });
}

bool replacePicture(ObjectPool* pool, uint16_t pictureId, const TIsoBitmapRecord* record, ISO_COLOUR transparency,
                    uint16_t width) {
  const auto* old = static_cast<const isoobjPictureGraphic*>(isoobjGetObject(pool, pictureId, isoobjPictureGraphic::kType));
  if (old == nullptr || record == nullptr) return false;
  const uint8_t options = optionsOf(*record, old->GetOptions());
  const uint16_t shown = width != 0 ? width : old->GetWidth();
  // The new object takes the old one's place in the new-object list (the merge replaces one
  // that is already in the object list); the old one is not used after this.
  auto* picture = new isoobjPictureGraphic(pool, pictureId, record->width, record->height, record->size, record->data,
                                           record->format, options, transparency, shown);
  return isoobjAddObject(false, pool, picture);
}

bool replacePictureFromFile(ObjectPool* pool, uint16_t pictureId, const std::string& path, ISO_COLOUR transparency,
                            uint16_t width) {
  return withFile(path, [&](const TIsoBitmapRecord* record) {
    return replacePicture(pool, pictureId, record, transparency, width);
  });
}

}  // namespace IsoWsObjFunctions
