// The Output Line object: change events, scaling of itself and of its commands, and its record.
#include "protocol/ISO11783/objpool/src/objects/isoobjLine.h"

#include "protocol/ISO11783/objpool/src/objects/isoobjShapeCommands.h"

void isoobjLine::eventHandler(TIsoEventBase& event, int32_t depth) {
  bool handled = true;
  uint8_t errors = 0;
  switch (event.GetCode()) {
    case kEvChangeAttribute:
      if (const auto* change = dynamic_cast<const TIsoEventAttribVal*>(&event)) {
        const uint8_t attribute = change->GetAttributeId();
        const uint16_t value16 = change->GetValue<uint16_t>();
        const uint8_t value8 = change->GetValue<uint8_t>();
        bool changed = false;
        if (attribute < 1 || attribute > 4 || vtVersionBelow(2)) {
          errors |= kErrInvalidAttribute;
        } else if (attribute == 1) {
          if (value16 == kIsoNoObject) errors |= kErrInvalidValue;
          else if (value16 != mLineAttributes) mLineAttributes = value16, changed = true;
        } else if (attribute == 2) {
          if (value16 != mWidth) mWidth = value16, changed = true;
        } else if (attribute == 3) {
          if (value16 != mHeight) mHeight = value16, changed = true;
        } else if (value8 > 1) {
          errors |= kErrInvalidValue;
        } else if (value8 != mDirection) {
          mDirection = value8;
          changed = true;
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
    case kEvChangeEndPoint:
      if (const auto* end = dynamic_cast<const TIsoEventLineData*>(&event)) {
        if (end->GetLineDirection() > 1) {
          errors |= kErrInvalidAttribute;
        } else if (getObjectPool() != nullptr && (end->GetWidth() != mWidth || end->GetHeight() != mHeight ||
                                                  end->GetLineDirection() != mDirection)) {
          mWidth = end->GetWidth();
          mHeight = end->GetHeight();
          mDirection = end->GetLineDirection();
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
  event.MarkHandled(handled);
  event.AddErrorBits(errors);
  isobaseMacro::eventHandler(event, depth);
}

uint8_t* isoobjLine::Pack(uint8_t* out) const {
  if (!macrosFitRecord()) return nullptr;
  TRecordWriter w(out);
  packHeader(w);
  w.u16(mLineAttributes);
  w.u16(mWidth);
  w.u16(mHeight);
  w.u8(mDirection);
  w.u8(static_cast<uint32_t>(GetMacroCount()));
  PackMacros(w);
  return w.position();
}

const uint8_t* isoobjLine::Unpack(const uint8_t* in, size_t available) {
  TRecordReader r(in, available);
  if (!unpackHeader(r)) return nullptr;
  mLineAttributes = r.u16();
  mWidth = r.u16();
  mHeight = r.u16();
  mDirection = r.u8();
  if (!UnpackMacros(r, r.u8())) return nullptr;
  return r.position();
}

bool isoobjLine::Scale(float factor, const TIsoPos&) {
  mWidth = isoScaleSize(mWidth, factor);
  mHeight = isoScaleSize(mHeight, factor);
  return true;
}

void isoobjLine::ScaleCommand(float factor, const TIsoPos& offset, IsoPoolCodec::TIsoCommand& command) {
  switch (command.functionCode) {
    case IsoPoolCodec::kChangeSize:
      command.changeSize.width = isoobjScaleWidth(command.changeSize.width, factor, offset);
      command.changeSize.height = isoobjScaleHeight(command.changeSize.height, factor, offset);
      break;
    case IsoPoolCodec::kChangeEndPoint:
      command.changeEndPoint.width = isoobjScaleWidth(command.changeEndPoint.width, factor, offset);
      command.changeEndPoint.height = isoobjScaleHeight(command.changeEndPoint.height, factor, offset);
      break;
    case IsoPoolCodec::kChangeAttribute:
      isoobjScaleSizeAttribute(factor, offset, command);
      break;
    default:
      break;
  }
}
