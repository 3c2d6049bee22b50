// The Fill Attributes object (type 25): how shapes are filled: nothing, line colour, fill colour or a picture pattern.
#pragma once

#include "protocol/ISO11783/objpool/src/base/isobaseMacro.h"

class isoobjFillAttrib : public isobaseMacro {
public:
  static constexpr uint32_t kType = 25;

  isoobjFillAttrib(ObjectPool* pool, uint16_t objectId, uint8_t fillType, ISO_COLOUR colour, uint16_t pattern)
      : isobaseMacro(pool, objectId, kType), mFillType(fillType), mColour(colour), mPattern(pattern) {}

  uint8_t getFillType() const { return mFillType; }
  ISO_COLOUR getFillColour() const { return mColour; }
  uint16_t getFillPattern() const { return mPattern; }
  void setFillType(uint8_t fillType) { mFillType = fillType; }
  void setFillColour(ISO_COLOUR colour) { mColour = colour; }
  void setFillPattern(uint16_t pattern) { mPattern = pattern; }

  static size_t GetRecordLength(const uint8_t* record, size_t available) {
    return isoRecordLength(record, available, 8, {{7, 2}});
  }
  void eventHandler(TIsoEventBase& event, int32_t depth) override;
  uint32_t GetPackedSize() const override { return 8 + 2 * static_cast<uint32_t>(GetMacroCount()); }
  uint8_t* Pack(uint8_t* out) const override;
  const uint8_t* Unpack(const uint8_t* in, size_t available) override;

private:
  uint8_t mFillType;  // 0 none, 1 line colour, 2 fill colour, 3 pattern
  ISO_COLOUR mColour;
  uint16_t mPattern;  // a Picture Graphic, kIsoNoObject for none
};
