// The Output Number object: raw and shown values, the change events, scaling and its record.
#include "protocol/ISO11783/objpool/src/objects/isoobjOutputNumber.h"

#include "base/src/debuglog/cdebug.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjInputNumber.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjNumberVariable.h"

isoobjOutputNumber::isoobjOutputNumber(ObjectPool* pool, uint16_t objectId, uint16_t width, uint16_t height,
                                       uint16_t fontAttributes, uint16_t variableReference, double value, float scale,
                                       uint8_t numberOfDecimals, int32_t offset, uint8_t options,
                                       uint8_t justification, ISO_COLOUR backgroundColour, uint8_t format)
    : isobaseMacro(pool, objectId, kType),
      mWidth(width),
      mHeight(height),
      mBackgroundColour(backgroundColour),
      mFontAttributes(fontAttributes),
      mOptions(options),
      mVariableReference(variableReference),
      mValue(CalculateRawValue(value, scale, offset)),
      mOffset(offset),
      mScale(scale),
      mNumberOfDecimals(numberOfDecimals),
      mFormat(format),
      mJustification(justification) {}

double isoobjOutputNumber::CalculateRealValue(uint32_t raw, float scale, int32_t offset) {
  return isoobjInputNumber::CalculateRealValue(raw, scale, offset);
}

uint32_t isoobjOutputNumber::CalculateRawValue(double value, float scale, int32_t offset) {
  return isoobjInputNumber::CalculateRawValue(value, scale, offset);
}

uint32_t isoobjOutputNumber::GetRawValue() const {
  if (const auto* variable =
          dynamic_cast<const isoobjNumberVariable*>(GetPoolObject(mVariableReference, isoobjNumberVariable::kType)))
    return variable->getValue();
  return mValue;
}

double isoobjOutputNumber::GetValue() const {
  const uint32_t raw = GetRawValue();
  const double value = ToRealValue(raw);
  CDEBUG_LOGF(LEV_DEBUG, "cIsoobjOutputNumber", "(%u + %d) * %g -> %f", raw, mOffset, static_cast<double>(mScale), value);
  return value;
}

void isoobjOutputNumber::SetValue(double value) {
  const uint32_t raw = ToRawValue(value);
  CDEBUG_LOGF(LEV_DEBUG, "cIsoobjOutputNumber", "(%f / %f) - %d -> %u", value, static_cast<double>(mScale), mOffset,
              raw);
  if (auto* variable = dynamic_cast<isoobjNumberVariable*>(GetPoolObject(mVariableReference, isoobjNumberVariable::kType)))
    variable->setValue(raw);
  else
    mValue = raw;
}

void isoobjOutputNumber::eventHandler(TIsoEventBase& event, int32_t depth) {
  bool handled = true;
  uint8_t errors = 0;
  switch (event.GetCode()) {
    case kEvChangeAttribute:
      if (const auto* change = dynamic_cast<const TIsoEventAttribVal*>(&event)) {
        const uint8_t attribute = change->GetAttributeId();
        const uint8_t value8 = change->GetValue<uint8_t>();
        const uint16_t value16 = change->GetValue<uint16_t>();
        bool changed = false;
        auto store = [&changed](auto& field, auto value) {
          if (field != value) field = value, changed = true;
        };
        auto limited = [&](uint8_t& field, uint8_t most) {
          if (value8 > most) errors |= kErrInvalidValue;
          else store(field, value8);
        };
        if (attribute < 1 || attribute > 11 || vtVersionBelow(2)) {
          errors |= kErrInvalidAttribute;
        } else {
          switch (attribute) {
            case 1: store(mWidth, value16); break;
            case 2: store(mHeight, value16); break;
            case 3: store(mBackgroundColour, static_cast<ISO_COLOUR>(value8)); break;
            case 4:
              if (value16 == kIsoNoObject) errors |= kErrInvalidValue;
              else store(mFontAttributes, value16);
              break;
            case 5: limited(mOptions, 15); break;
            case 6: store(mVariableReference, value16); break;
            case 7: store(mOffset, change->GetValue<int32_t>()); break;
            case 8: store(mScale, change->GetValue<float>()); break;
            case 9: limited(mNumberOfDecimals, 7); break;
            case 10: limited(mFormat, 1); break;
            default: limited(mJustification, 15); break;
          }
        }
        if (changed) notify(kEvObjectChanged, kIsoNoObject);
      } else {
        handled = false;
      }
      break;
    case kEvChangeBackgroundColour:
      if (const auto* change = dynamic_cast<const TIsoEventColor*>(&event)) {
        if (change->GetColour() != mBackgroundColour) {
          mBackgroundColour = change->GetColour();
          notify(kEvChangeBackgroundColour, getObjectId());
        }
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
    case kEvChangeValue:
      if (const auto* change = dynamic_cast<const TIsoEventNumericValue*>(&event)) {
        // The own value only; a referenced Number Variable receives its own event.
        if (getObjectPool() != nullptr && change->GetValue() != mValue) {
          mValue = change->GetValue();
          notify(kEvObjectChanged, getObjectId());
        }
      } else {
        errors |= kErrInvalidObject;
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

uint8_t* isoobjOutputNumber::Pack(uint8_t* out) const {
  if (!macrosFitRecord()) return nullptr;
  TRecordWriter w(out);
  packHeader(w);
  w.u16(mWidth);
  w.u16(mHeight);
  w.u8(mBackgroundColour);
  w.u16(mFontAttributes);
  w.u8(mOptions);
  w.u16(mVariableReference);
  w.u32(mValue);
  w.u32(static_cast<uint32_t>(mOffset));
  w.f32(mScale);
  w.u8(mNumberOfDecimals);
  w.u8(mFormat);
  w.u8(mJustification);
  w.u8(static_cast<uint32_t>(GetMacroCount()));
  PackMacros(w);
  return w.position();
}

const uint8_t* isoobjOutputNumber::Unpack(const uint8_t* in, size_t available) {
  TRecordReader r(in, available);
  if (!unpackHeader(r)) return nullptr;
  mWidth = r.u16();
  mHeight = r.u16();
  mBackgroundColour = r.u8();
  mFontAttributes = r.u16();
  mOptions = r.u8();
  mVariableReference = r.u16();
  mValue = r.u32();
  mOffset = r.i32();
  mScale = r.f32();
  mNumberOfDecimals = r.u8();
  mFormat = r.u8();
  mJustification = r.u8();
  if (!UnpackMacros(r, r.u8())) return nullptr;
  return r.position();
}

bool isoobjOutputNumber::Scale(float factor, const TIsoPos&) {
  mWidth = isoScaleSize(mWidth, factor);
  mHeight = isoScaleSize(mHeight, factor);
  return true;
}
