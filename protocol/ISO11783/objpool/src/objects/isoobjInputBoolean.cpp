// The Input Boolean object: its value, change events, scaling and record.
#include "protocol/ISO11783/objpool/src/objects/isoobjInputBoolean.h"

#include "protocol/ISO11783/objpool/src/objects/isoobjNumberVariable.h"

isoobjInputBoolean::isoobjInputBoolean(ObjectPool* pool, uint16_t objectId, uint16_t width, uint16_t variableReference,
                                       bool value, bool enabled, ISO_COLOUR backgroundColour, uint16_t foregroundColour)
    : isobaseMacro(pool, objectId, kType),
      mBackgroundColour(backgroundColour),
      mWidth(width),
      mForegroundColour(foregroundColour),
      mVariableReference(variableReference),
      mValue(value),
      mEnabled(enabled) {}

uint16_t isoobjInputBoolean::GetValueObjectId() const {
  const isobaseObj* variable = GetReferencedObject(mVariableReference, isoobjNumberVariable::kType);
  return variable != nullptr ? variable->getObjectId() : getObjectId();
}

uint32_t isoobjInputBoolean::GetValue() const {
  const auto* variable =
      dynamic_cast<const isoobjNumberVariable*>(GetReferencedObject(mVariableReference, isoobjNumberVariable::kType));
  if (variable != nullptr) return variable->getValue() != 0 ? 1 : 0;
  return mValue ? 1 : 0;
}

void isoobjInputBoolean::SetValue(uint32_t value) {
  auto* variable =
      dynamic_cast<isoobjNumberVariable*>(GetReferencedObject(mVariableReference, isoobjNumberVariable::kType));
  if (variable != nullptr) variable->setValue(value != 0 ? 1 : 0);
  else mValue = value != 0;
}

void isoobjInputBoolean::eventHandler(TIsoEventBase& event, int32_t depth) {
  const bool inPool = getObjectPool() != nullptr;
  bool handled = true;
  uint8_t errors = 0;
  switch (event.GetCode()) {
    case kEvEnable:
    case kEvDisable: {
      const bool enable = event.GetCode() == kEvEnable;
      if (IsInputActive()) {
        errors |= kErrValueInUse;
      } else if (inPool && mEnabled != enable) {
        mEnabled = enable;
        notify(event.GetCode(), getObjectId());
      }
      break;
    }
    case kEvChangeAttribute:
      if (const auto* change = dynamic_cast<const TIsoEventAttribVal*>(&event)) {
        const uint8_t attribute = change->GetAttributeId();
        const uint16_t value16 = change->GetValue<uint16_t>();
        bool changed = false;
        if (attribute < 1 || attribute > 4 || vtVersionBelow(2)) {
          errors |= kErrInvalidAttribute;
        } else if (attribute == 1) {
          if (change->GetValue<uint8_t>() != mBackgroundColour) mBackgroundColour = change->GetValue<uint8_t>(), changed = true;
        } else if (attribute == 2) {
          if (value16 != mWidth) mWidth = value16, changed = true;
        } else if (attribute == 3) {
          if (value16 == kIsoNoObject) errors |= kErrInvalidValue;
          else if (value16 != mForegroundColour) mForegroundColour = value16, changed = true;
        } else if (IsInputActive()) {
          errors |= kErrValueInUse;
        } else if (value16 != mVariableReference) {
          mVariableReference = value16;
          changed = true;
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
        if (size->GetWidth() != mWidth) {
          mWidth = size->GetWidth();
          notify(kEvObjectChanged, getObjectId());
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
        errors |= kErrInvalidValue;
      } else if (change->GetValue() > 255) {
        errors |= kErrInvalidAttribute;
      } else if (inPool && (change->GetValue() != 0) != mValue) {
        // A value change always reaches the field's own value, a variable or not.
        mValue = change->GetValue() != 0;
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

uint8_t* isoobjInputBoolean::Pack(uint8_t* out) const {
  if (!macrosFitRecord()) return nullptr;
  TRecordWriter w(out);
  packHeader(w);
  w.u8(mBackgroundColour);
  w.u16(mWidth);
  w.u16(mForegroundColour);
  w.u16(mVariableReference);
  w.u8(mValue ? 1 : 0);
  w.u8(mEnabled ? 1 : 0);
  w.u8(static_cast<uint32_t>(GetMacroCount()));
  PackMacros(w);
  return w.position();
}

const uint8_t* isoobjInputBoolean::Unpack(const uint8_t* in, size_t available) {
  TRecordReader r(in, available);
  if (!unpackHeader(r)) return nullptr;
  mBackgroundColour = r.u8();
  mWidth = r.u16();
  mForegroundColour = r.u16();
  mVariableReference = r.u16();
  mValue = r.u8() != 0;
  mEnabled = r.u8() != 0;
  if (!UnpackMacros(r, r.u8())) return nullptr;
  return r.position();
}

bool isoobjInputBoolean::Scale(float factor, const TIsoPos&) {
  mWidth = isoScaleSize(mWidth, factor);
  return true;
}
