// The Input String object (type 8): a text field of fixed length with its font, input attributes and options.
#pragma once

#include <vector>

#include "protocol/ISO11783/objpool/src/base/isobaseMacro.h"

class isoobjInputString : public isobaseMacro {
public:
  static constexpr uint32_t kType = 8;

  // With a variable reference the text is ignored and the field has no value of its own;
  // otherwise a length of 0 takes the text's own length.
  isoobjInputString(ObjectPool* pool, uint16_t objectId, uint16_t width, uint16_t height, uint16_t fontAttributes,
                    const uint8_t* text, uint8_t length, uint16_t variableReference, uint16_t inputAttributes,
                    bool enabled, uint8_t options, uint8_t justification, ISO_COLOUR backgroundColour);

  bool IsEnabled() const override { return mEnabled; }
  bool IsDisabled() const override { return !mEnabled; }
  void SetEnabled(bool on) override { mEnabled = on; }
  ISO_COLOUR GetBackgroundColour() const override { return mBackgroundColour; }
  bool SetBackgroundColour(ISO_COLOUR colour) override {
    mBackgroundColour = colour;
    return true;
  }
  uint16_t GetHeight() const override { return mHeight; }
  uint16_t GetWidth() const override { return mWidth; }
  uint16_t GetFontAttributes() const { return mFontAttributes; }
  // Local changes only (the widgets tell the VT through their records).
  void setFontAttributes(uint16_t fontAttributes) { mFontAttributes = fontAttributes; }
  void setSize(const TIsoSize& size) {
    mWidth = size.width;
    mHeight = size.height;
  }
  uint16_t GetInputAttributes() const { return mInputAttributes; }
  uint16_t GetVariableReference() const { return mVariableReference; }
  uint8_t GetOptions() const { return mOptions; }
  uint8_t GetJustification() const { return mJustification; }

  // The object a value change is addressed to: the String Variable, else the field itself.
  uint16_t GetValueObjectId() const;
  // Replaces the field's own text; its length becomes the text's.
  bool SetValue(const uint8_t* text, uint8_t length);
  // The field's own text (blank-padded to the length, zero-terminated; empty without one).
  uint8_t GetValueLength() const { return mLength; }
  const uint8_t* GetValueText() const;

  static size_t GetRecordLength(const uint8_t* record, size_t available);
  void eventHandler(TIsoEventBase& event, int32_t depth) override;
  uint32_t GetPackedSize() const override { return 19u + mLength + 2 * static_cast<uint32_t>(GetMacroCount()); }
  uint8_t* Pack(uint8_t* out) const override;
  const uint8_t* Unpack(const uint8_t* in, size_t available) override;
  bool Scale(float factor, const TIsoPos& offset) override;

private:
  uint16_t mWidth;
  uint16_t mHeight;
  ISO_COLOUR mBackgroundColour;
  uint16_t mFontAttributes;
  uint16_t mInputAttributes;  // Input Attributes or Extended Input Attributes
  uint8_t mOptions;
  uint16_t mVariableReference;
  uint8_t mJustification;
  uint8_t mLength = 0;
  std::vector<uint8_t> mValue;  // mLength + 3 bytes, or none
  bool mEnabled;
};
