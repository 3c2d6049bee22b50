// The Output Number object (type 12): a number field that shows a raw value, its own or a Number Variable's, as (raw + offset) x scale.
#pragma once

#include "protocol/ISO11783/objpool/src/base/isobaseMacro.h"

class isoobjOutputNumber : public isobaseMacro {
public:
  static constexpr uint32_t kType = 12;

  // The value is the shown value; the raw value is kept.
  isoobjOutputNumber(ObjectPool* pool, uint16_t objectId, uint16_t width, uint16_t height, uint16_t fontAttributes,
                     uint16_t variableReference, double value, float scale, uint8_t numberOfDecimals, int32_t offset,
                     uint8_t options, uint8_t justification, ISO_COLOUR backgroundColour, uint8_t format);

  ISO_COLOUR GetBackgroundColour() const override { return mBackgroundColour; }
  bool SetBackgroundColour(ISO_COLOUR colour) override {
    mBackgroundColour = colour;
    return true;
  }
  uint16_t GetHeight() const override { return mHeight; }
  uint16_t GetWidth() const override { return mWidth; }
  uint16_t GetFontAttributes() const { return mFontAttributes; }
  // Local change only, while the pool is built.
  void setFontAttributes(uint16_t fontAttributes) { mFontAttributes = fontAttributes; }
  uint8_t GetOptions() const { return mOptions; }
  uint16_t GetVariableReference() const { return mVariableReference; }
  // Local change only (0xFFFF: the own value is shown).
  void SetVariableReference(uint16_t variableReference) { mVariableReference = variableReference; }
  int32_t GetOffset() const { return mOffset; }
  float GetScale() const { return mScale; }
  uint8_t GetNumberOfDecimals() const { return mNumberOfDecimals; }
  uint8_t GetFormat() const { return mFormat; }
  uint8_t GetJustification() const { return mJustification; }
  uint32_t GetOwnValue() const { return mValue; }

  // The referenced Number Variable's value, else the own one.
  uint32_t GetRawValue() const;
  double GetValue() const;
  // Stores the raw value of the shown value locally (in the Number Variable when there is one);
  // nothing is sent to the VT.
  void SetValue(double value);

  static double CalculateRealValue(uint32_t raw, float scale, int32_t offset);
  static uint32_t CalculateRawValue(double value, float scale, int32_t offset);
  double ToRealValue(uint32_t raw) const { return CalculateRealValue(raw, mScale, mOffset); }
  uint32_t ToRawValue(double value) const { return CalculateRawValue(value, mScale, mOffset); }

  static size_t RecordLength(const uint8_t* record, size_t available) {
    return isoRecordLength(record, available, 29, {{28, 2}});
  }
  void eventHandler(TIsoEventBase& event, int32_t depth) override;
  uint32_t GetPackedSize() const override { return 29 + 2 * static_cast<uint32_t>(GetMacroCount()); }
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
  uint32_t mValue = 0;
  int32_t mOffset;
  float mScale;
  uint8_t mNumberOfDecimals;
  uint8_t mFormat;
  uint8_t mJustification;
};
