// The Object Pointer object (type 27): shows another object and can be redirected at run time.
#pragma once

#include "protocol/ISO11783/objpool/src/base/isobaseObj.h"

class isoobjObjPointer : public isobaseObj {
public:
  static constexpr uint32_t kType = 27;

  isoobjObjPointer(ObjectPool* pool, uint16_t objectId, uint16_t value)
      : isobaseObj(pool, objectId, kType), mValue(value) {}

  uint16_t GetValue() const { return mValue; }
  // Points at another object locally; every call counts as a change, also with the same id.
  void SetValue(uint16_t objectId) {
    mValue = objectId;
    ++mChangeCount;
  }
  uint32_t GetChangeCount() const { return mChangeCount; }

  // The object finally shown, following chains of pointers; null for none, a missing object or
  // a loop. The chain is walked, not recursed, so a long chain cannot exhaust the stack.
  isobaseObj* Resolve() override;
  isobaseObj* Resolve(TIsoVisitedList& visited) override;
  // A pointer to an id that names no object records pool error 8; a loop is invalid without one.
  bool CheckReferences(int32_t errorSlot) override;
  bool Validate(int32_t errorSlot, uint16_t parentId) override;
  ISO_COLOUR GetBackgroundColour() const override;

  static size_t GetRecordLength(const uint8_t* record, size_t available) {
    return record != nullptr && available >= 5 ? 5 : 0;
  }
  void eventHandler(TIsoEventBase& event, int32_t depth) override;
  uint32_t GetPackedSize() const override { return 5; }
  uint8_t* Pack(uint8_t* out) const override;
  const uint8_t* Unpack(const uint8_t* in, size_t available) override;

private:
  enum class Chain { kTarget, kMissing, kLoop };
  // Follows the chain from this pointer: the result, the object found (null for none) and the
  // pointer whose value names no object.
  Chain follow(TIsoVisitedList& visited, isobaseObj*& target, const isoobjObjPointer*& broken) const;

  uint16_t mValue;
  uint32_t mChangeCount = 0;
};
