// Shared steps of the object builders: a free id that may be none, and a child reference placed in front or before another.
#pragma once

#include <cstdint>

#include "protocol/ISO11783/objpool/src/helpers/poolHelpers.h"
#include "protocol/ISO11783/objpool/src/pool/objectPool.h"

namespace isowsplace {

// A free object id into id; false (id 65535) when the pool has none left, so that nothing is
// ever registered under "no object".
inline bool takeId(ObjectPool* pool, uint16_t& id) {
  id = pool != nullptr ? pool->GetFreeObjectId() : kIsoNoObject;
  return id != kIsoNoObject;
}

// The child reference in the parent's list: first with front (the child's own id as the
// insert-before id), otherwise before insertBefore.
inline bool addChild(ObjectPool* pool, uint16_t parentId, uint16_t childId, int16_t x, int16_t y, bool front,
                     uint16_t insertBefore) {
  return isoobjAddChild(pool, parentId, childId, x, y, front ? childId : insertBefore);
}

}  // namespace isowsplace
