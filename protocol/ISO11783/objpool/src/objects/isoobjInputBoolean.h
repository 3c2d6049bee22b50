// The Input Boolean object (type 7): a check box whose value lives in itself or in a Number Variable.
#pragma once

#include "protocol/ISO11783/objpool/src/base/isobaseMacro.h"

class isoobjInputBoolean : public isobaseMacro {
public:
  static constexpr uint32_t kType = 7;

  isoobjInputBoolean(ObjectPool* pool, uint16_t objectId, uint16_t width, uint16_t variableReference, bool value,
                     bool enabled, ISO_COLOUR backgroundColour, uint16_t foregroundColour);

  bool IsEnabled() const override { return mEnabled; }
  bool IsDisabled() const override { return !mEnabled; }
  ISO_COLOUR GetBackgroundColour() const override { return mBackgroundColour; }
  bool SetBackgroundColour(ISO_COLOUR colour) override {
    mBackgroundColour = colour;
    return true;
  }
  // The field is square: its width is its height too.
  uint16_t GetHeight() const override { return mWidth; }
  uint16_t GetWidth() const override { return mWidth; }
  uint16_t GetForegroundColour() const { return mForegroundColour; }
  uint16_t GetVariableReference() const { return mVariableReference; }

  // The object a value change is addressed to: the Number Variable, else the field itself.
  uint16_t GetValueObjectId() const;
  uint32_t GetValue() const;
  void SetValue(uint32_t value);

  static size_t GetRecordLength(const uint8_t* record, size_t available) {
    return isoRecordLength(record, available, 13, {{12, 2}});
  }
  void eventHandler(TIsoEventBase& event, int32_t depth) override;
  uint32_t GetPackedSize() const override { return 13 + 2 * static_cast<uint32_t>(GetMacroCount()); }
  uint8_t* Pack(uint8_t* out) const override;
  const uint8_t* Unpack(const uint8_t* in, size_t available) override;
  bool Scale(float factor, const TIsoPos& offset) override;

private:
  ISO_COLOUR mBackgroundColour;
  uint16_t mWidth;
  uint16_t mForegroundColour;  // a Font Attributes object
  uint16_t mVariableReference;
  bool mValue;
  bool mEnabled;
};
