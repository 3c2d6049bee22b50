// The Button object (type 6): a sized, latchable button with key code, colours and options.
#pragma once

#include "protocol/ISO11783/objpool/src/base/isobaseChild.h"

class isoobjButton : public isobaseChild {
public:
  static constexpr uint32_t kType = 6;
  // Options bits; 0x40 and 0x80 are invalid.
  static constexpr uint8_t kLatchable = 0x01;
  static constexpr uint8_t kLatchedState = 0x02;
  static constexpr uint8_t kSuppressBorder = 0x04;
  static constexpr uint8_t kTransparent = 0x08;
  static constexpr uint8_t kDisabled = 0x10;
  static constexpr uint8_t kNoBorder = 0x20;

  isoobjButton(ObjectPool* pool, uint16_t objectId, uint16_t width, uint16_t height, uint8_t options, uint8_t keyCode,
               ISO_COLOUR backgroundColour, ISO_COLOUR borderColour);

  bool IsEnabled() const override { return (mOptions & kDisabled) == 0; }
  bool IsDisabled() const override { return !IsEnabled(); }
  void SetEnabled(bool on) override;
  ISO_COLOUR GetBackgroundColour() const override { return mBackgroundColour; }
  bool SetBackgroundColour(ISO_COLOUR colour) override {
    mBackgroundColour = colour;
    return true;
  }
  uint16_t GetHeight() const override { return mHeight; }
  uint16_t GetWidth() const override { return mWidth; }
  void setSize(const TIsoSize& size) {
    mWidth = size.width;
    mHeight = size.height;
  }
  uint8_t GetOptions() const { return mOptions; }
  uint8_t GetKeyCode() const { return mKeyCode; }
  ISO_COLOUR GetBorderColour() const { return mBorderColour; }

  bool IsLatchable() const { return (mOptions & kLatchable) != 0; }
  bool IsLatched() const { return mLatched; }
  // A latchable button takes its latch state from the options.
  void SyncLatchState();
  void Press();
  // A latchable button toggles (and the options follow); another one is let go.
  void Release();

  static size_t GetRecordLength(const uint8_t* record, size_t available);
  void eventHandler(TIsoEventBase& event, int32_t depth) override;
  uint32_t GetPackedSize() const override;
  uint8_t* Pack(uint8_t* out) const override;
  const uint8_t* Unpack(const uint8_t* in, size_t available) override;
  bool Scale(float factor, const TIsoPos& offset) override;

private:
  uint16_t mWidth;
  uint16_t mHeight;
  ISO_COLOUR mBackgroundColour;
  ISO_COLOUR mBorderColour;
  uint8_t mKeyCode;
  uint8_t mOptions;
  bool mLatched = false;
};
