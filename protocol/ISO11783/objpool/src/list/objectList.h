// The id-keyed container of a pool's objects, with one iteration cursor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>

// Base of everything an ObjectList holds: the 16-bit object id is its key.
class ObjectListBaseObj {
public:
  explicit ObjectListBaseObj(uint16_t key) : mKey(key) {}
  virtual ~ObjectListBaseObj() = default;
  ObjectListBaseObj(const ObjectListBaseObj&) = delete;
  ObjectListBaseObj& operator=(const ObjectListBaseObj&) = delete;

  uint16_t getKey() const { return mKey; }

protected:
  void setKey(uint16_t key) { mKey = key; }

private:
  uint16_t mKey;
};

// Holds non-owning pointers; only Insert deletes, and only a replaced object when told to.
//
// Entries are walked in ascending id order. An ordered map keeps the cursor valid while objects
// are inserted, and makes a packed pool (and so its digest) the same on every run.
class ObjectList {
public:
  explicit ObjectList(uint16_t capacity);
  virtual ~ObjectList() = default;
  ObjectList(const ObjectList&) = delete;
  ObjectList& operator=(const ObjectList&) = delete;

  // Room for the current entries plus n before the list counts as full; always true.
  bool Reserve(uint16_t n);
  // Stores the object under its key; a null object is ignored. Always true.
  bool Insert(ObjectListBaseObj* object, bool deleteReplaced);
  bool Remove(uint16_t id);
  ObjectListBaseObj* Find(uint16_t id) const;

  void Rewind();
  // The entry at the cursor (and its id), then the cursor moves on; null at the end.
  ObjectListBaseObj* GetNext(uint16_t* id = nullptr);

  uint16_t Count() const { return static_cast<uint16_t>(mEntries.size()); }
  // The full count: a list can hold all 65536 ids, one more than Count can tell.
  size_t size() const { return mEntries.size(); }
  // Room left before the reserved capacity is used up.
  uint16_t FreeCapacity() const;

  // Internal walks of the pool that must not disturb the cursor.
  using Map = std::map<uint16_t, ObjectListBaseObj*>;
  const Map& entries() const { return mEntries; }

private:
  Map mEntries;
  Map::iterator mCursor;
  size_t mCapacity;
};
