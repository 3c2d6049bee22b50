// The Output Linear Bar Graph object (type 18): a bar with ticks and a target line, its values own or from Number Variables.
#pragma once

#include "protocol/ISO11783/objpool/src/base/isobaseMacro.h"

class isoobjLinearBarGraph : public isobaseMacro {
public:
  static constexpr uint32_t kType = 18;

  isoobjLinearBarGraph(ObjectPool* pool, uint16_t objectId, uint16_t width, uint16_t height, uint16_t minimum,
                       uint16_t maximum, uint8_t options, uint8_t ticks, uint16_t variableReference, uint16_t value,
                       uint16_t targetVariableReference, uint16_t targetValue, ISO_COLOUR colour,
                       ISO_COLOUR targetLineColour);

  uint16_t GetHeight() const override { return mHeight; }
  uint16_t GetWidth() const override { return mWidth; }
  // The variable's value limited to 65535, else the own value.
  uint16_t GetValue() const;
  // The low 16 bits of the target variable's value, else the own target value.
  uint16_t GetTargetValue() const;

  static size_t GetRecordLength(const uint8_t* record, size_t available) {
    return isoRecordLength(record, available, 24, {{23, 2}});
  }
  void eventHandler(TIsoEventBase& event, int32_t depth) override;
  uint32_t GetPackedSize() const override { return 24 + 2 * static_cast<uint32_t>(GetMacroCount()); }
  uint8_t* Pack(uint8_t* out) const override;
  const uint8_t* Unpack(const uint8_t* in, size_t available) override;
  bool Scale(float factor, const TIsoPos& offset) override;

private:
  uint16_t mWidth;
  uint16_t mHeight;
  ISO_COLOUR mColour;
  ISO_COLOUR mTargetLineColour;
  uint8_t mOptions;
  uint8_t mTicks;
  uint16_t mMinimum;
  uint16_t mMaximum;
  uint16_t mVariableReference;
  uint16_t mValue;
  uint16_t mTargetVariableReference;
  uint16_t mTargetValue;
};
