// The Output Meter object (type 17): a round dial whose needle shows a value, its own or a Number Variable's.
#pragma once

#include "protocol/ISO11783/objpool/src/base/isobaseMacro.h"

class isoobjOutputMeter : public isobaseMacro {
public:
  static constexpr uint32_t kType = 17;

  // The angles are given in degrees (0 to 360) and kept, as the record has them, in units of 2 degrees.
  isoobjOutputMeter(ObjectPool* pool, uint16_t objectId, uint16_t width, uint16_t minValue, uint16_t maxValue,
                    uint8_t options, uint8_t numberOfTicks, uint16_t variableReference, uint16_t value,
                    uint16_t startAngleDegrees, uint16_t endAngleDegrees, ISO_COLOUR needleColour,
                    ISO_COLOUR borderColour, ISO_COLOUR arcAndTickColour);

  // The meter is square.
  uint16_t GetHeight() const override { return mWidth; }
  uint16_t GetWidth() const override { return mWidth; }
  uint16_t GetStartAngle() const { return mStartAngle; }
  uint16_t GetEndAngle() const { return mEndAngle; }
  uint8_t GetOptions() const { return mOptions; }
  ISO_COLOUR GetNeedleColour() const { return mNeedleColour; }
  // Local changes, before the upload.
  void setOptions(uint8_t options) { mOptions = options; }
  void setNeedleColour(ISO_COLOUR colour) { mNeedleColour = colour; }
  uint16_t GetOwnValue() const { return mValue; }
  // The referenced Number Variable's value cut to 16 bits, else the own value.
  uint16_t GetValue() const;

  static size_t RecordLength(const uint8_t* record, size_t available) {
    return isoRecordLength(record, available, 21, {{20, 2}});
  }
  void eventHandler(TIsoEventBase& event, int32_t depth) override;
  uint32_t GetPackedSize() const override { return 21 + 2 * static_cast<uint32_t>(GetMacroCount()); }
  uint8_t* Pack(uint8_t* out) const override;
  const uint8_t* Unpack(const uint8_t* in, size_t available) override;
  bool Scale(float factor, const TIsoPos& offset) override;

private:
  uint16_t mWidth;
  ISO_COLOUR mNeedleColour;
  ISO_COLOUR mBorderColour;
  ISO_COLOUR mArcAndTickColour;
  uint8_t mOptions;
  uint8_t mNumberOfTicks;
  uint16_t mStartAngle;
  uint16_t mEndAngle;
  uint16_t mMinValue;
  uint16_t mMaxValue;
  uint16_t mVariableReference;
  uint16_t mValue;
};
