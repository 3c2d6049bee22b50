// The Font Attributes object: adaptation to the VT, size fitting, change events, scaling and its record.
#include "protocol/ISO11783/objpool/src/objects/isoobjFontAttrib.h"

#include <algorithm>
#include <cmath>

#include "protocol/ISO11783/objpool/src/helpers/fontSizes.h"
#include "protocol/ISO11783/objpool/src/pool/objectPool.h"

namespace {
// A proportional font's character is two thirds as wide as it is high.
constexpr float kWidthPerHeight = 0.66667f;
constexpr uint32_t kLargestSize = 14;
}  // namespace

isoobjFontAttrib::isoobjFontAttrib(ObjectPool* pool, uint16_t objectId, ISO_COLOUR colour, uint32_t sizeCode,
                                   uint32_t style, uint32_t fontType)
    : isobaseMacro(pool, objectId, kType),
      mColour(colour),
      mSize(sizeCode),
      mType(fontType),
      mStyle(style),
      mPixelHeight(static_cast<uint8_t>(isoobjFontHeight(sizeCode))) {
  AdaptToVt();
}

bool isoobjFontAttrib::sizeSupported(uint32_t sizeCode) const {
  const ObjectPool* pool = getObjectPool();
  return pool == nullptr ? sizeCode <= kLargestSize : pool->IsFontSizeSupported(static_cast<int32_t>(sizeCode));
}

uint16_t isoobjFontAttrib::GetCharHeight() const { return isProportional() ? mPixelHeight : isoobjFontHeight(mSize); }

uint16_t isoobjFontAttrib::GetCharWidth() const {
  return isProportional() ? isoTruncToUint16(static_cast<float>(mPixelHeight) * kWidthPerHeight)
                          : isoobjFontWidth(mSize);
}

void isoobjFontAttrib::AdaptToVt() {
  const ObjectPool* pool = getObjectPool();
  // Without a VT to fit, the font stays as it was asked for.
  if (pool == nullptr) return;
  mStyle &= pool->getVtInfo().fontTypeAttributes;
  uint32_t size = isProportional() ? kLargestSize : mSize;
  if (!sizeSupported(size)) size = isoobjNextSmallerFontSize(size, pool);
  if (!isProportional()) {
    mSize = size;
    return;
  }
  mPixelHeight = static_cast<uint8_t>(std::min<uint32_t>(mPixelHeight, isoobjFontHeight(size)));
}

void isoobjFontAttrib::setFontColour(ISO_COLOUR colour) {
  mColour = colour;
  AdaptToVt();
}

void isoobjFontAttrib::setFontType(uint32_t fontType) {
  mType = fontType;
  AdaptToVt();
}

void isoobjFontAttrib::setFontStyle(uint32_t style) {
  mStyle = style;
  AdaptToVt();
}

void isoobjFontAttrib::SetSize(uint32_t sizeCode) {
  mSize = sizeCode;
  mPixelHeight = static_cast<uint8_t>(isoobjFontHeight(sizeCode));
  AdaptToVt();
}

bool isoobjFontAttrib::ScaleAlways(float factor) {
  const bool scalable = mFontScalable;
  mFontScalable = true;
  const bool ok = Scale(factor, TIsoPos(0, 0));
  mFontScalable = scalable;
  return ok;
}

void isoobjFontAttrib::SetSizeFromHeight(uint32_t height, bool snap) {
  const ObjectPool* pool = getObjectPool();
  uint32_t size = sizeSupported(kLargestSize) ? kLargestSize : isoobjNextSmallerFontSize(kLargestSize, pool);
  mPixelHeight = static_cast<uint8_t>(std::min<uint32_t>(height, isoobjFontHeight(size)));
  while (isoobjFontHeight(size) > mPixelHeight) {
    const uint32_t next = isoobjNextSmallerFontSize(size, pool);
    if (next == size) break;
    size = next;
  }
  mSize = size;
  if (snap) mPixelHeight = static_cast<uint8_t>(isoobjFontHeight(size));
}

void isoobjFontAttrib::FitSize(const libbase::TParam<unsigned short>& width,
                               const libbase::TParam<unsigned short>& height, bool snap) {
  float limit = height.isSet() ? static_cast<float>(height.get()) : 255.0f;
  if (width.isSet() && static_cast<float>(width.get()) < limit * kWidthPerHeight)
    limit = std::round(static_cast<float>(width.get()) / kWidthPerHeight);
  SetSizeFromHeight(static_cast<uint32_t>(limit), snap);
}

bool isoobjFontAttrib::StepDownSize() {
  const uint32_t size = isoobjNextSmallerFontSize(mSize, getObjectPool());
  if (size == mSize) return false;
  mSize = size;
  return true;
}

bool isoobjFontAttrib::StepUpSize() {
  const uint32_t size = isoobjNextLargerFontSize(mSize, getObjectPool());
  if (size == mSize) return false;
  mSize = size;
  return true;
}

size_t isoobjFontAttrib::GetRecordLength(const uint8_t* record, size_t available) {
  return isoRecordLength(record, available, 8, {{7, 2}});
}

void isoobjFontAttrib::eventHandler(TIsoEventBase& event, int32_t depth) {
  ObjectPool* pool = getObjectPool();
  bool handled = true;
  uint8_t errors = 0;
  switch (event.GetCode()) {
    case kEvChangeAttribute:
      if (const auto* change = dynamic_cast<const TIsoEventAttribVal*>(&event)) {
        const uint32_t value = change->GetValue<uint8_t>();
        uint32_t* field = nullptr;
        switch (change->GetAttributeId()) {
          case 1: field = &mColour; break;
          case 2: field = &mSize; break;
          case 3: field = &mType; break;
          case 4: field = &mStyle; break;
          default: break;
        }
        if (field == nullptr || vtVersionBelow(2)) {
          errors |= kErrInvalidAttribute;
        } else if (*field != value) {
          *field = value;  // the raw value only: a new size code leaves the pixel height alone
          notify(kEvObjectChanged, kIsoNoObject);
        }
      } else {
        handled = false;
      }
      break;
    case kEvChangeFontAttributes:
      if (const auto* change = dynamic_cast<const TIsoEventFontAttrib*>(&event)) {
        if (pool != nullptr) {
          if (change->GetFontColour() >= static_cast<uint32_t>(pool->GetNumberOfColours())) errors |= kErrInvalidAttribute;
          if (!pool->IsFontSizeSupported(static_cast<int32_t>(change->GetFontSize()))) errors |= kErrInvalidValue;
          if (!pool->IsFontTypeSupported(change->GetFontType())) errors |= kErrValueInUse;
          if (!pool->AreFontStylesSupported(change->GetFontStyle())) errors |= kErrOther;
        }
        if (change->GetFontColour() != mColour || change->GetFontSize() != mSize || change->GetFontType() != mType ||
            change->GetFontStyle() != mStyle) {
          // The valid part of a partly invalid change is applied.
          if (!(errors & kErrInvalidAttribute)) mColour = change->GetFontColour();
          if (!(errors & kErrInvalidValue)) mSize = change->GetFontSize();
          if (!(errors & kErrValueInUse)) mType = change->GetFontType();
          if (!(errors & kErrOther)) mStyle = change->GetFontStyle();
          notify(kEvObjectChanged, getObjectId());
        }
      } else {
        handled = false;
      }
      break;
    default:
      handled = false;
      break;
  }
  AdaptToVt();
  event.MarkHandled(handled);
  event.AddErrorBits(errors);
  isobaseMacro::eventHandler(event, depth);
}

uint8_t* isoobjFontAttrib::Pack(uint8_t* out) const {
  if (!macrosFitRecord()) return nullptr;
  TRecordWriter w(out);
  packHeader(w);
  w.u8(mColour);
  w.u8(isProportional() ? mPixelHeight : mSize);
  w.u8(mType);
  w.u8(mStyle);
  w.u8(static_cast<uint32_t>(GetMacroCount()));
  PackMacros(w);
  return w.position();
}

const uint8_t* isoobjFontAttrib::Unpack(const uint8_t* in, size_t available) {
  TRecordReader r(in, available);
  if (!unpackHeader(r)) return nullptr;
  mColour = r.u8();
  const uint8_t sizeByte = r.u8();
  mType = r.u8();
  mStyle = r.u8();
  if (isProportional()) {
    SetSizeFromHeight(sizeByte, false);
  } else {
    mSize = sizeByte;
    mPixelHeight = static_cast<uint8_t>(isoobjFontHeight(sizeByte));
  }
  if (!UnpackMacros(r, r.u8())) return nullptr;
  return r.position();
}

bool isoobjFontAttrib::Scale(float factor, const TIsoPos&) {
  if (mFontScalable)
    SetSizeFromHeight(isoTruncToUint16(static_cast<float>(GetCharHeight()) * factor), false);
  AdaptToVt();
  return true;
}
