// A pool as the test VT holds it: the objects' records by id in pool order, each with its parsed layout, packed back on request.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "sim/vt/pool/vtRecord.h"

namespace SimVt {

struct TPoolObject {
  std::vector<uint8_t> bytes;  // the record, as received or as commands changed it
  TRecordView view;

  uint16_t id() const { return view.id; }
  uint8_t type() const { return view.type; }
  const TTypeDef& def() const { return *view.def; }
  // Field access by item name; the fallback when the type has no such field.
  bool has(const char* item) const { return view.def->find(item) >= 0; }
  uint32_t get(const char* item, uint32_t fallback = 0) const;
  int64_t getSigned(const char* item, int64_t fallback = 0) const;
  float getFloat(const char* item, float fallback = 0) const;
  bool set(const char* item, uint32_t value);
  // A list item: element count and element pointer (null past the end).
  uint32_t listCount(const char* item) const;
  const uint8_t* element(const char* item, uint32_t index) const;
  uint8_t* element(const char* item, uint32_t index);
  // A byte list as text (strings, validation strings).
  std::string bytesOf(const char* item) const;
  // Replaces a byte list's content, its count field following it; re-parses the record.
  bool replaceBytes(const char* item, const std::vector<uint8_t>& content);
  // Re-reads the layout after a change of the record's bytes; false when they no longer parse.
  bool reparse(uint8_t vtVersion = 6);
};

class TObjectPool {
public:
  const TPoolObject* find(uint16_t id) const;
  TPoolObject* find(uint16_t id);
  // Adds an object, or replaces the one with its id in its place.
  void put(TPoolObject object);
  bool remove(uint16_t id);
  void clear();
  size_t size() const { return objects_.size(); }
  bool empty() const { return objects_.empty(); }
  const std::vector<TPoolObject>& objects() const { return objects_; }
  // The records one after the other (without the transfer code).
  std::vector<uint8_t> pack() const;
  size_t byteSize() const;
  // The Working Set object, or null.
  const TPoolObject* workingSet() const;

private:
  std::vector<TPoolObject> objects_;
  std::unordered_map<uint16_t, size_t> index_;
};

}  // namespace SimVt
