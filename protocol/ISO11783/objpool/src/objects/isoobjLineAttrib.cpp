// The Line Attributes object: attribute and line changes, scaling and its record.
#include "protocol/ISO11783/objpool/src/objects/isoobjLineAttrib.h"

#include "protocol/ISO11783/objpool/src/pool/objectPool.h"

void isoobjLineAttrib::eventHandler(TIsoEventBase& event, int32_t depth) {
  ObjectPool* pool = getObjectPool();
  bool handled = true;
  uint8_t errors = 0;
  switch (event.GetCode()) {
    case kEvChangeAttribute:
      if (const auto* change = dynamic_cast<const TIsoEventAttribVal*>(&event)) {
        const uint8_t attribute = change->GetAttributeId();
        bool changed = false;
        if (attribute < 1 || attribute > 3 || vtVersionBelow(2)) {
          errors |= kErrInvalidAttribute;
        } else if (attribute == 1 && change->GetValue<uint8_t>() != mColour) {
          mColour = change->GetValue<uint8_t>();
          changed = true;
        } else if (attribute == 2 && change->GetValue<uint8_t>() != mWidth) {
          mWidth = change->GetValue<uint8_t>();
          changed = true;
        } else if (attribute == 3 && change->GetValue<uint16_t>() != mLineArt) {
          mLineArt = change->GetValue<uint16_t>();
          changed = true;
        }
        if (changed) notify(kEvObjectChanged, kIsoNoObject);
      } else {
        handled = false;
      }
      break;
    case kEvChangeLineAttributes:
      if (const auto* change = dynamic_cast<const TIsoEventLineData*>(&event)) {
        if (pool != nullptr) {
          if (change->GetLineColour() >= static_cast<uint32_t>(pool->GetNumberOfColours())) errors = kErrInvalidAttribute;
          if (change->GetWidth() > 255) errors = kErrInvalidValue;
          if (errors == 0 && (change->GetLineColour() != mColour || change->GetWidth() != mWidth ||
                              change->GetLineArt() != mLineArt)) {
            mColour = change->GetLineColour();
            mWidth = static_cast<uint8_t>(change->GetWidth());
            mLineArt = change->GetLineArt();
            notify(kEvObjectChanged, getObjectId());
          }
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

uint8_t* isoobjLineAttrib::Pack(uint8_t* out) const {
  if (!macrosFitRecord()) return nullptr;
  TRecordWriter w(out);
  packHeader(w);
  w.u8(mColour);
  w.u8(mWidth);
  w.u16(mLineArt);
  w.u8(static_cast<uint32_t>(GetMacroCount()));
  PackMacros(w);
  return w.position();
}

const uint8_t* isoobjLineAttrib::Unpack(const uint8_t* in, size_t available) {
  TRecordReader r(in, available);
  if (!unpackHeader(r)) return nullptr;
  mColour = r.u8();
  mWidth = r.u8();
  mLineArt = r.u16();
  if (!UnpackMacros(r, r.u8())) return nullptr;
  return r.position();
}

bool isoobjLineAttrib::Scale(float factor, const TIsoPos&) {
  if (mWidth != 0) {
    mWidth = isoTruncToUint8(static_cast<float>(mWidth) * factor);
    if (mWidth == 0) mWidth = 1;
  }
  return true;
}
