// The Auxiliary Function object (type 29): a function the working set offers for auxiliary assignment, drawn by its children.
#pragma once

#include "protocol/ISO11783/objpool/src/base/isobaseChild.h"

class isoobjAuxFunc : public isobaseChild {
public:
  static constexpr uint32_t kType = 29;

  isoobjAuxFunc(ObjectPool* pool, uint16_t objectId, uint8_t functionType, ISO_COLOUR backgroundColour)
      : isobaseChild(pool, objectId, kType), mBackgroundColour(backgroundColour), mFunctionType(functionType) {}

  ISO_COLOUR GetBackgroundColour() const override { return mBackgroundColour; }
  bool UsesAreaOffset() const override { return true; }
  uint8_t GetFunctionType() const { return mFunctionType; }

  static size_t GetRecordLength(const uint8_t* record, size_t available);
  // Handles no event and, unlike the type-2 classes, does not pass the child-position events to
  // its child list: they end unhandled.
  void eventHandler(TIsoEventBase& event, int32_t depth) override { isobaseMacro::eventHandler(event, depth); }
  uint32_t GetPackedSize() const override { return 6 + 6 * GetChildCount(); }
  uint8_t* Pack(uint8_t* out) const override;
  const uint8_t* Unpack(const uint8_t* in, size_t available) override;

private:
  ISO_COLOUR mBackgroundColour;
  uint8_t mFunctionType;
};
