// The pool's object store and the record accessors by field name.
#include "sim/vt/pool/vtObjectPool.h"

namespace SimVt {

uint32_t TPoolObject::get(const char* item, uint32_t fallback) const {
  const int i = view.def->find(item);
  return i < 0 || view.def->items[static_cast<size_t>(i)].isList ? fallback : fieldValue(bytes.data(), view, i);
}

int64_t TPoolObject::getSigned(const char* item, int64_t fallback) const {
  const int i = view.def->find(item);
  return i < 0 || view.def->items[static_cast<size_t>(i)].isList ? fallback : fieldSigned(bytes.data(), view, i);
}

float TPoolObject::getFloat(const char* item, float fallback) const {
  const int i = view.def->find(item);
  return i < 0 ? fallback : floatFromBits(fieldValue(bytes.data(), view, i));
}

bool TPoolObject::set(const char* item, uint32_t value) {
  const int i = view.def->find(item);
  if (i < 0 || view.def->items[static_cast<size_t>(i)].isList) return false;
  setFieldValue(bytes.data(), view, i, value);
  return true;
}

uint32_t TPoolObject::listCount(const char* item) const {
  const int i = view.def->find(item);
  return i < 0 || !view.def->items[static_cast<size_t>(i)].isList ? 0 : view.count[static_cast<size_t>(i)];
}

const uint8_t* TPoolObject::element(const char* item, uint32_t index) const {
  const int i = view.def->find(item);
  if (i < 0 || !view.def->items[static_cast<size_t>(i)].isList || index >= view.count[static_cast<size_t>(i)])
    return nullptr;
  return listElement(bytes.data(), view, i, index);
}

uint8_t* TPoolObject::element(const char* item, uint32_t index) {
  return const_cast<uint8_t*>(static_cast<const TPoolObject*>(this)->element(item, index));
}

std::string TPoolObject::bytesOf(const char* item) const {
  const int i = view.def->find(item);
  if (i < 0 || !view.def->items[static_cast<size_t>(i)].isList) return std::string();
  const uint8_t* p = bytes.data() + view.offset[static_cast<size_t>(i)];
  return std::string(reinterpret_cast<const char*>(p), view.size[static_cast<size_t>(i)]);
}

bool TPoolObject::replaceBytes(const char* item, const std::vector<uint8_t>& content) {
  const int i = view.def->find(item);
  if (i < 0 || !view.def->items[static_cast<size_t>(i)].isList) return false;
  const TItemDef& def = view.def->items[static_cast<size_t>(i)];
  if (def.list != TListKind::Bytes || def.countItem < 0) return false;
  const TItemDef& countDef = view.def->items[static_cast<size_t>(def.countItem)];
  const uint64_t limit = countDef.size == 1 ? 0xFFu : countDef.size == 2 ? 0xFFFFu : 0xFFFFFFFFu;
  if (content.size() > limit) return false;
  const size_t at = view.offset[static_cast<size_t>(i)];
  const size_t old = view.size[static_cast<size_t>(i)];
  std::vector<uint8_t> next(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
  next.insert(next.end(), content.begin(), content.end());
  next.insert(next.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at + old), bytes.end());
  setFieldValue(next.data(), view, def.countItem, static_cast<uint32_t>(content.size()));
  bytes.swap(next);
  return reparse();
}

bool TPoolObject::reparse(uint8_t vtVersion) {
  TRecordView next;
  const TRecordResult r = parseRecord(bytes.data(), bytes.size(), vtVersion, next);
  if (r.error != TRecordError::None || next.length != bytes.size()) return false;
  view = next;
  return true;
}

const TPoolObject* TObjectPool::find(uint16_t id) const {
  const auto it = index_.find(id);
  return it == index_.end() ? nullptr : &objects_[it->second];
}

TPoolObject* TObjectPool::find(uint16_t id) {
  const auto it = index_.find(id);
  return it == index_.end() ? nullptr : &objects_[it->second];
}

void TObjectPool::put(TPoolObject object) {
  const auto it = index_.find(object.id());
  if (it != index_.end()) {
    objects_[it->second] = std::move(object);
    return;
  }
  index_[object.id()] = objects_.size();
  objects_.push_back(std::move(object));
}

bool TObjectPool::remove(uint16_t id) {
  const auto it = index_.find(id);
  if (it == index_.end()) return false;
  objects_.erase(objects_.begin() + static_cast<std::ptrdiff_t>(it->second));
  index_.clear();
  for (size_t i = 0; i < objects_.size(); ++i) index_[objects_[i].id()] = i;
  return true;
}

void TObjectPool::clear() {
  objects_.clear();
  index_.clear();
}

std::vector<uint8_t> TObjectPool::pack() const {
  std::vector<uint8_t> out;
  out.reserve(byteSize());
  for (const TPoolObject& o : objects_) out.insert(out.end(), o.bytes.begin(), o.bytes.end());
  return out;
}

size_t TObjectPool::byteSize() const {
  size_t n = 0;
  for (const TPoolObject& o : objects_) n += o.bytes.size();
  return n;
}

const TPoolObject* TObjectPool::workingSet() const {
  for (const TPoolObject& o : objects_)
    if (o.type() == ObjType::WorkingSet) return &o;
  return nullptr;
}

}  // namespace SimVt
