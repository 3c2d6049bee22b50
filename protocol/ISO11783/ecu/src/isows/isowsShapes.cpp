// Output Lines and Output Rectangles with attribute objects of their own, placed in a parent.
#include "protocol/ISO11783/ecu/src/isows/isowsObjFunctions.h"
#include "protocol/ISO11783/ecu/src/isows/isowsPlacement.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjFillAttrib.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjLine.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjLineAttrib.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjRectangle.h"

namespace IsoWsObjFunctions {

namespace {

// Solid Line Attributes under a new id into id, unless id already names some.
bool lineAttributes(ObjectPool* pool, uint16_t& id, uint8_t lineWidth, ISO_COLOUR colour) {
  if (id != kIsoNoObject) return true;
  if (!isowsplace::takeId(pool, id)) return false;
  return isoobjAddObject(false, pool, new isoobjLineAttrib(pool, id, lineWidth, isoobjLineAttrib::kSolid, colour));
}

bool place(ObjectPool* pool, uint16_t parentId, uint16_t id, int16_t x, int16_t y, bool front, uint16_t insertBefore) {
  return parentId == kIsoNoObject || isowsplace::addChild(pool, parentId, id, x, y, front, insertBefore);
}

}  // namespace

bool addLine(ObjectPool* pool, int16_t x, int16_t y, uint16_t width, uint16_t height, uint16_t parentId, bool front,
             uint16_t insertBefore, uint16_t lineAttributesId, uint8_t lineWidth, ISO_COLOUR lineColour) {
  uint16_t id = kIsoNoObject;
  if (!isowsplace::takeId(pool, id) || !lineAttributes(pool, lineAttributesId, lineWidth, lineColour)) return false;
  if (!isoobjAddObject(false, pool, new isoobjLine(pool, id, width, height, lineAttributesId, 0))) return false;
  return place(pool, parentId, id, x, y, front, insertBefore);
}

bool addRectangle(ObjectPool* pool, int16_t x, int16_t y, uint16_t width, uint16_t height, uint16_t parentId,
                  bool front, uint16_t insertBefore, uint16_t lineAttributesId, uint8_t lineWidth,
                  uint8_t lineSuppression, uint16_t fillAttributesId) {
  uint16_t id = kIsoNoObject;
  if (!isowsplace::takeId(pool, id) || !lineAttributes(pool, lineAttributesId, lineWidth, 0)) return false;
  if (fillAttributesId == kIsoNoObject) {
    if (!isowsplace::takeId(pool, fillAttributesId) ||
        !isoobjAddObject(false, pool, new isoobjFillAttrib(pool, fillAttributesId, 0, 1, kIsoNoObject)))
      return false;
  }
  auto* rectangle = new isoobjRectangle(pool, id, width, height, lineAttributesId, lineSuppression, fillAttributesId);
  if (!isoobjAddObject(false, pool, rectangle)) return false;
  return place(pool, parentId, id, x, y, front, insertBefore);
}

}  // namespace IsoWsObjFunctions
