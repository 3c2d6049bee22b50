// The Picture Graphic object: raw data, the derived height, conversion to 8 bits, colour replacement, change events, scaling and its record.
#include "protocol/ISO11783/objpool/src/objects/isoobjPictureGraphic.h"

#include <cmath>
#include <new>

#include "protocol/ISO11783/objpool/src/pool/objectPool.h"

isoobjPictureGraphic::isoobjPictureGraphic(ObjectPool* pool, uint16_t objectId, uint16_t actualWidth,
                                           uint16_t actualHeight, uint32_t rawDataSize, const uint8_t* rawData,
                                           uint8_t format, uint8_t options, ISO_COLOUR transparencyColour,
                                           uint16_t width)
    : isobaseMacro(pool, objectId, kType),
      mWidth(width != 0 ? width : actualWidth),
      mActualWidth(actualWidth),
      mActualHeight(actualHeight),
      mFormat(format),
      mOptions(options),
      mTransparencyColour(transparencyColour),
      mScalingFlags(pool != nullptr ? pool->GetPictureScaling() : 0) {
  SetRawData(rawDataSize, rawData);
  UpdateHeight();
}

bool isoobjPictureGraphic::SetRawData(uint32_t size, const uint8_t* data) {
  mRawData.clear();
  mRawData.shrink_to_fit();
  if (size != 0 && data != nullptr) {
    mRawData.assign(data, data + size);
    return true;
  }
  return size == 0 && data == nullptr;
}

void isoobjPictureGraphic::UpdateHeight() {
  if (mActualWidth == 0) {
    mHeight = 0;
  } else if (mWidth == mActualWidth) {
    mHeight = mActualHeight;
  } else {
    const uint32_t height = (static_cast<uint32_t>(mActualHeight) * mWidth + mActualWidth / 2u) / mActualWidth;
    mHeight = static_cast<uint16_t>(height);
  }
}

void isoobjPictureGraphic::SetWidth(uint16_t width) {
  mWidth = width;
  UpdateHeight();
}

void isoobjPictureGraphic::SetActualSize(uint16_t actualWidth, uint16_t actualHeight) {
  mActualWidth = actualWidth;
  mActualHeight = actualHeight;
  UpdateHeight();
}

bool isoobjPictureGraphic::ConvertTo8Bit(uint8_t newFormat) {
  if (newFormat == mFormat) return true;
  if (mFormat != kMonochrome || newFormat != kColours256) return false;
  // Run-length pairs are not rows of pixels: converting them would give the VT garbage.
  if ((mOptions & kRunLength) != 0 && !mRawData.empty()) return false;
  if (!mRawData.empty()) {
    const size_t width = mActualWidth;
    const size_t rowBytes = (width + 7) / 8;
    std::vector<uint8_t> pixels;
    try {
      pixels.assign(width * mActualHeight, 0);
    } catch (const std::bad_alloc&) {
      return false;
    }
    for (size_t row = 0; row < mActualHeight; ++row) {
      for (size_t column = 0; column < width; ++column) {
        const size_t source = row * rowBytes + column / 8;
        // Rows beyond the stored data (data shorter than its rows need) stay colour 0.
        if (source < mRawData.size()) pixels[row * width + column] = (mRawData[source] >> (7 - column % 8)) & 1u;
      }
    }
    mRawData.swap(pixels);
  }
  mFormat = kColours256;
  return true;
}

bool isoobjPictureGraphic::ReplaceColour(uint8_t from, uint8_t to) {
  if (from == to) return true;
  if (mFormat != kColours256) return false;
  // Run-length data is (count, value) pairs: only the values are colours.
  const bool runLength = (mOptions & kRunLength) != 0;
  for (size_t i = runLength ? 1 : 0; i < mRawData.size(); i += runLength ? 2 : 1)
    if (mRawData[i] == from) mRawData[i] = to;
  return true;
}

size_t isoobjPictureGraphic::RecordLength(const uint8_t* record, size_t available) {
  size_t size = 0;
  size_t macros = 0;
  if (!isoRecordU32(record, available, 12, size) || !isoRecordU8(record, available, 16, macros)) return 0;
  return 17 + size + 2 * macros;
}

void isoobjPictureGraphic::eventHandler(TIsoEventBase& event, int32_t depth) {
  bool handled = true;
  uint8_t errors = 0;
  if (event.GetCode() == kEvChangeAttribute) {
    if (const auto* change = dynamic_cast<const TIsoEventAttribVal*>(&event)) {
      const uint8_t value8 = change->GetValue<uint8_t>();
      bool changed = false;
      switch (change->GetAttributeId()) {
        case 1:
          if (change->GetValue<uint16_t>() != mWidth) {
            SetWidth(change->GetValue<uint16_t>());
            changed = true;
          }
          break;
        case 2: {
          // The run-length flag describes the stored data and stays as it is.
          const uint8_t options = static_cast<uint8_t>((value8 & ~kRunLength) | (mOptions & kRunLength));
          if (options != mOptions) mOptions = options, changed = true;
          break;
        }
        case 3:
          if (value8 != mTransparencyColour) mTransparencyColour = value8, changed = true;
          break;
        default:
          errors |= kErrInvalidAttribute;
          break;
      }
      if (changed) notify(kEvObjectChanged, kIsoNoObject);
    } else {
      handled = false;
    }
  } else {
    handled = false;
  }
  event.MarkHandled(handled);
  event.AddErrorBits(errors);
  isobaseMacro::eventHandler(event, depth);
}

uint8_t* isoobjPictureGraphic::Pack(uint8_t* out) const {
  if (!macrosFitRecord()) return nullptr;
  TRecordWriter w(out);
  packHeader(w);
  w.u16(mWidth);
  w.u16(mActualWidth);
  w.u16(mActualHeight);
  w.u8(mFormat);
  w.u8(mOptions);
  w.u8(mTransparencyColour);
  w.u32(GetRawDataSize());
  w.u8(static_cast<uint32_t>(GetMacroCount()));
  w.bytes(mRawData.data(), mRawData.size());
  PackMacros(w);
  return w.position();
}

const uint8_t* isoobjPictureGraphic::Unpack(const uint8_t* in, size_t available) {
  TRecordReader r(in, available);
  if (!unpackHeader(r)) return nullptr;
  mWidth = r.u16();
  mActualWidth = r.u16();
  mActualHeight = r.u16();
  mFormat = r.u8();
  mOptions = r.u8();
  mTransparencyColour = r.u8();
  const uint32_t size = r.u32();
  const uint8_t macros = r.u8();
  const uint8_t* data = r.bytes(size);
  if (!r.ok()) return nullptr;
  SetRawData(size, size != 0 ? data : nullptr);
  if (!UnpackMacros(r, macros)) return nullptr;
  UpdateHeight();
  return r.position();
}

bool isoobjPictureGraphic::Scale(float factor, const TIsoPos&) {
  if ((mScalingFlags & kWholeFactors) != 0) factor = static_cast<float>(std::floor(static_cast<double>(factor)));
  // The derived height is scaled with the width, not derived anew.
  mWidth = isoScaleSize(mWidth, factor);
  mHeight = isoScaleSize(mHeight, factor);
  return true;
}
