// The id-keyed container of a pool's objects, with one iteration cursor.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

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
// The ids are the table's index: pages of 256 entries, made when a first id of theirs is used.
// Look-ups take one step, insertions and removals never move the cursor, and entries are walked
// in ascending id order, which makes a packed pool (and so its digest) the same on every run.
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

  void Rewind() { mCursor = 0; }
  // The entry at the cursor (and its id), then the cursor moves on; null at the end.
  ObjectListBaseObj* GetNext(uint16_t* id = nullptr);

  uint16_t Count() const { return static_cast<uint16_t>(mCount); }
  // The full count: a list can hold all 65536 ids, one more than Count can tell.
  size_t size() const { return mCount; }
  // Room left before the reserved capacity is used up.
  uint16_t FreeCapacity() const;

  // Calls f(id, object) for every entry in id order, without touching the cursor; f must not
  // insert or remove entries.
  template <typename F>
  void forEach(F f) const {
    for (size_t page = 0; page < kPages; ++page) {
      if (!mPages[page]) continue;
      for (size_t slot = 0; slot < kPageSize; ++slot)
        if (ObjectListBaseObj* object = mPages[page][slot]) f(static_cast<uint16_t>(page * kPageSize + slot), object);
    }
  }

private:
  static constexpr size_t kPageSize = 256;
  static constexpr size_t kPages = 0x10000 / kPageSize;
  static constexpr uint32_t kEnd = 0x10000;

  ObjectListBaseObj*& slot(uint16_t id);

  std::array<std::unique_ptr<ObjectListBaseObj*[]>, kPages> mPages;
  size_t mCount = 0;
  uint32_t mCursor = kEnd;  // the next id to look at
  size_t mCapacity;
};
