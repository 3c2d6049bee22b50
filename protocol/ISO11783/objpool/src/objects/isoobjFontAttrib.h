// The Font Attributes object (type 23): colour, size, type and style of a text, fitted to what the VT supports.
#pragma once

#include <cstdint>

#include "protocol/ISO11783/objpool/src/base/isobaseMacro.h"
#include "sw_drv/RTkernel/linux/src/libbaseParam.h"

class isoobjFontAttrib : public isobaseMacro {
public:
  static constexpr uint32_t kType = 23;
  static constexpr uint32_t kProportional = 0x80;  // style bit: the size byte is a pixel height

  // Takes the pixel height from the size code and adapts the font to the VT at once.
  isoobjFontAttrib(ObjectPool* pool, uint16_t objectId, ISO_COLOUR colour, uint32_t sizeCode, uint32_t style,
                   uint32_t fontType);

  ISO_COLOUR getFontColour() const { return mColour; }
  uint32_t getFontSize() const { return mSize; }
  uint32_t getFontType() const { return mType; }
  uint32_t getFontStyle() const { return mStyle; }
  uint8_t getPixelHeight() const { return mPixelHeight; }
  bool isProportional() const { return (mStyle & kProportional) != 0; }
  // The pixel height of a proportional font, else the size code.
  uint32_t getFontHeight() const { return isProportional() ? mPixelHeight : mSize; }
  uint16_t GetCharHeight() const;
  uint16_t GetCharWidth() const;
  bool IsFontScalable() const { return mFontScalable; }

  // Each setter adapts the font to the VT afterwards.
  void setFontColour(ISO_COLOUR colour);
  void setFontType(uint32_t fontType);
  void setFontStyle(uint32_t style);
  void SetSize(uint32_t sizeCode);
  // Scales once even when the font is fixed in size.
  bool ScaleAlways(float factor);
  // The largest size whose character box fits the given width and height (either may be absent).
  void FitSize(const libbase::TParam<unsigned short>& width, const libbase::TParam<unsigned short>& height, bool snap);
  // The largest supported size not taller than height; with snap the pixel height becomes that
  // size's height, without it a proportional font keeps the height asked for (capped).
  void SetSizeFromHeight(uint32_t height, bool snap);
  bool StepDownSize();
  bool StepUpSize();
  // Drops style bits the VT lacks and replaces an unsupported size by the next smaller one.
  void AdaptToVt();

  void SetFixedSize(bool fixed) override { mFontScalable = !fixed; }
  static size_t GetRecordLength(const uint8_t* record, size_t available);
  void eventHandler(TIsoEventBase& event, int32_t depth) override;
  uint32_t GetPackedSize() const override { return 8 + 2 * static_cast<uint32_t>(GetMacroCount()); }
  uint8_t* Pack(uint8_t* out) const override;
  const uint8_t* Unpack(const uint8_t* in, size_t available) override;
  bool Scale(float factor, const TIsoPos& offset) override;

private:
  bool sizeSupported(uint32_t sizeCode) const;

  ISO_COLOUR mColour;
  uint32_t mSize;
  uint32_t mType;
  uint32_t mStyle;
  uint8_t mPixelHeight;
  bool mFontScalable = true;
};
