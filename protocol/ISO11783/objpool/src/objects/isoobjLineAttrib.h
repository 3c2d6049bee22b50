// The Line Attributes object (type 24): colour, width and dash pattern of lines and borders.
#pragma once

#include "protocol/ISO11783/objpool/src/base/isobaseMacro.h"

class isoobjLineAttrib : public isobaseMacro {
public:
  static constexpr uint32_t kType = 24;
  static constexpr uint16_t kSolid = 0xFFFF;

  isoobjLineAttrib(ObjectPool* pool, uint16_t objectId, uint8_t lineWidth, uint16_t lineArt, ISO_COLOUR colour)
      : isobaseMacro(pool, objectId, kType), mColour(colour), mWidth(lineWidth), mLineArt(lineArt) {}

  ISO_COLOUR getLineColour() const { return mColour; }
  uint8_t getLineWidth() const { return mWidth; }
  uint16_t getLineArt() const { return mLineArt; }
  void setLineColour(ISO_COLOUR colour) { mColour = colour; }
  void setLineWidth(uint8_t width) { mWidth = width; }
  void setLineArt(uint16_t lineArt) { mLineArt = lineArt; }

  static size_t GetRecordLength(const uint8_t* record, size_t available) {
    return isoRecordLength(record, available, 8, {{7, 2}});
  }
  void eventHandler(TIsoEventBase& event, int32_t depth) override;
  uint32_t GetPackedSize() const override { return 8 + 2 * static_cast<uint32_t>(GetMacroCount()); }
  uint8_t* Pack(uint8_t* out) const override;
  const uint8_t* Unpack(const uint8_t* in, size_t available) override;
  // A line that is there stays at least one pixel wide.
  bool Scale(float factor, const TIsoPos& offset) override;

private:
  ISO_COLOUR mColour;
  uint8_t mWidth;
  uint16_t mLineArt;
};
