// The Key object (type 5): one soft key of a soft-key mask, with its key code and background colour.
#pragma once

#include "protocol/ISO11783/objpool/src/base/isobaseChild.h"

class isoobjKey : public isobaseChild {
public:
  static constexpr uint32_t kType = 5;

  isoobjKey(ObjectPool* pool, uint16_t objectId, uint8_t keyCode, ISO_COLOUR backgroundColour)
      : isobaseChild(pool, objectId, kType), mBackgroundColour(backgroundColour), mKeyCode(keyCode) {}

  ISO_COLOUR GetBackgroundColour() const override { return mBackgroundColour; }
  bool SetBackgroundColour(ISO_COLOUR colour) override {
    mBackgroundColour = colour;
    return true;
  }
  bool UsesAreaOffset() const override { return true; }
  uint8_t GetKeyCode() const { return mKeyCode; }

  static size_t GetRecordLength(const uint8_t* record, size_t available);
  void eventHandler(TIsoEventBase& event, int32_t depth) override;
  uint32_t GetPackedSize() const override;
  uint8_t* Pack(uint8_t* out) const override;
  const uint8_t* Unpack(const uint8_t* in, size_t available) override;

private:
  ISO_COLOUR mBackgroundColour;
  uint8_t mKeyCode;
};
