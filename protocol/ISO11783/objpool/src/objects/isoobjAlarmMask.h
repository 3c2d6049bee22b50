// The Alarm Mask object (type 2): a mask with a priority and an acoustic signal.
#pragma once

#include "protocol/ISO11783/objpool/src/objects/isoobjBaseMask.h"

class isoobjAlarmMask : public isoobjBaseMask {
public:
  static constexpr uint32_t kType = 2;

  isoobjAlarmMask(ObjectPool* pool, uint16_t objectId, uint16_t softKeyMask, uint8_t priority, uint8_t acousticSignal,
                  ISO_COLOUR backgroundColour)
      : isoobjBaseMask(pool, objectId, kType, softKeyMask, backgroundColour),
        mPriority(priority),
        mAcousticSignal(acousticSignal) {}

  uint8_t GetPriority() const override { return mPriority; }
  uint8_t GetAcousticSignal() const override { return mAcousticSignal; }

  static size_t GetRecordLength(const uint8_t* record, size_t available);
  void eventHandler(TIsoEventBase& event, int32_t depth) override;
  uint32_t GetPackedSize() const override;
  uint8_t* Pack(uint8_t* out) const override;
  const uint8_t* Unpack(const uint8_t* in, size_t available) override;

private:
  uint8_t mPriority;        // 0 high, 1 medium, 2 low
  uint8_t mAcousticSignal;  // 0 highest, 1 medium, 2 lowest, 3 none
};
