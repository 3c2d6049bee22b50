// The id-keyed container of a pool's objects.
#include "protocol/ISO11783/objpool/src/list/objectList.h"

#include <algorithm>

ObjectList::ObjectList(uint16_t capacity) : mCapacity(std::max<size_t>(capacity, 10)) {}

bool ObjectList::Reserve(uint16_t n) {
  mCapacity = std::max(mCapacity, mCount + n);
  return true;
}

ObjectListBaseObj*& ObjectList::slot(uint16_t id) {
  std::unique_ptr<ObjectListBaseObj*[]>& page = mPages[id / kPageSize];
  if (!page) page.reset(new ObjectListBaseObj*[kPageSize]());
  return page[id % kPageSize];
}

bool ObjectList::Insert(ObjectListBaseObj* object, bool deleteReplaced) {
  if (object == nullptr) return true;
  ObjectListBaseObj*& entry = slot(object->getKey());
  ObjectListBaseObj* old = entry;
  entry = object;
  if (old == nullptr) {
    ++mCount;
    mCapacity = std::max(mCapacity, mCount);
  } else if (deleteReplaced && old != object) {
    delete old;
  }
  return true;
}

bool ObjectList::Remove(uint16_t id) {
  const std::unique_ptr<ObjectListBaseObj*[]>& page = mPages[id / kPageSize];
  if (!page || page[id % kPageSize] == nullptr) return false;
  page[id % kPageSize] = nullptr;
  --mCount;
  return true;
}

ObjectListBaseObj* ObjectList::Find(uint16_t id) const {
  const std::unique_ptr<ObjectListBaseObj*[]>& page = mPages[id / kPageSize];
  return page ? page[id % kPageSize] : nullptr;
}

ObjectListBaseObj* ObjectList::GetNext(uint16_t* id) {
  while (mCursor < kEnd) {
    const std::unique_ptr<ObjectListBaseObj*[]>& page = mPages[mCursor / kPageSize];
    if (!page) {
      mCursor = (mCursor / kPageSize + 1) * kPageSize;
      continue;
    }
    const uint32_t current = mCursor++;
    if (ObjectListBaseObj* object = page[current % kPageSize]) {
      if (id != nullptr) *id = static_cast<uint16_t>(current);
      return object;
    }
  }
  return nullptr;
}

uint16_t ObjectList::FreeCapacity() const {
  const size_t room = mCapacity > mCount ? mCapacity - mCount : 0;
  return static_cast<uint16_t>(std::min<size_t>(room, 0xFFFF));
}
