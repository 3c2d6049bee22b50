// The Graphics Context object's record.
#include "protocol/ISO11783/objpool/src/objects/isoobjGraphicsContext.h"

isoobjGraphicsContext::isoobjGraphicsContext(ObjectPool* pool, uint16_t objectId, uint16_t viewportWidth,
                                             uint16_t viewportHeight, uint16_t canvasWidth, uint16_t canvasHeight,
                                             uint8_t viewportZoom, int16_t viewportX, int16_t viewportY,
                                             int16_t cursorX, int16_t cursorY, ISO_COLOUR foregroundColour,
                                             ISO_COLOUR backgroundColour, uint16_t fontAttributes,
                                             uint16_t lineAttributes, uint16_t fillAttributes, uint8_t format,
                                             uint8_t options, ISO_COLOUR transparencyColour)
    : isobaseObj(pool, objectId, kType),
      mViewportWidth(viewportWidth),
      mViewportHeight(viewportHeight),
      mViewportX(viewportX),
      mViewportY(viewportY),
      mCanvasWidth(canvasWidth),
      mCanvasHeight(canvasHeight),
      mViewportZoom(viewportZoom),
      mCursorX(cursorX),
      mCursorY(cursorY),
      mForegroundColour(foregroundColour),
      mBackgroundColour(backgroundColour),
      mFontAttributes(fontAttributes),
      mLineAttributes(lineAttributes),
      mFillAttributes(fillAttributes),
      mFormat(format),
      mOptions(options),
      mTransparencyColour(transparencyColour) {}

uint8_t* isoobjGraphicsContext::Pack(uint8_t* out) const {
  TRecordWriter w(out);
  packHeader(w);
  w.u16(mViewportWidth);
  w.u16(mViewportHeight);
  w.u16(static_cast<uint16_t>(mViewportX));
  w.u16(static_cast<uint16_t>(mViewportY));
  w.u16(mCanvasWidth);
  w.u16(mCanvasHeight);
  w.u8(mViewportZoom);
  w.u16(static_cast<uint16_t>(mCursorX));
  w.u16(static_cast<uint16_t>(mCursorY));
  w.u8(mForegroundColour);
  w.u8(mBackgroundColour);
  w.u16(mFontAttributes);
  w.u16(mLineAttributes);
  w.u16(mFillAttributes);
  w.u8(mFormat);
  w.u8(mOptions);
  w.u8(mTransparencyColour);
  return w.position();
}

const uint8_t* isoobjGraphicsContext::Unpack(const uint8_t* in, size_t available) {
  TRecordReader r(in, available);
  if (!unpackHeader(r)) return nullptr;
  mViewportWidth = r.u16();
  mViewportHeight = r.u16();
  mViewportX = r.i16();
  mViewportY = r.i16();
  mCanvasWidth = r.u16();
  mCanvasHeight = r.u16();
  mViewportZoom = r.u8();
  mCursorX = r.i16();
  mCursorY = r.i16();
  mForegroundColour = r.u8();
  mBackgroundColour = r.u8();
  mFontAttributes = r.u16();
  mLineAttributes = r.u16();
  mFillAttributes = r.u16();
  mFormat = r.u8();
  mOptions = r.u8();
  mTransparencyColour = r.u8();
  return r.ok() ? r.position() : nullptr;
}
