// The Auxiliary Input object (type 30): an input of an auxiliary input unit, drawn by its children.
#pragma once

#include "protocol/ISO11783/objpool/src/base/isobaseChild.h"

class isoobjAuxInput : public isobaseChild {
public:
  static constexpr uint32_t kType = 30;

  isoobjAuxInput(ObjectPool* pool, uint16_t objectId, uint8_t functionType, uint8_t inputId, ISO_COLOUR backgroundColour)
      : isobaseChild(pool, objectId, kType), mBackgroundColour(backgroundColour), mFunctionType(functionType), mInputId(inputId) {}

  ISO_COLOUR GetBackgroundColour() const override { return mBackgroundColour; }
  bool UsesAreaOffset() const override { return true; }
  uint8_t GetFunctionType() const { return mFunctionType; }
  uint8_t GetInputId() const { return mInputId; }

  static size_t GetRecordLength(const uint8_t* record, size_t available);
  // Handles no event and, unlike the type-2 classes, does not pass the child-position events to
  // its child list: they end unhandled.
  void eventHandler(TIsoEventBase& event, int32_t depth) override { isobaseMacro::eventHandler(event, depth); }
  uint32_t GetPackedSize() const override { return 7 + 6 * GetChildCount(); }
  uint8_t* Pack(uint8_t* out) const override;
  const uint8_t* Unpack(const uint8_t* in, size_t available) override;

private:
  ISO_COLOUR mBackgroundColour;
  uint8_t mFunctionType;
  uint8_t mInputId;
};
