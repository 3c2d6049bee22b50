// Free ids and the new-object list for the widgets' VT objects.
#include "protocol/ISO11783/UtWidget/src/base/UtPoolObjects.h"

#include "base/src/debuglog/cdebug.h"
#include "protocol/ISO11783/objpool/src/base/isobaseObj.h"

namespace UtObjPool {

namespace {
// Room opened at a time; the list grows as it needs beyond it.
constexpr uint16_t kNewObjectRoom = 100;
}  // namespace

uint16_t takeObjectId(ObjectPool& pool, const char* what) {
  const uint16_t id = pool.GetFreeObjectId();
  if (id == 0xFFFF)
    CDEBUG_LOGF(LEV_CRITICAL, "cUtWidget", "No free object id left in the pool: %s not created",
                what != nullptr ? what : "object");
  return id;
}

uint16_t takeMacroId(ObjectPool& pool, const char* what) {
  // The pool logs the exhausted macro range itself; this says what goes without.
  const uint16_t id = pool.GetFreeMacroId();
  if (id == 0xFFFF)
    CDEBUG_LOGF(LEV_CRITICAL, "cUtWidget", "No free macro id left in the pool: %s not created",
                what != nullptr ? what : "macro");
  return id;
}

void ensureNewObjectList(ObjectPool& pool) {
  if (!pool.HasNewObjectList() || pool.GetNewObjectFreeCapacity() == 0) pool.CreateNewObjectList(kNewObjectRoom);
}

TIsoSize getObjectSize(const isobaseObj* object) {
  return object != nullptr ? TIsoSize(object->GetWidth(), object->GetHeight()) : TIsoSize(0, 0);
}

}  // namespace UtObjPool
