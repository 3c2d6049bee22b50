// The Picture Graphic object (type 20): a bitmap the VT draws at a chosen width, its raw data kept as the record carries it.
#pragma once

#include <vector>

#include "protocol/ISO11783/objpool/src/base/isobaseMacro.h"

class isoobjPictureGraphic : public isobaseMacro {
public:
  static constexpr uint32_t kType = 20;
  static constexpr uint8_t kRunLength = 4;           // option bit: the raw data is run-length encoded
  static constexpr uint16_t kWholeFactors = 0x0001;  // scaling flag: scale by whole factors only

  enum : uint8_t { kMonochrome = 0, kColours16 = 1, kColours256 = 2 };

  // A width of 0 shows the picture at its actual width.
  isoobjPictureGraphic(ObjectPool* pool, uint16_t objectId, uint16_t actualWidth, uint16_t actualHeight,
                       uint32_t rawDataSize, const uint8_t* rawData, uint8_t format, uint8_t options,
                       ISO_COLOUR transparencyColour, uint16_t width);

  uint16_t GetHeight() const override { return mHeight; }
  uint16_t GetWidth() const override { return mWidth; }
  uint16_t GetActualWidth() const { return mActualWidth; }
  uint16_t GetActualHeight() const { return mActualHeight; }
  uint8_t GetFormat() const { return mFormat; }
  uint8_t GetOptions() const { return mOptions; }
  ISO_COLOUR GetTransparencyColour() const { return mTransparencyColour; }
  uint32_t GetRawDataSize() const { return static_cast<uint32_t>(mRawData.size()); }
  const uint8_t* GetRawData() const { return mRawData.empty() ? nullptr : mRawData.data(); }
  uint16_t GetScalingFlags() const { return mScalingFlags; }
  // The pool's scaling flags as the picture keeps them (taken from the pool at construction).
  void SetScalingFlags(uint16_t flags) { mScalingFlags = flags; }

  // A copy of size bytes of data (true); with neither, no data (true); with only one of them no
  // data and false.
  bool SetRawData(uint32_t size, const uint8_t* data);
  // The displayed height from the width, rounded to the nearest: 0 without an actual width.
  void UpdateHeight();
  void SetWidth(uint16_t width);
  void SetActualSize(uint16_t actualWidth, uint16_t actualHeight);
  void SetFormat(uint8_t format) { mFormat = format; }
  void SetOptions(uint8_t options) { mOptions = options; }
  void SetTransparencyColour(ISO_COLOUR colour) { mTransparencyColour = colour; }

  // Monochrome to 256 colours (pixel values 0 and 1, one byte each); true with nothing to do for
  // the same format. False, nothing changed, for another pair of formats or run-length data.
  bool ConvertTo8Bit(uint8_t newFormat);
  // Every pixel of 256-colour data of colour from becomes to; false for other formats.
  bool ReplaceColour(uint8_t from, uint8_t to);

  static size_t RecordLength(const uint8_t* record, size_t available);
  void eventHandler(TIsoEventBase& event, int32_t depth) override;
  uint32_t GetPackedSize() const override {
    return 17 + GetRawDataSize() + 2 * static_cast<uint32_t>(GetMacroCount());
  }
  uint8_t* Pack(uint8_t* out) const override;
  const uint8_t* Unpack(const uint8_t* in, size_t available) override;
  // Width and height by the factor (a whole factor with kWholeFactors); the raw data stays.
  bool Scale(float factor, const TIsoPos& offset) override;

private:
  uint16_t mWidth;
  uint16_t mActualWidth;
  uint16_t mActualHeight;
  uint8_t mFormat;
  uint8_t mOptions;
  ISO_COLOUR mTransparencyColour;
  std::vector<uint8_t> mRawData;
  uint16_t mHeight = 0;
  uint16_t mScalingFlags;
};
