// Small operations on the pool being fitted: built-in pictures in place of designed ones, key
// pictures, recoloured patterns and setters by id that leave a missing or foreign object alone.
#include <cmath>
#include <filesystem>
#include <string>

#include "apps/corrimal/objpoolFinalize/objpoolFinalize.h"
#include "base/src/serial/comselect.h"
#include "implment/pulsara/src/catalogue/storedPictures.h"
#include "platform/linux/base/src/files/pathHelpers.h"
#include "platform/linux/base/src/files/storageDirs.h"
#include "protocol/ISO11783/ecu/src/isows/isowsObjFunctions.h"
#include "protocol/ISO11783/objpool/src/base/isobaseChild.h"
#include "protocol/ISO11783/objpool/src/helpers/poolHelpers.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjContainer.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjFillAttrib.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjFontAttrib.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjKey.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjOutputNumber.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjOutputString.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjPictureGraphic.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjWorkingSet.h"
#include "protocol/ISO11783/objpool/src/pool/objectPool.h"

namespace {

constexpr uint8_t kTransparent = 1;

uint8_t optionsOf(const Pulsara::TStoredPicture& p) {
  return static_cast<uint8_t>(p.runLength != 0 ? (kTransparent | isoobjPictureGraphic::kRunLength) : kTransparent);
}

const Pulsara::TStoredPicture* builtIn(int32_t index) {
  if (index < 0) return Pulsara::alarmPictureGet();
  return Pulsara::storedPictureGet(static_cast<uint32_t>(index));
}

int16_t clamp16(int32_t v) { return static_cast<int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }

}  // namespace

bool ReplacePictureGraphic(ObjectPool* pool, uint16_t objectId, uint32_t index, uint8_t transparency, uint16_t width) {
  if (objectId == kIsoNoObject) return true;
  const Pulsara::TStoredPicture* p = Pulsara::storedPictureGet(index);
  bool ok = pool != nullptr && p != nullptr && pool->HasNewObjectList();
  if (ok) {
    // The designed picture's area (data mask or soft keys) carries over to its replacement.
    // So do its fixed size, when it was pre-scaled or never scaled.
    const isobaseObj* old = isoobjGetObject(pool, objectId, kIsoAnyType);
    const bool softKeyArea = old != nullptr && old->IsSoftKeyArea();
    const bool fixed = old != nullptr && !old->IsScalable();
    auto* picture = new isoobjPictureGraphic(pool, objectId, p->width, p->height, p->length, p->data, p->format,
                                             optionsOf(*p), transparency, width);
    ok = isoobjAddObject(softKeyArea, pool, picture);
    if (ok && fixed) picture->SetFixedSize(true);
  }
  if (!ok) comselectPrintf(0, "ReplacePictureGraphic( objId=%u bmpId=%u ) error\r\n", objectId, static_cast<unsigned>(index));
  return ok;
}

bool objpoolFinalizeAddCentredPicture(ObjectPool* pool, uint16_t parentId, int32_t index, uint8_t transparency,
                                      uint16_t width) {
  const Pulsara::TStoredPicture* p = builtIn(index);
  isobaseObj* parent = pool != nullptr ? isoobjGetObject(pool, parentId, kIsoAnyType) : nullptr;
  if (p == nullptr || parent == nullptr || !pool->HasNewObjectList()) return false;
  const uint16_t id = pool->GetFreeObjectId();
  if (id == kIsoNoObject) return false;
  auto* picture = new isoobjPictureGraphic(pool, id, p->width, p->height, p->length, p->data, p->format, optionsOf(*p),
                                           transparency, width);
  if (!isoobjAddObject(parent->IsSoftKeyArea(), pool, picture)) return false;
  // Keys and the Working Set object are drawn in a soft-key designator, the others in themselves.
  int32_t cx = parent->GetWidth() / 2;
  int32_t cy = parent->GetHeight() / 2;
  if (dynamic_cast<isoobjKey*>(parent) != nullptr || dynamic_cast<isoobjWorkingSet*>(parent) != nullptr) {
    cx = pool->getVtInfo().softKeyWidth / 2;
    cy = pool->getVtInfo().softKeyHeight / 2;
  }
  return parent->AddChild(id, clamp16(cx - picture->GetWidth() / 2), clamp16(cy - picture->GetHeight() / 2), kIsoNoObject);
}

bool objpoolFinalizeAddFilePicture(ObjectPool* pool, uint16_t parentId, const char* fileName, uint8_t fileTransparency,
                                   int32_t index, uint8_t transparency, uint16_t width, bool* fromFile) {
  if (fromFile != nullptr) *fromFile = false;
  if (pool == nullptr) return false;
  const std::string path = combinePath(clStorageCfgDir(), fileName);
  std::error_code error;
  if (std::filesystem::is_regular_file(path, error)) {
    // Keys and the Working Set object centre in the soft-key designator, the others in themselves.
    uint16_t cx = 0xFFFF;
    uint16_t cy = 0xFFFF;
    isobaseObj* parent = isoobjGetObject(pool, parentId, kIsoAnyType);
    if (dynamic_cast<isoobjKey*>(parent) != nullptr || dynamic_cast<isoobjWorkingSet*>(parent) != nullptr) {
      cx = static_cast<uint16_t>(pool->getVtInfo().softKeyWidth / 2);
      cy = static_cast<uint16_t>(pool->getVtInfo().softKeyHeight / 2);
    }
    if (IsoWsObjFunctions::loadPictureGraphic(pool, path, cx, cy, parentId, false, kIsoNoObject, fileTransparency,
                                              nullptr, width)) {
      if (fromFile != nullptr) *fromFile = true;
      return true;
    }
    comselectPrintf(0, "Picture file %s not usable, built-in picture %ld kept\r\n", path.c_str(),
                    static_cast<long>(index));
  }
  return objpoolFinalizeAddCentredPicture(pool, parentId, index, transparency, width);
}

bool objpoolFinalizeAddPictureAt(ObjectPool* pool, uint16_t parentId, int32_t index, int16_t x, int16_t y,
                                 uint8_t transparency, uint16_t insertBefore) {
  const Pulsara::TStoredPicture* p = builtIn(index);
  auto* parent = pool != nullptr ? dynamic_cast<isobaseChild*>(isoobjGetObject(pool, parentId, kIsoAnyType)) : nullptr;
  if (p == nullptr || parent == nullptr || !pool->HasNewObjectList()) return false;
  const uint16_t id = pool->GetFreeObjectId();
  if (id == kIsoNoObject) return false;
  auto* picture = new isoobjPictureGraphic(pool, id, p->width, p->height, p->length, p->data, p->format, optionsOf(*p),
                                           transparency, 0);
  if (!isoobjAddObject(parent->IsSoftKeyArea(), pool, picture)) return false;
  return parent->AddChild(id, x, y, parent->HasChild(insertBefore) ? insertBefore : kIsoNoObject);
}

void objpoolFinalizeDeleteChildren(ObjectPool* pool, uint16_t objectId) {
  if (auto* parent = dynamic_cast<isobaseChild*>(isoobjGetObject(pool, objectId, kIsoAnyType))) parent->DeleteAllChildren();
}

void objpoolFinalizeSetKeyPicture(ObjectPool* pool, uint16_t objectId, uint32_t index, uint8_t transparency) {
  isobaseObj* object = isoobjGetObject(pool, objectId, kIsoAnyType);
  const bool parent = dynamic_cast<isoobjKey*>(object) != nullptr || dynamic_cast<isoobjWorkingSet*>(object) != nullptr ||
                      dynamic_cast<isoobjContainer*>(object) != nullptr;
  if (!parent) return;
  static_cast<isobaseChild*>(object)->DeleteAllChildren();
  objpoolFinalizeAddCentredPicture(pool, objectId, static_cast<int32_t>(index), transparency, 0);
}

void objpoolFinalizeColourMonoPicture(ObjectPool* pool, uint16_t fillA, uint16_t fillB, uint16_t pictureId,
                                      uint8_t colour) {
  objpoolFinalizeSetFillColour(pool, fillA, colour);
  objpoolFinalizeSetFillColour(pool, fillB, colour);
  isoobjPictureGraphic* picture = objpoolFinalizeGetPicture(pool, pictureId);
  if (picture == nullptr || !picture->ConvertTo8Bit(isoobjPictureGraphic::kColours256)) return;
  // Black would vanish on the dark faces: the pattern's ones become grey then.
  picture->ReplaceColour(1, colour == 0 ? 8 : colour);
}

void objpoolFinalizeSetFillColour(ObjectPool* pool, uint16_t objectId, uint8_t colour) {
  if (auto* o = pool != nullptr ? pool->getObject<isoobjFillAttrib>(objectId) : nullptr) o->setFillColour(colour);
}

void objpoolFinalizeSetFontColour(ObjectPool* pool, uint16_t objectId, uint8_t colour) {
  if (auto* o = pool != nullptr ? pool->getObject<isoobjFontAttrib>(objectId) : nullptr) o->setFontColour(colour);
}

void objpoolFinalizeSetContainerHidden(ObjectPool* pool, uint16_t objectId, bool hidden) {
  if (auto* o = pool != nullptr ? pool->getObject<isoobjContainer>(objectId) : nullptr) o->setHidden(hidden);
}

void objpoolFinalizeSetOutputStringFont(ObjectPool* pool, uint16_t objectId, uint16_t fontId) {
  if (auto* o = pool != nullptr ? pool->getObject<isoobjOutputString>(objectId) : nullptr) o->setFontAttributes(fontId);
}

void objpoolFinalizeSetOutputNumberFont(ObjectPool* pool, uint16_t objectId, uint16_t fontId) {
  if (auto* o = pool != nullptr ? pool->getObject<isoobjOutputNumber>(objectId) : nullptr) o->setFontAttributes(fontId);
}

void objpoolFinalizeSetChildPosition(ObjectPool* pool, uint16_t parentId, uint16_t childId, int32_t x, int32_t y) {
  if (auto* parent = dynamic_cast<isobaseChild*>(isoobjGetObject(pool, parentId, kIsoAnyType)))
    parent->SetChildPosition(childId, clamp16(x), clamp16(y));
}

isoobjPictureGraphic* objpoolFinalizeGetPicture(ObjectPool* pool, uint16_t objectId) {
  return pool != nullptr ? pool->getObject<isoobjPictureGraphic>(objectId) : nullptr;
}
