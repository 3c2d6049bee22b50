// The Fill Attributes object: attribute and fill changes, and its record.
#include "protocol/ISO11783/objpool/src/objects/isoobjFillAttrib.h"

#include "protocol/ISO11783/objpool/src/pool/objectPool.h"

namespace {
constexpr uint8_t kLastFillType = 3;
constexpr uint32_t kPictureGraphicType = 20;
}  // namespace

void isoobjFillAttrib::eventHandler(TIsoEventBase& event, int32_t depth) {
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
        } else if (attribute == 1) {
          const uint8_t value = change->GetValue<uint8_t>();
          if (value > kLastFillType) errors |= kErrInvalidValue;
          else if (value != mFillType) mFillType = value, changed = true;
        } else if (attribute == 2 && change->GetValue<uint8_t>() != mColour) {
          mColour = change->GetValue<uint8_t>();
          changed = true;
        } else if (attribute == 3 && change->GetValue<uint16_t>() != mPattern) {
          mPattern = change->GetValue<uint16_t>();
          changed = true;
        }
        if (changed) notify(kEvObjectChanged, kIsoNoObject);
      } else {
        handled = false;
      }
      break;
    case kEvChangeFillAttributes:
      if (const auto* change = dynamic_cast<const TIsoEventFillAttrib*>(&event)) {
        if (change->GetFillType() > kLastFillType) errors |= kErrInvalidAttribute;
        if (pool != nullptr && change->GetFillColour() >= static_cast<uint32_t>(pool->GetNumberOfColours()))
          errors |= kErrInvalidValue;
        if (change->GetFillPattern() != kIsoNoObject &&
            GetReferencedObject(change->GetFillPattern(), kPictureGraphicType) == nullptr)
          errors |= kErrValueInUse;
        if (errors == 0 && (change->GetFillType() != mFillType || change->GetFillColour() != mColour ||
                            change->GetFillPattern() != mPattern)) {
          mFillType = change->GetFillType();
          mColour = change->GetFillColour();
          mPattern = change->GetFillPattern();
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

uint8_t* isoobjFillAttrib::Pack(uint8_t* out) const {
  if (!macrosFitRecord()) return nullptr;
  TRecordWriter w(out);
  packHeader(w);
  w.u8(mFillType);
  w.u8(mColour);
  w.u16(mPattern);
  w.u8(static_cast<uint32_t>(GetMacroCount()));
  PackMacros(w);
  return w.position();
}

const uint8_t* isoobjFillAttrib::Unpack(const uint8_t* in, size_t available) {
  TRecordReader r(in, available);
  if (!unpackHeader(r)) return nullptr;
  mFillType = r.u8();
  mColour = r.u8();
  mPattern = r.u16();
  if (!UnpackMacros(r, r.u8())) return nullptr;
  return r.position();
}
