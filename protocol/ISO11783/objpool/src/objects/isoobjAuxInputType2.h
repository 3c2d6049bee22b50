// The Auxiliary Input type 2 object (type 32): an input of the type-2 auxiliary assignment, drawn by its children.
#pragma once

#include "protocol/ISO11783/objpool/src/base/isobaseChild.h"

class isoobjAuxInputType2 : public isobaseChild {
public:
  static constexpr uint32_t kType = 32;

  isoobjAuxInputType2(ObjectPool* pool, uint16_t objectId, uint8_t functionAttributes, ISO_COLOUR backgroundColour)
      : isobaseChild(pool, objectId, kType), mBackgroundColour(backgroundColour), mFunctionAttributes(functionAttributes) {}

  ISO_COLOUR GetBackgroundColour() const override { return mBackgroundColour; }
  bool SetBackgroundColour(ISO_COLOUR colour) override {
    mBackgroundColour = colour;
    return true;
  }
  bool UsesAreaOffset() const override { return true; }
  uint8_t GetFunctionAttributes() const { return mFunctionAttributes; }

  static size_t GetRecordLength(const uint8_t* record, size_t available);
  // Handles no event; the child-position events reach the child list.
  void eventHandler(TIsoEventBase& event, int32_t depth) override { isobaseChild::eventHandler(event, depth); }
  uint32_t GetPackedSize() const override { return 6 + 6 * GetChildCount(); }
  uint8_t* Pack(uint8_t* out) const override;
  const uint8_t* Unpack(const uint8_t* in, size_t available) override;

private:
  ISO_COLOUR mBackgroundColour;
  uint8_t mFunctionAttributes;
};
