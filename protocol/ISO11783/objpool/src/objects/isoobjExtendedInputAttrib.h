// The Extended Input Attributes object (type 38): the character ranges per code plane an input string accepts or refuses.
#pragma once

#include <vector>

#include "protocol/ISO11783/objpool/src/base/isobaseObj.h"

class isoobjExtendedInputAttrib : public isobaseObj {
public:
  static constexpr uint32_t kType = 38;
  struct TRange {
    uint16_t first = 0;
    uint16_t last = 0;
  };
  struct TCodePlane {
    uint8_t number = 0;
    std::vector<TRange> ranges;
  };

  isoobjExtendedInputAttrib(ObjectPool* pool, uint16_t objectId, uint8_t validationType, uint8_t codePlanes);

  uint8_t GetValidationType() const { return mValidationType; }
  uint8_t GetCodePlaneCount() const { return static_cast<uint8_t>(mPlanes.size()); }
  const TCodePlane* GetCodePlane(uint32_t index) const { return index < mPlanes.size() ? &mPlanes[index] : nullptr; }
  // Every plane becomes number 0 without ranges.
  void SetCodePlaneCount(uint8_t count);
  // The plane's ranges become count zero ranges; an index past the planes is ignored.
  void SetRangeCount(uint32_t planeIndex, uint8_t count);
  bool SetCodePlane(uint32_t planeIndex, uint8_t number, const std::vector<TRange>& ranges);

  static size_t GetRecordLength(const uint8_t* record, size_t available);
  void eventHandler(TIsoEventBase& event, int32_t depth) override { isobaseObj::eventHandler(event, depth); }
  uint32_t GetPackedSize() const override;
  uint8_t* Pack(uint8_t* out) const override;
  const uint8_t* Unpack(const uint8_t* in, size_t available) override;

private:
  uint8_t mValidationType;
  std::vector<TCodePlane> mPlanes;
};
