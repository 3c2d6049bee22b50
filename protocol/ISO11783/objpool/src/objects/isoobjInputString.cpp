// The Input String object: its own text, change events, scaling and record.
#include "protocol/ISO11783/objpool/src/objects/isoobjInputString.h"

#include <algorithm>

#include "protocol/ISO11783/objpool/src/helpers/poolHelpers.h"

namespace {
constexpr uint32_t kStringVariableType = 22;
const uint8_t kEmpty[4] = {0, 0, 0, 0};
}  // namespace

isoobjInputString::isoobjInputString(ObjectPool* pool, uint16_t objectId, uint16_t width, uint16_t height,
                                     uint16_t fontAttributes, const uint8_t* text, uint8_t length,
                                     uint16_t variableReference, uint16_t inputAttributes, bool enabled,
                                     uint8_t options, uint8_t justification, ISO_COLOUR backgroundColour)
    : isobaseMacro(pool, objectId, kType),
      mWidth(width),
      mHeight(height),
      mBackgroundColour(backgroundColour),
      mFontAttributes(fontAttributes),
      mInputAttributes(inputAttributes),
      mOptions(options),
      mVariableReference(variableReference),
      mJustification(justification),
      mEnabled(enabled) {
  if (variableReference != kIsoNoObject || text == nullptr) return;
  if (length == 0) length = static_cast<uint8_t>(std::min<uint32_t>(isoobjTextByteLength(text), 255));
  SetValue(text, length);
}

uint16_t isoobjInputString::GetValueObjectId() const {
  const isobaseObj* variable = GetReferencedObject(mVariableReference, kStringVariableType);
  return variable != nullptr ? variable->getObjectId() : getObjectId();
}

bool isoobjInputString::SetValue(const uint8_t* text, uint8_t length) {
  if (text != nullptr && length == 0)
    length = static_cast<uint8_t>(std::min<uint32_t>(isoobjTextByteLength(text), 255));
  if (length == 0) {
    mValue.clear();
    mLength = 0;
    return true;
  }
  // A text shorter than the length is not read past its terminator; the rest is blank.
  mLength = static_cast<uint8_t>(isoobjCopyString(mValue, mLength, length, text, isoobjTextCopyLength(text, length), true));
  return mLength == length;
}

const uint8_t* isoobjInputString::GetValueText() const { return mValue.empty() ? kEmpty : mValue.data(); }

size_t isoobjInputString::GetRecordLength(const uint8_t* record, size_t available) {
  size_t n = 0;
  size_t macros = 0;
  if (!isoRecordU8(record, available, 16, n) || !isoRecordU8(record, available, 18 + n, macros)) return 0;
  return 19 + n + 2 * macros;
}

void isoobjInputString::eventHandler(TIsoEventBase& event, int32_t depth) {
  const bool inPool = getObjectPool() != nullptr;
  bool handled = true;
  uint8_t errors = 0;
  // Refusals while operator input is active: older VTs answer "in use", newer ones "other error".
  const uint8_t busyAttribute = inPool && vtVersionBelow(4) ? kErrOther : kErrValueInUse;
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
        const uint8_t value8 = change->GetValue<uint8_t>();
        const uint16_t value16 = change->GetValue<uint16_t>();
        bool changed = false;
        auto store16 = [&changed](uint16_t& field, uint16_t value) {
          if (field != value) field = value, changed = true;
        };
        if (attribute < 1 || attribute > 8 || vtVersionBelow(2)) {
          errors |= kErrInvalidAttribute;
        } else if (inPool && IsInputActive() && (attribute == 4 || attribute == 5 || attribute == 7)) {
          errors |= busyAttribute;
        } else {
          switch (attribute) {
            case 1: store16(mWidth, value16); break;
            case 2: store16(mHeight, value16); break;
            case 3:
              if (value8 != mBackgroundColour) mBackgroundColour = value8, changed = true;
              break;
            case 4:
              if (value16 == kIsoNoObject) errors |= kErrInvalidValue;
              else store16(mFontAttributes, value16);
              break;
            case 5: store16(mInputAttributes, value16); break;
            case 6:
              if (value8 > 7) errors |= kErrInvalidValue;
              else if (value8 != mOptions) mOptions = value8, changed = true;
              break;
            case 7: store16(mVariableReference, value16); break;
            default:
              if (value8 > 15) errors |= kErrInvalidValue;
              else if (value8 != mJustification) mJustification = value8, changed = true;
              break;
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
      const auto* change = dynamic_cast<const TIsoEventStringValue*>(&event);
      if (change == nullptr) {
        errors |= kErrInvalidAttribute;
      } else if (IsInputActive()) {
        errors |= inPool && vtVersionBelow(4) ? kErrValueInUse : kErrOther;
      } else if (change->GetLength() > mLength) {
        errors |= kErrInvalidValue;
      } else {
        // A value change always reaches the field's own text, kept at its fixed length.
        isoobjCopyString(mValue, mLength, 0, change->GetText(), change->GetLength(), true);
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

uint8_t* isoobjInputString::Pack(uint8_t* out) const {
  if (!macrosFitRecord()) return nullptr;
  TRecordWriter w(out);
  packHeader(w);
  w.u16(mWidth);
  w.u16(mHeight);
  w.u8(mBackgroundColour);
  w.u16(mFontAttributes);
  w.u16(mInputAttributes);
  w.u8(mOptions);
  w.u16(mVariableReference);
  w.u8(mJustification);
  w.u8(mLength);
  w.bytes(GetValueText(), mValue.empty() ? 0 : mLength);
  if (mValue.empty())
    for (uint32_t i = 0; i < mLength; ++i) w.u8(' ');
  w.u8(mEnabled ? 1 : 0);
  w.u8(static_cast<uint32_t>(GetMacroCount()));
  PackMacros(w);
  return w.position();
}

const uint8_t* isoobjInputString::Unpack(const uint8_t* in, size_t available) {
  TRecordReader r(in, available);
  if (!unpackHeader(r)) return nullptr;
  mWidth = r.u16();
  mHeight = r.u16();
  mBackgroundColour = r.u8();
  mFontAttributes = r.u16();
  mInputAttributes = r.u16();
  mOptions = r.u8();
  mVariableReference = r.u16();
  mJustification = r.u8();
  const uint8_t length = r.u8();
  const uint8_t* text = r.bytes(length);
  if (text == nullptr) return nullptr;
  // The record's bytes are taken as they stand, whatever they hold.
  mValue.clear();
  mLength = length;
  if (length != 0) {
    mValue.assign(text, text + length);
    mValue.insert(mValue.end(), 3, 0);
  }
  mEnabled = r.u8() == 1;
  if (!UnpackMacros(r, r.u8())) return nullptr;
  return r.position();
}

bool isoobjInputString::Scale(float factor, const TIsoPos&) {
  mWidth = isoScaleSize(mWidth, factor);
  mHeight = isoScaleSize(mHeight, factor);
  return true;
}
