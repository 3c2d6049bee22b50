// The Graphics Context object (type 36): a drawing canvas with its viewport, cursor, colours and attribute objects.
#pragma once

#include "protocol/ISO11783/objpool/src/base/isobaseObj.h"

class isoobjGraphicsContext : public isobaseObj {
public:
  static constexpr uint32_t kType = 36;
  static constexpr size_t kRecordLength = 31;

  isoobjGraphicsContext(ObjectPool* pool, uint16_t objectId, uint16_t viewportWidth, uint16_t viewportHeight,
                        uint16_t canvasWidth, uint16_t canvasHeight, uint8_t viewportZoom, int16_t viewportX,
                        int16_t viewportY, int16_t cursorX, int16_t cursorY, ISO_COLOUR foregroundColour,
                        ISO_COLOUR backgroundColour, uint16_t fontAttributes, uint16_t lineAttributes,
                        uint16_t fillAttributes, uint8_t format, uint8_t options, ISO_COLOUR transparencyColour);

  ISO_COLOUR GetBackgroundColour() const override { return mBackgroundColour; }
  bool SetBackgroundColour(ISO_COLOUR colour) override {
    mBackgroundColour = colour;
    return true;
  }
  uint16_t GetViewportWidth() const { return mViewportWidth; }
  uint16_t GetViewportHeight() const { return mViewportHeight; }
  uint16_t GetLineAttributes() const { return mLineAttributes; }

  static size_t GetRecordLength(const uint8_t* record, size_t available) {
    return record != nullptr && available >= kRecordLength ? kRecordLength : 0;
  }
  void eventHandler(TIsoEventBase& event, int32_t depth) override { isobaseObj::eventHandler(event, depth); }
  uint32_t GetPackedSize() const override { return kRecordLength; }
  uint8_t* Pack(uint8_t* out) const override;
  const uint8_t* Unpack(const uint8_t* in, size_t available) override;

private:
  uint16_t mViewportWidth;
  uint16_t mViewportHeight;
  int16_t mViewportX;
  int16_t mViewportY;
  uint16_t mCanvasWidth;
  uint16_t mCanvasHeight;
  uint8_t mViewportZoom;
  int16_t mCursorX;
  int16_t mCursorY;
  ISO_COLOUR mForegroundColour;
  ISO_COLOUR mBackgroundColour;
  uint16_t mFontAttributes;
  uint16_t mLineAttributes;
  uint16_t mFillAttributes;
  uint8_t mFormat;
  uint8_t mOptions;
  ISO_COLOUR mTransparencyColour;
};
