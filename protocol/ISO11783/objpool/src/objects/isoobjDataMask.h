// The Data Mask object (type 1): a screen of the working set with its soft-key mask.
#pragma once

#include "protocol/ISO11783/objpool/src/objects/isoobjBaseMask.h"

class isoobjDataMask : public isoobjBaseMask {
public:
  static constexpr uint32_t kType = 1;

  isoobjDataMask(ObjectPool* pool, uint16_t objectId, uint16_t softKeyMask, ISO_COLOUR backgroundColour)
      : isoobjBaseMask(pool, objectId, kType, softKeyMask, backgroundColour) {}

  static size_t GetRecordLength(const uint8_t* record, size_t available);
  void eventHandler(TIsoEventBase& event, int32_t depth) override { isoobjBaseMask::eventHandler(event, depth); }
  uint32_t GetPackedSize() const override;
  uint8_t* Pack(uint8_t* out) const override;
  const uint8_t* Unpack(const uint8_t* in, size_t available) override;
};
