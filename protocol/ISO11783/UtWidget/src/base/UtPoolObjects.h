// Creating the widgets' VT objects in a pool: a free id, a new-object list to hold the object, and a clear failure when the pool has no id left.
//
// Objects that widgets make go into the pool's new-object list, which the application merges
// into the pool before it is packed; when there is no such list, one is opened first so that an
// object never ends up held by nobody. A pool without a free id (GetFreeObjectId gives 65535)
// gets no object: the caller sees null, and the log says which widget part is missing.
#pragma once

#include <cstdint>
#include <utility>

#include "protocol/ISO11783/objpool/src/pool/objectPool.h"

namespace UtObjPool {

// A free object id of the pool, 0xFFFF (logged under "cUtWidget" with what) when none is left.
uint16_t takeObjectId(ObjectPool& pool, const char* what);
// A free macro id, 0xFFFF (logged) when none is left.
uint16_t takeMacroId(ObjectPool& pool, const char* what);
// Opens a new-object list when the pool has none.
void ensureNewObjectList(ObjectPool& pool);

// A new object of class T under a given id (null for id 0xFFFF); the pool owns it.
//
// Widgets measure in the VT's own dots (the style guide takes its sizes from the VT's data mask)
// and make their objects after the pool was fitted to the VT: the object is fixed in size, so
// that the VT client sends the commands that change it unscaled as well.
template <typename T, typename... Args>
T* makeObjectWithId(ObjectPool& pool, uint16_t id, Args&&... args) {
  if (id == 0xFFFF) return nullptr;
  ensureNewObjectList(pool);
  T* object = new T(&pool, id, std::forward<Args>(args)...);
  object->SetFixedSize(true);
  return object;
}

// A new object of class T under a free id; null when the pool has none left.
template <typename T, typename... Args>
T* makeObject(ObjectPool& pool, const char* what, Args&&... args) {
  return makeObjectWithId<T>(pool, takeObjectId(pool, what), std::forward<Args>(args)...);
}

// The object's id, 0xFFFF for null.
template <typename T>
uint16_t idOf(const T* object) {
  return object != nullptr ? object->getObjectId() : 0xFFFF;
}

// Width and height of a pool object ((0, 0) for null).
TIsoSize getObjectSize(const isobaseObj* object);

}  // namespace UtObjPool
