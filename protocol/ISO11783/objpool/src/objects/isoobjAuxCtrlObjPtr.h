// The Auxiliary Control Designator type 2 Object Pointer (type 33): which designator the VT shows for an auxiliary object.
#pragma once

#include "protocol/ISO11783/objpool/src/base/isobaseObj.h"

class isoobjAuxCtrlObjPtr : public isobaseObj {
public:
  static constexpr uint32_t kType = 33;

  isoobjAuxCtrlObjPtr(ObjectPool* pool, uint16_t objectId, uint16_t value, uint8_t pointerType)
      : isobaseObj(pool, objectId, kType), mPointerType(pointerType), mValue(value) {}

  uint8_t GetPointerType() const { return mPointerType; }
  uint16_t GetValue() const { return mValue; }

  static size_t GetRecordLength(const uint8_t* record, size_t available) {
    return record != nullptr && available >= 6 ? 6 : 0;
  }
  void eventHandler(TIsoEventBase& event, int32_t depth) override { isobaseObj::eventHandler(event, depth); }
  uint32_t GetPackedSize() const override { return 6; }
  uint8_t* Pack(uint8_t* out) const override;
  const uint8_t* Unpack(const uint8_t* in, size_t available) override;

private:
  uint8_t mPointerType;
  uint16_t mValue;
};
