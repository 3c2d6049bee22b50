// The Output String object (type 11): a text field of fixed length, its own text or that of a String Variable.
#pragma once

#include <vector>

#include "protocol/ISO11783/objpool/src/base/isobaseMacro.h"

class isoobjOutputString : public isobaseMacro {
public:
  static constexpr uint32_t kType = 11;

  // A length of 0 with a text takes the text's length in bytes (the marker counted for a wide text).
  isoobjOutputString(ObjectPool* pool, uint16_t objectId, uint16_t width, uint16_t height, uint16_t fontAttributes,
                     const uint8_t* text, uint16_t length, uint16_t variableReference, uint8_t options,
                     uint8_t justification, ISO_COLOUR backgroundColour);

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
  void setJustification(uint8_t justification) { mJustification = justification; }
  // The horizontal part (bits 0-1) only; the vertical part stays.
  void setHorizontalJustification(uint8_t value) {
    mJustification = static_cast<uint8_t>((mJustification & ~0x03u) | (value & 0x03u));
  }
  uint16_t GetVariableReference() const { return mVariableReference; }
  // Local change only (0xFFFF: the own value is shown).
  void SetVariableReference(uint16_t variableReference) { mVariableReference = variableReference; }
  uint8_t GetOptions() const { return mOptions; }
  uint8_t GetJustification() const { return mJustification; }

  // The value takes newSize bytes (the current length when 0) and at most that many bytes of the
  // text (copyLength, or the text's own length when 0); no blanks are added.
  bool SetText(const uint8_t* text, uint16_t copyLength, uint16_t newSize);
  bool SetValue(const uint8_t* text, uint16_t length) { return SetText(text, length, length); }
  // The String Variable's text when one is referenced, else the own value; never null.
  const uint8_t* GetValue() const;
  uint16_t GetLength() const;
  // The own value (length bytes and three zero bytes), null when there is none.
  const uint8_t* GetOwnValue() const { return mValue.empty() ? nullptr : mValue.data(); }
  uint16_t GetOwnLength() const { return mLength; }

  static size_t RecordLength(const uint8_t* record, size_t available);
  void eventHandler(TIsoEventBase& event, int32_t depth) override;
  uint32_t GetPackedSize() const override { return 17u + mLength + 2 * static_cast<uint32_t>(GetMacroCount()); }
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
  uint8_t mJustification;
  uint16_t mLength = 0;
  std::vector<uint8_t> mValue;  // mLength + 3 bytes, or none
};
