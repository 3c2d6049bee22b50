// The Container object (type 3): a sized group of child objects that can be hidden.
#pragma once

#include "protocol/ISO11783/objpool/src/base/isobaseChild.h"

class isoobjContainer : public isobaseChild {
public:
  static constexpr uint32_t kType = 3;

  isoobjContainer(ObjectPool* pool, uint16_t objectId, uint16_t width, uint16_t height, bool hidden)
      : isobaseChild(pool, objectId, kType), mWidth(width), mHeight(height), mHidden(hidden) {}

  bool IsHidden() const override { return mHidden; }
  bool isHidden() const { return mHidden; }
  uint16_t GetHeight() const override { return mHeight; }
  uint16_t GetWidth() const override { return mWidth; }
  TIsoSize getSize() const { return TIsoSize(mWidth, mHeight); }
  // Local changes only; the VT learns them from the widgets' update records.
  void setSize(const TIsoSize& size) {
    mWidth = size.width;
    mHeight = size.height;
  }
  bool setWidth(uint16_t width) {
    mWidth = width;
    return true;
  }
  bool setHidden(bool hidden) {
    mHidden = hidden;
    return true;
  }

  static size_t GetRecordLength(const uint8_t* record, size_t available);
  void eventHandler(TIsoEventBase& event, int32_t depth) override;
  uint32_t GetPackedSize() const override;
  uint8_t* Pack(uint8_t* out) const override;
  const uint8_t* Unpack(const uint8_t* in, size_t available) override;
  bool Scale(float factor, const TIsoPos& offset) override;
  void ScaleCommand(float factor, const TIsoPos& offset, IsoPoolCodec::TIsoCommand& command) override;

private:
  uint16_t mWidth;
  uint16_t mHeight;
  bool mHidden;
};
