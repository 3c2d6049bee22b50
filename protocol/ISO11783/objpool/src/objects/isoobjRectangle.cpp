// The Output Rectangle object: change events, scaling of itself and of its commands, and its record.
#include "protocol/ISO11783/objpool/src/objects/isoobjRectangle.h"

#include "protocol/ISO11783/objpool/src/objects/isoobjShapeCommands.h"

void isoobjRectangle::eventHandler(TIsoEventBase& event, int32_t depth) {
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
            case 1:
              if (value16 == kIsoNoObject) errors |= kErrInvalidValue;
              else store(mLineAttributes, value16);
              break;
            case 2: store(mWidth, value16); break;
            case 3: store(mHeight, value16); break;
            case 4:
              if (value8 > 15) errors |= kErrInvalidValue;
              else store(mLineSuppression, value8);
              break;
            default: store(mFillAttributes, value16); break;  // 0xFFFF: no fill
          }
        }
        if (changed) notify(kEvObjectChanged, kIsoNoObject);
      } else {
        handled = false;
      }
      break;
    case kEvChangeSize:
      if (const auto* size = dynamic_cast<const TIsoEventSize*>(&event)) {
        if (size->GetWidth() != mWidth || size->GetHeight() != mHeight) {
          mWidth = size->GetWidth();
          mHeight = size->GetHeight();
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

uint8_t* isoobjRectangle::Pack(uint8_t* out) const {
  if (!macrosFitRecord()) return nullptr;
  TRecordWriter w(out);
  packHeader(w);
  w.u16(mLineAttributes);
  w.u16(mWidth);
  w.u16(mHeight);
  w.u8(mLineSuppression);
  w.u16(mFillAttributes);
  w.u8(static_cast<uint32_t>(GetMacroCount()));
  PackMacros(w);
  return w.position();
}

const uint8_t* isoobjRectangle::Unpack(const uint8_t* in, size_t available) {
  TRecordReader r(in, available);
  if (!unpackHeader(r)) return nullptr;
  mLineAttributes = r.u16();
  mWidth = r.u16();
  mHeight = r.u16();
  mLineSuppression = r.u8();
  mFillAttributes = r.u16();
  if (!UnpackMacros(r, r.u8())) return nullptr;
  return r.position();
}

bool isoobjRectangle::Scale(float factor, const TIsoPos&) {
  mWidth = isoScaleSize(mWidth, factor);
  mHeight = isoScaleSize(mHeight, factor);
  return true;
}

void isoobjRectangle::ScaleCommand(float factor, const TIsoPos& offset, IsoPoolCodec::TIsoCommand& command) {
  if (command.functionCode == IsoPoolCodec::kChangeSize) {
    command.changeSize.width = isoobjScaleWidth(command.changeSize.width, factor, offset);
    command.changeSize.height = isoobjScaleHeight(command.changeSize.height, factor, offset);
  } else if (command.functionCode == IsoPoolCodec::kChangeAttribute) {
    isoobjScaleSizeAttribute32(factor, offset, 2, 3, command);
  }
}
