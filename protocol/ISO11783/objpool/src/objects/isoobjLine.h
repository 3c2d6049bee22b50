// The Output Line object (type 13): a line across its box, drawn with a Line Attributes object.
#pragma once

#include "protocol/ISO11783/objpool/src/base/isobaseMacro.h"

class isoobjLine : public isobaseMacro {
public:
  static constexpr uint32_t kType = 13;

  // Direction 0 draws from the top-left to the bottom-right corner, 1 from the bottom-left.
  isoobjLine(ObjectPool* pool, uint16_t objectId, uint16_t width, uint16_t height, uint16_t lineAttributes,
             uint8_t direction)
      : isobaseMacro(pool, objectId, kType),
        mLineAttributes(lineAttributes),
        mWidth(width),
        mHeight(height),
        mDirection(direction) {}

  uint16_t GetHeight() const override { return mHeight; }
  uint16_t GetWidth() const override { return mWidth; }
  uint16_t GetLineAttributes() const { return mLineAttributes; }
  uint8_t GetDirection() const { return mDirection; }

  static size_t GetRecordLength(const uint8_t* record, size_t available) {
    return isoRecordLength(record, available, 11, {{10, 2}});
  }
  void eventHandler(TIsoEventBase& event, int32_t depth) override;
  uint32_t GetPackedSize() const override { return 11 + 2 * static_cast<uint32_t>(GetMacroCount()); }
  uint8_t* Pack(uint8_t* out) const override;
  const uint8_t* Unpack(const uint8_t* in, size_t available) override;
  bool Scale(float factor, const TIsoPos& offset) override;
  void ScaleCommand(float factor, const TIsoPos& offset, IsoPoolCodec::TIsoCommand& command) override;

private:
  uint16_t mLineAttributes;
  uint16_t mWidth;
  uint16_t mHeight;
  uint8_t mDirection;
};
