// The Output Ellipse object (type 15): an ellipse, arc, segment or section in its box.
#pragma once

#include "protocol/ISO11783/objpool/src/base/isobaseMacro.h"

class isoobjEllipse : public isobaseMacro {
public:
  static constexpr uint32_t kType = 15;

  // The angles are given in degrees and kept, as the record has them, in units of 2 degrees.
  isoobjEllipse(ObjectPool* pool, uint16_t objectId, uint16_t width, uint16_t height, uint16_t lineAttributes,
                uint8_t ellipseType, uint16_t startAngleDegrees, uint16_t endAngleDegrees, uint16_t fillAttributes)
      : isobaseMacro(pool, objectId, kType),
        mLineAttributes(lineAttributes),
        mWidth(width),
        mHeight(height),
        mEllipseType(ellipseType),
        mStartAngle(static_cast<uint16_t>(startAngleDegrees / 2)),
        mEndAngle(static_cast<uint16_t>(endAngleDegrees / 2)),
        mFillAttributes(fillAttributes) {}

  uint16_t GetHeight() const override { return mHeight; }
  uint16_t GetWidth() const override { return mWidth; }
  // In units of 2 degrees, as the record has them.
  uint16_t GetStartAngle() const { return mStartAngle; }
  uint16_t GetEndAngle() const { return mEndAngle; }
  // Local changes only, in degrees like the constructor's (kept halved).
  void SetStartAngle(uint16_t degrees) { mStartAngle = static_cast<uint16_t>(degrees / 2); }
  void SetEndAngle(uint16_t degrees) { mEndAngle = static_cast<uint16_t>(degrees / 2); }
  uint8_t GetEllipseType() const { return mEllipseType; }
  uint16_t GetFillAttributes() const { return mFillAttributes; }
  // Local change only; 0xFFFF: no fill.
  void SetFillAttributes(uint16_t fillAttributes) { mFillAttributes = fillAttributes; }

  static size_t GetRecordLength(const uint8_t* record, size_t available) {
    return isoRecordLength(record, available, 15, {{14, 2}});
  }
  void eventHandler(TIsoEventBase& event, int32_t depth) override;
  uint32_t GetPackedSize() const override { return 15 + 2 * static_cast<uint32_t>(GetMacroCount()); }
  uint8_t* Pack(uint8_t* out) const override;
  const uint8_t* Unpack(const uint8_t* in, size_t available) override;
  bool Scale(float factor, const TIsoPos& offset) override;
  void ScaleCommand(float factor, const TIsoPos& offset, IsoPoolCodec::TIsoCommand& command) override;

private:
  uint16_t mLineAttributes;
  uint16_t mWidth;
  uint16_t mHeight;
  uint8_t mEllipseType;  // 0 closed, 1 open, 2 closed segment, 3 closed section
  uint16_t mStartAngle;
  uint16_t mEndAngle;
  uint16_t mFillAttributes;
};
