// The id-keyed container of a pool's objects.
#include "protocol/ISO11783/objpool/src/list/objectList.h"

#include <algorithm>

ObjectList::ObjectList(uint16_t capacity) : mCursor(mEntries.end()), mCapacity(std::max<size_t>(capacity, 10)) {}

bool ObjectList::Reserve(uint16_t n) {
  mCapacity = std::max(mCapacity, mEntries.size() + n);
  return true;
}

bool ObjectList::Insert(ObjectListBaseObj* object, bool deleteReplaced) {
  if (object == nullptr) return true;
  const auto found = mEntries.find(object->getKey());
  if (found == mEntries.end()) {
    mEntries.emplace(object->getKey(), object);
    mCapacity = std::max(mCapacity, mEntries.size());
    return true;
  }
  ObjectListBaseObj* old = found->second;
  found->second = object;
  if (deleteReplaced && old != object) delete old;
  return true;
}

bool ObjectList::Remove(uint16_t id) {
  const auto found = mEntries.find(id);
  if (found == mEntries.end()) return false;
  if (found == mCursor) ++mCursor;
  mEntries.erase(found);
  return true;
}

ObjectListBaseObj* ObjectList::Find(uint16_t id) const {
  const auto found = mEntries.find(id);
  return found != mEntries.end() ? found->second : nullptr;
}

void ObjectList::Rewind() { mCursor = mEntries.begin(); }

ObjectListBaseObj* ObjectList::GetNext(uint16_t* id) {
  if (mCursor == mEntries.end()) return nullptr;
  if (id != nullptr) *id = mCursor->first;
  ObjectListBaseObj* object = mCursor->second;
  ++mCursor;
  return object;
}

uint16_t ObjectList::FreeCapacity() const {
  const size_t room = mCapacity > mEntries.size() ? mCapacity - mEntries.size() : 0;
  return static_cast<uint16_t>(std::min<size_t>(room, 0xFFFF));
}
