// The Output Rectangle object (type 14): a box drawn with line and fill attributes, some of its sides suppressed.
#pragma once

#include "protocol/ISO11783/objpool/src/base/isobaseMacro.h"

class isoobjRectangle : public isobaseMacro {
public:
  static constexpr uint32_t kType = 14;

  isoobjRectangle(ObjectPool* pool, uint16_t objectId, uint16_t width, uint16_t height, uint16_t lineAttributes,
                  uint8_t lineSuppression, uint16_t fillAttributes)
      : isobaseMacro(pool, objectId, kType),
        mLineAttributes(lineAttributes),
        mWidth(width),
        mHeight(height),
        mLineSuppression(lineSuppression),
        mFillAttributes(fillAttributes) {}

  uint16_t GetHeight() const override { return mHeight; }
  uint16_t GetWidth() const override { return mWidth; }
  uint16_t GetLineAttributes() const { return mLineAttributes; }
  uint8_t GetLineSuppression() const { return mLineSuppression; }
  uint16_t GetFillAttributes() const { return mFillAttributes; }
  // Local changes only (the widgets tell the VT through their update records); 0xFFFF: no fill.
  void SetFillAttributes(uint16_t fillAttributes) { mFillAttributes = fillAttributes; }
  void SetWidth(uint16_t width) { mWidth = width; }
  void SetHeight(uint16_t height) { mHeight = height; }
  void setLineSuppression(uint8_t lineSuppression) { mLineSuppression = lineSuppression; }

  static size_t RecordLength(const uint8_t* record, size_t available) {
    return isoRecordLength(record, available, 13, {{12, 2}});
  }
  void eventHandler(TIsoEventBase& event, int32_t depth) override;
  uint32_t GetPackedSize() const override { return 13 + 2 * static_cast<uint32_t>(GetMacroCount()); }
  uint8_t* Pack(uint8_t* out) const override;
  const uint8_t* Unpack(const uint8_t* in, size_t available) override;
  bool Scale(float factor, const TIsoPos& offset) override;
  // Change Size and the width and height attributes (2 and 3) of Change Attribute.
  void ScaleCommand(float factor, const TIsoPos& offset, IsoPoolCodec::TIsoCommand& command) override;

private:
  uint16_t mLineAttributes;
  uint16_t mWidth;
  uint16_t mHeight;
  uint8_t mLineSuppression;
  uint16_t mFillAttributes;
};
