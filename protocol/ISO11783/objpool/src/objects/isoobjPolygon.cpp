// The Output Polygon object: its points, change events, rescaling and scaling of itself and of its commands, and its record.
#include "protocol/ISO11783/objpool/src/objects/isoobjPolygon.h"

#include <algorithm>
#include <cstdlib>

#include "protocol/ISO11783/objpool/src/objects/isoobjShapeCommands.h"

namespace {

// coordinate x newSize / oldSize rounded to the nearest; a negative coordinate is rounded as its
// mirror image (halves away from zero). An old size of 0 leaves the coordinate.
int16_t rescale(int16_t coordinate, uint16_t oldSize, uint16_t newSize) {
  if (oldSize == 0) return coordinate;
  const int64_t magnitude = (static_cast<int64_t>(std::abs(coordinate)) * newSize + oldSize / 2) / oldSize;
  const int64_t value = coordinate < 0 ? -magnitude : magnitude;
  return static_cast<int16_t>(std::clamp<int64_t>(value, INT16_MIN, INT16_MAX));
}

// A coordinate times the factor in double precision, truncated toward zero (sign kept).
int16_t scaleCoordinate(int16_t coordinate, float factor) {
  const double product = static_cast<double>(coordinate) * static_cast<double>(factor);
  if (!(product > INT16_MIN - 1.0)) return INT16_MIN;
  if (!(product < INT16_MAX + 1.0)) return INT16_MAX;
  return static_cast<int16_t>(product);
}

}  // namespace

void isoobjPolygon::Rescale(uint16_t width, uint16_t height) {
  const auto scaled = [](int16_t coordinate, uint16_t oldSize, uint16_t newSize) {
    if (oldSize == 0) return coordinate;
    const int64_t value = static_cast<int64_t>(coordinate) * newSize / oldSize;
    return static_cast<int16_t>(std::clamp<int64_t>(value, INT16_MIN, INT16_MAX));
  };
  for (TIsoPos& point : mPoints) {
    point.x = scaled(point.x, mWidth, width);
    point.y = scaled(point.y, mHeight, height);
  }
  mWidth = width;
  mHeight = height;
}

bool isoobjPolygon::SetPoint(uint32_t index, const TIsoPos& point) {
  if (index >= mPoints.size()) return false;
  mPoints[index] = point;
  return true;
}

void isoobjPolygon::rescalePoints(uint16_t newWidth, uint16_t newHeight) {
  for (TIsoPos& point : mPoints) {
    point.x = rescale(point.x, mWidth, newWidth);
    point.y = rescale(point.y, mHeight, newHeight);
  }
}

void isoobjPolygon::eventHandler(TIsoEventBase& event, int32_t depth) {
  bool handled = true;
  uint8_t errors = 0;
  switch (event.GetCode()) {
    case kEvChangeAttribute:
      if (const auto* change = dynamic_cast<const TIsoEventAttribVal*>(&event)) {
        const uint8_t attribute = change->GetAttributeId();
        const uint16_t value16 = change->GetValue<uint16_t>();
        const uint8_t value8 = change->GetValue<uint8_t>();
        bool changed = false;
        auto store = [&changed](auto& field, auto value) {
          if (field != value) field = value, changed = true;
        };
        if (attribute < 1 || attribute > 5 || vtVersionBelow(2)) {
          errors |= kErrInvalidAttribute;
        } else {
          switch (attribute) {
            case 1: store(mWidth, value16); break;
            case 2: store(mHeight, value16); break;
            case 3:
              if (value16 == kIsoNoObject) errors |= kErrInvalidValue;
              else store(mLineAttributes, value16);
              break;
            case 4: store(mFillAttributes, value16); break;
            default:
              if (value8 > 3) errors |= kErrInvalidValue;
              else store(mPolygonType, value8);
              break;
          }
        }
        if (changed) notify(kEvObjectChanged, kIsoNoObject);
      } else {
        handled = false;
      }
      break;
    case kEvChangeSize:
      if (const auto* size = dynamic_cast<const TIsoEventSize*>(&event)) {
        // The points stay where they are; Change Polygon Scale moves them.
        if (size->GetWidth() != mWidth || size->GetHeight() != mHeight) {
          mWidth = size->GetWidth();
          mHeight = size->GetHeight();
          if (!IsHidden()) notify(kEvObjectChanged, getObjectId());
        }
      } else {
        handled = false;
      }
      break;
    case kEvChangePolygonPoint:
      if (const auto* change = dynamic_cast<const TIsoEventItemGeometry*>(&event)) {
        if (change->GetIndex() >= mPoints.size()) {
          errors |= kErrInvalidAttribute;
        } else if (mPoints[change->GetIndex()] != change->GetPosition()) {
          mPoints[change->GetIndex()] = change->GetPosition();
          if (!IsHidden()) notify(kEvObjectChanged, getObjectId());
        }
      } else {
        handled = false;
      }
      break;
    case kEvChangePolygonScale:
      if (const auto* change = dynamic_cast<const TIsoEventItemGeometry*>(&event)) {
        const TIsoSize& size = change->GetSize();
        if (size.width != mWidth || size.height != mHeight) {
          rescalePoints(size.width, size.height);
          mWidth = size.width;
          mHeight = size.height;
          if (!IsHidden()) notify(kEvObjectChanged, getObjectId());
        }
      } else {
        handled = false;
      }
      break;
    default:
      handled = false;
      break;
  }
  event.MarkHandled(handled);
  event.AddErrorBits(errors);
  isobaseMacro::eventHandler(event, depth);
}

uint8_t* isoobjPolygon::Pack(uint8_t* out) const {
  if (!macrosFitRecord() || mPoints.size() > 255) return nullptr;
  TRecordWriter w(out);
  packHeader(w);
  w.u16(mWidth);
  w.u16(mHeight);
  w.u16(mLineAttributes);
  w.u16(mFillAttributes);
  w.u8(mPolygonType);
  w.u8(static_cast<uint32_t>(mPoints.size()));
  w.u8(static_cast<uint32_t>(GetMacroCount()));
  for (const TIsoPos& point : mPoints) {
    w.u16(static_cast<uint16_t>(point.x));
    w.u16(static_cast<uint16_t>(point.y));
  }
  PackMacros(w);
  return w.position();
}

const uint8_t* isoobjPolygon::Unpack(const uint8_t* in, size_t available) {
  TRecordReader r(in, available);
  if (!unpackHeader(r)) return nullptr;
  mWidth = r.u16();
  mHeight = r.u16();
  mLineAttributes = r.u16();
  mFillAttributes = r.u16();
  mPolygonType = r.u8();
  const uint8_t points = r.u8();
  const uint8_t macros = r.u8();
  if (!r.ok() || r.remaining() < 4u * points) return nullptr;
  for (uint8_t i = 0; i < points; ++i) {
    const int16_t x = r.i16();
    AddPointXY(x, r.i16());
  }
  if (!UnpackMacros(r, macros)) return nullptr;
  return r.position();
}

bool isoobjPolygon::Scale(float factor, const TIsoPos&) {
  mWidth = isoScaleSize(mWidth, factor);
  mHeight = isoScaleSize(mHeight, factor);
  for (TIsoPos& point : mPoints) point = TIsoPos(scaleCoordinate(point.x, factor), scaleCoordinate(point.y, factor));
  return true;
}

void isoobjPolygon::ScaleCommand(float factor, const TIsoPos& offset, IsoPoolCodec::TIsoCommand& command) {
  if (command.functionCode == IsoPoolCodec::kChangeSize) {
    command.changeSize.width = isoobjScaleWidth(command.changeSize.width, factor, offset);
    command.changeSize.height = isoobjScaleHeight(command.changeSize.height, factor, offset);
  } else if (command.functionCode == IsoPoolCodec::kChangeAttribute) {
    isoobjScaleSizeAttribute32(factor, offset, 1, 2, command);
  }
}
