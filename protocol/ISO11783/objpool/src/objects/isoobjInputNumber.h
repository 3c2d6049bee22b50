// The Input Number object (type 9): a numeric field whose raw bus value is shown as (raw + offset) x scale.
#pragma once

#include "protocol/ISO11783/objpool/src/base/isobaseMacro.h"

class isoobjInputNumber : public isobaseMacro {
public:
  static constexpr uint32_t kType = 9;
  static constexpr uint8_t kEnabledBit = 0x01;  // of options 2

  // value, minimum and maximum are shown values, stored as raw values.
  isoobjInputNumber(ObjectPool* pool, uint16_t objectId, uint16_t width, uint16_t height, uint16_t fontAttributes,
                    uint16_t variableReference, double value, float scale, uint8_t decimals, double minimum,
                    double maximum, int32_t offset, uint8_t options2, uint8_t options, uint8_t justification,
                    ISO_COLOUR backgroundColour, uint8_t format);

  // shown = (raw + offset) x scale, in double precision.
  static double CalculateRealValue(uint32_t raw, float scale, int32_t offset);
  // raw = round(shown / scale) - offset, halves away from zero, saturated to 0..4294967295; a
  // scale of 0 counts as a quotient of 0.
  static uint32_t CalculateRawValue(double value, float scale, int32_t offset);

  bool IsEnabled() const override { return (mOptions2 & kEnabledBit) != 0; }
  bool IsDisabled() const override { return !IsEnabled(); }
  void SetEnabled(bool on) override;
  ISO_COLOUR GetBackgroundColour() const override { return mBackgroundColour; }
  bool SetBackgroundColour(ISO_COLOUR colour) override {
    mBackgroundColour = colour;
    return true;
  }
  uint16_t GetHeight() const override { return mHeight; }
  uint16_t GetWidth() const override { return mWidth; }
  float GetScale() const { return mScale; }
  int32_t GetOffset() const { return mOffset; }
  uint8_t GetFormat() const { return mFormat; }
  uint8_t GetDecimals() const { return mDecimals; }

  // The object a value change is addressed to: the Number Variable, else the field itself.
  uint16_t GetValueObjectId() const;
  uint32_t GetRawValue() const;
  double GetRealValue() const;
  void SetRealValue(double value);
  double GetMinValue() const { return CalculateRealValue(mMinimum, mScale, mOffset); }
  double GetMaxValue() const { return CalculateRealValue(mMaximum, mScale, mOffset); }
  void SetMinValue(double value) { mMinimum = CalculateRawValue(value, mScale, mOffset); }
  void SetMaxValue(double value) { mMaximum = CalculateRawValue(value, mScale, mOffset); }
  uint32_t GetMinRaw() const { return mMinimum; }
  uint32_t GetMaxRaw() const { return mMaximum; }

  static size_t GetRecordLength(const uint8_t* record, size_t available) {
    return isoRecordLength(record, available, 38, {{37, 2}});
  }
  void eventHandler(TIsoEventBase& event, int32_t depth) override;
  uint32_t GetPackedSize() const override { return 38 + 2 * static_cast<uint32_t>(GetMacroCount()); }
  uint8_t* Pack(uint8_t* out) const override;
  const uint8_t* Unpack(const uint8_t* in, size_t available) override;
  bool Scale(float factor, const TIsoPos& offset) override;

private:
  uint16_t mWidth;
  uint16_t mHeight;
  ISO_COLOUR mBackgroundColour;
  uint16_t mFontAttributes;
  uint8_t mOptions;
  uint16_t mVariableReference;
  uint32_t mValue;
  uint32_t mMinimum;
  uint32_t mMaximum;
  int32_t mOffset;
  float mScale;
  uint8_t mDecimals;
  uint8_t mFormat;  // 0 fixed, 1 exponential
  uint8_t mJustification;
  uint8_t mOptions2;  // bit 0 enabled, bit 1 real-time editing
};
