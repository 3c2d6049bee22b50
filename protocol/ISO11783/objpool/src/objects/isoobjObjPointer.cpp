// The Object Pointer object: resolution of pointer chains, reference checks, the change-value event and its record.
#include "protocol/ISO11783/objpool/src/objects/isoobjObjPointer.h"

#include <algorithm>
#include <vector>

#include "protocol/ISO11783/objpool/src/pool/objectPool.h"

isoobjObjPointer::Chain isoobjObjPointer::follow(TIsoVisitedList& visited, isobaseObj*& target,
                                                 const isoobjObjPointer*& broken) const {
  // Short chains are searched in the list; a long one gets a set of the ids seen, so that a
  // chain through thousands of pointers costs one step per pointer.
  constexpr size_t kListSearch = 32;
  std::vector<bool> seenIds;
  const auto wasVisited = [&](uint16_t id) {
    if (seenIds.empty() && visited.size() > kListSearch) {
      seenIds.assign(0x10000, false);
      for (const auto& entry : visited) seenIds[entry.first] = true;
    }
    if (!seenIds.empty()) return static_cast<bool>(seenIds[id]);
    return std::any_of(visited.begin(), visited.end(),
                       [id](const std::pair<uint16_t, uint32_t>& entry) { return entry.first == id; });
  };
  const isoobjObjPointer* pointer = this;
  target = nullptr;
  broken = nullptr;
  for (;;) {
    ObjectPool* pool = pointer->getObjectPool();
    isobaseObj* next = nullptr;
    if (pool != nullptr && pointer->mValue != kIsoNoObject) {
      next = pool->GetObject(pointer->mValue, kIsoAnyType);
      if (next == nullptr) broken = pointer;
    }
    const auto* nextPointer = dynamic_cast<const isoobjObjPointer*>(next);
    const uint16_t ownId = pointer->getObjectId();
    const bool seen = wasVisited(ownId);
    visited.emplace_back(ownId, pointer->mChangeCount);
    if (!seenIds.empty()) seenIds[ownId] = true;
    if (nextPointer != nullptr && seen) return Chain::kLoop;
    if (nextPointer == nullptr) {
      target = next;
      return broken != nullptr ? Chain::kMissing : Chain::kTarget;
    }
    pointer = nextPointer;
  }
}

isobaseObj* isoobjObjPointer::Resolve() {
  TIsoVisitedList visited;
  return Resolve(visited);
}

isobaseObj* isoobjObjPointer::Resolve(TIsoVisitedList& visited) {
  isobaseObj* target = nullptr;
  const isoobjObjPointer* broken = nullptr;
  follow(visited, target, broken);
  return target;
}

bool isoobjObjPointer::CheckReferences(int32_t errorSlot) {
  ObjectPool* pool = getObjectPool();
  if (pool == nullptr) return false;
  TIsoVisitedList visited;
  isobaseObj* target = nullptr;
  const isoobjObjPointer* broken = nullptr;
  const Chain chain = follow(visited, target, broken);
  if (chain == Chain::kMissing)
    pool->SetError(errorSlot, ObjectPool::kErrorMissingPointerTarget, broken->getObjectId(), kType, kIsoNoObject,
                   kIsoNoObject);
  return chain == Chain::kTarget;
}

bool isoobjObjPointer::Validate(int32_t errorSlot, uint16_t parentId) {
  if (!CheckReferences(errorSlot)) return false;
  isobaseObj* target = Resolve();
  return target == nullptr || target->Validate(errorSlot, parentId);
}

ISO_COLOUR isoobjObjPointer::GetBackgroundColour() const {
  TIsoVisitedList visited;
  isobaseObj* target = nullptr;
  const isoobjObjPointer* broken = nullptr;
  follow(visited, target, broken);
  return target != nullptr ? target->GetBackgroundColour() : 1;
}

void isoobjObjPointer::eventHandler(TIsoEventBase& event, int32_t depth) {
  bool handled = false;
  uint8_t errors = 0;
  if (event.GetCode() == kEvChangeValue) {
    handled = true;
    const auto* change = dynamic_cast<const TIsoEventNumericValue*>(&event);
    if (change == nullptr) {
      errors |= kErrInvalidObject;
    } else if (change->GetValue() > 0xFFFF) {
      errors |= kErrInvalidAttribute;
    } else if (getObjectPool() != nullptr && change->GetValue() != mValue) {
      SetValue(static_cast<uint16_t>(change->GetValue()));
      notify(kEvObjectChanged, kIsoNoObject);
    }
  }
  event.MarkHandled(handled);
  event.AddErrorBits(errors);
  isobaseObj::eventHandler(event, depth);
}

uint8_t* isoobjObjPointer::Pack(uint8_t* out) const {
  TRecordWriter w(out);
  packHeader(w);
  w.u16(mValue);
  return w.position();
}

const uint8_t* isoobjObjPointer::Unpack(const uint8_t* in, size_t available) {
  TRecordReader r(in, available);
  if (!unpackHeader(r)) return nullptr;
  const uint16_t value = r.u16();
  if (!r.ok()) return nullptr;
  SetValue(value);
  return r.position();
}
