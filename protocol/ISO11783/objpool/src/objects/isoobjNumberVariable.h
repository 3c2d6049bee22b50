// The Number Variable object (type 21): a 32-bit value that input fields and graphs read instead of their own.
#pragma once

#include "protocol/ISO11783/objpool/src/base/isobaseObj.h"

class isoobjNumberVariable : public isobaseObj {
public:
  static constexpr uint32_t kType = 21;

  isoobjNumberVariable(ObjectPool* pool, uint16_t objectId, uint32_t value)
      : isobaseObj(pool, objectId, kType), mValue(value) {}

  // Direct access for the objects that use the variable; no notification.
  uint32_t getValue() const { return mValue; }
  void setValue(uint32_t value) { mValue = value; }

  static size_t GetRecordLength(const uint8_t* record, size_t available) {
    return record != nullptr && available >= 7 ? 7 : 0;
  }
  void eventHandler(TIsoEventBase& event, int32_t depth) override;
  uint32_t GetPackedSize() const override { return 7; }
  uint8_t* Pack(uint8_t* out) const override;
  const uint8_t* Unpack(const uint8_t* in, size_t available) override;

private:
  uint32_t mValue;
};
