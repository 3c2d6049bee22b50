// The Input Number object: raw and shown values, change events, scaling and its record.
#include "protocol/ISO11783/objpool/src/objects/isoobjInputNumber.h"

#include <cmath>
#include <cstring>

#include "base/src/debuglog/cdebug.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjNumberVariable.h"

isoobjInputNumber::isoobjInputNumber(ObjectPool* pool, uint16_t objectId, uint16_t width, uint16_t height,
                                     uint16_t fontAttributes, uint16_t variableReference, double value, float scale,
                                     uint8_t decimals, double minimum, double maximum, int32_t offset,
                                     uint8_t options2, uint8_t options, uint8_t justification,
                                     ISO_COLOUR backgroundColour, uint8_t format)
    : isobaseMacro(pool, objectId, kType),
      mWidth(width),
      mHeight(height),
      mBackgroundColour(backgroundColour),
      mFontAttributes(fontAttributes),
      mOptions(options),
      mVariableReference(variableReference),
      mValue(CalculateRawValue(value, scale, offset)),
      mMinimum(CalculateRawValue(minimum, scale, offset)),
      mMaximum(CalculateRawValue(maximum, scale, offset)),
      mOffset(offset),
      mScale(scale),
      mDecimals(decimals),
      mFormat(format),
      mJustification(justification),
      mOptions2(options2) {}

double isoobjInputNumber::CalculateRealValue(uint32_t raw, float scale, int32_t offset) {
  const double result = (static_cast<double>(raw) + static_cast<double>(offset)) * static_cast<double>(scale);
  CDEBUG_LOGF(LEV_DEBUG, "cIsoobjInputNumber", "(%u + %d) * %g -> %f", raw, offset, static_cast<double>(scale), result);
  return result;
}

uint32_t isoobjInputNumber::CalculateRawValue(double value, float scale, int32_t offset) {
  const double quotient = scale == 0.0f ? 0.0 : value / static_cast<double>(scale);
  const double raw = std::round(quotient) - static_cast<double>(offset);
  uint32_t result;
  if (std::isnan(raw) || raw < 0.0) result = 0;
  else if (raw > 4294967295.0) result = 4294967295u;
  else result = static_cast<uint32_t>(raw);
  CDEBUG_LOGF(LEV_DEBUG, "cIsoobjInputNumber", "%f / %f - %d -> %u", value, static_cast<double>(scale), offset, result);
  return result;
}

void isoobjInputNumber::SetEnabled(bool on) {
  if (on) mOptions2 = static_cast<uint8_t>(mOptions2 | kEnabledBit);
  else mOptions2 = static_cast<uint8_t>(mOptions2 & ~kEnabledBit);
}

uint16_t isoobjInputNumber::GetValueObjectId() const {
  const isobaseObj* variable = GetReferencedObject(mVariableReference, isoobjNumberVariable::kType);
  return variable != nullptr ? variable->getObjectId() : getObjectId();
}

uint32_t isoobjInputNumber::GetRawValue() const {
  const auto* variable =
      dynamic_cast<const isoobjNumberVariable*>(GetReferencedObject(mVariableReference, isoobjNumberVariable::kType));
  return variable != nullptr ? variable->getValue() : mValue;
}

double isoobjInputNumber::GetRealValue() const { return CalculateRealValue(GetRawValue(), mScale, mOffset); }

void isoobjInputNumber::SetRealValue(double value) {
  const uint32_t raw = CalculateRawValue(value, mScale, mOffset);
  auto* variable =
      dynamic_cast<isoobjNumberVariable*>(GetReferencedObject(mVariableReference, isoobjNumberVariable::kType));
  if (variable != nullptr) variable->setValue(raw);
  else mValue = raw;
}

void isoobjInputNumber::eventHandler(TIsoEventBase& event, int32_t depth) {
  const bool inPool = getObjectPool() != nullptr;
  bool handled = true;
  uint8_t errors = 0;
  switch (event.GetCode()) {
    case kEvEnable:
    case kEvDisable: {
      const bool enable = event.GetCode() == kEvEnable;
      if (IsInputActive()) {
        errors |= kErrValueInUse;
      } else if (inPool && IsEnabled() != enable) {
        SetEnabled(enable);
        notify(event.GetCode(), getObjectId());
      }
      break;
    }
    case kEvChangeAttribute:
      if (const auto* change = dynamic_cast<const TIsoEventAttribVal*>(&event)) {
        const uint8_t attribute = change->GetAttributeId();
        const uint8_t value8 = change->GetValue<uint8_t>();
        const uint16_t value16 = change->GetValue<uint16_t>();
        const uint32_t value32 = change->GetValue<uint32_t>();
        bool changed = false;
        auto store = [&changed](auto& field, auto value) {
          if (field != value) field = value, changed = true;
        };
        // Limits for the one-byte attributes 5 and 11 to 13.
        auto store8 = [&](uint8_t& field, uint8_t limit) {
          if (value8 > limit) errors |= kErrInvalidValue;
          else store(field, value8);
        };
        if (attribute < 1 || attribute > 13 || vtVersionBelow(2)) {
          errors |= kErrInvalidAttribute;
        } else if (inPool && IsInputActive() && attribute >= 6 && attribute <= 10) {
          errors |= vtVersionBelow(4) ? kErrOther : kErrValueInUse;
        } else {
          switch (attribute) {
            case 1: store(mWidth, value16); break;
            case 2: store(mHeight, value16); break;
            case 3: store(mBackgroundColour, static_cast<ISO_COLOUR>(value8)); break;
            case 4:
              if (value16 == kIsoNoObject) errors |= kErrInvalidValue;
              else store(mFontAttributes, value16);
              break;
            case 5: store8(mOptions, 15); break;
            case 6: store(mVariableReference, value16); break;
            case 7: store(mMinimum, value32); break;
            case 8: store(mMaximum, value32); break;
            case 9: store(mOffset, change->GetValue<int32_t>()); break;
            case 10: store(mScale, change->GetValue<float>()); break;
            case 11: store8(mDecimals, 7); break;
            case 12: store8(mFormat, 1); break;
            default: store8(mJustification, 15); break;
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
    case kEvChangeValue: {
      const auto* change = dynamic_cast<const TIsoEventNumericValue*>(&event);
      if (change == nullptr) {
        errors |= kErrInvalidObject;
      } else if (IsInputActive()) {
        if (inPool) errors |= vtVersionBelow(4) ? kErrOther : kErrInvalidValue;
      } else if (inPool && change->GetValue() != mValue) {
        // The raw value as the VT sends it: the VT itself keeps to the minimum and maximum.
        mValue = change->GetValue();
        notify(kEvObjectChanged, getObjectId());
      }
      break;
    }
    case kEvInputFieldSelection:
    case kEvInputFieldDeselection:
    case kEvEsc:
    case kEvEntryOfValue:
    case kEvEntryOfNewValue:
      break;
    default:
      handled = false;
      break;
  }
  event.MarkHandled(handled);
  event.AddErrorBits(errors);
  isobaseMacro::eventHandler(event, depth);
}

uint8_t* isoobjInputNumber::Pack(uint8_t* out) const {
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
  w.u32(mMinimum);
  w.u32(mMaximum);
  w.u32(static_cast<uint32_t>(mOffset));
  w.f32(mScale);
  w.u8(mDecimals);
  w.u8(mFormat);
  w.u8(mJustification);
  w.u8(mOptions2);
  w.u8(static_cast<uint32_t>(GetMacroCount()));
  PackMacros(w);
  return w.position();
}

const uint8_t* isoobjInputNumber::Unpack(const uint8_t* in, size_t available) {
  TRecordReader r(in, available);
  if (!unpackHeader(r)) return nullptr;
  mWidth = r.u16();
  mHeight = r.u16();
  mBackgroundColour = r.u8();
  mFontAttributes = r.u16();
  mOptions = r.u8();
  mVariableReference = r.u16();
  mValue = r.u32();
  mMinimum = r.u32();
  mMaximum = r.u32();
  mOffset = r.i32();
  mScale = r.f32();
  mDecimals = r.u8();
  mFormat = r.u8();
  mJustification = r.u8();
  mOptions2 = r.u8();
  if (!UnpackMacros(r, r.u8())) return nullptr;
  return r.position();
}

bool isoobjInputNumber::Scale(float factor, const TIsoPos&) {
  mWidth = isoScaleSize(mWidth, factor);
  mHeight = isoScaleSize(mHeight, factor);
  return true;
}
