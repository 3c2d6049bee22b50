// The Output String object: its own text, the change events, scaling and its record.
#include "protocol/ISO11783/objpool/src/objects/isoobjOutputString.h"

#include <algorithm>

#include "protocol/ISO11783/objpool/src/helpers/poolHelpers.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjStringVariable.h"

namespace {
const uint8_t kEmpty[4] = {0, 0, 0, 0};
}

isoobjOutputString::isoobjOutputString(ObjectPool* pool, uint16_t objectId, uint16_t width, uint16_t height,
                                       uint16_t fontAttributes, const uint8_t* text, uint16_t length,
                                       uint16_t variableReference, uint8_t options, uint8_t justification,
                                       ISO_COLOUR backgroundColour)
    : isobaseMacro(pool, objectId, kType),
      mWidth(width),
      mHeight(height),
      mBackgroundColour(backgroundColour),
      mFontAttributes(fontAttributes),
      mOptions(options),
      mVariableReference(variableReference),
      mJustification(justification) {
  if (length == 0 && text != nullptr) length = static_cast<uint16_t>(std::min<uint32_t>(isoobjTextByteLength(text), 0xFFFF));
  SetText(text, length, length);
}

bool isoobjOutputString::SetText(const uint8_t* text, uint16_t copyLength, uint16_t newSize) {
  // A copy length of 0 takes the text's own length; a text shorter than the copy length is not
  // read beyond its terminator.
  const uint32_t length = isoobjTextCopyLength(text, copyLength);
  mLength = isoobjCopyString(mValue, mLength, newSize, text, length, false);
  return true;
}

const uint8_t* isoobjOutputString::GetValue() const {
  if (const auto* variable = dynamic_cast<const isoobjStringVariable*>(
          GetPoolObject(mVariableReference, isoobjStringVariable::kType)))
    return variable->getValue();
  return mValue.empty() ? kEmpty : mValue.data();
}

uint16_t isoobjOutputString::GetLength() const {
  if (const auto* variable = dynamic_cast<const isoobjStringVariable*>(
          GetPoolObject(mVariableReference, isoobjStringVariable::kType)))
    return variable->getLength();
  return mValue.empty() ? 0 : mLength;
}

size_t isoobjOutputString::RecordLength(const uint8_t* record, size_t available) {
  size_t length = 0;
  size_t macros = 0;
  if (!isoRecordU16(record, available, 14, length) || !isoRecordU8(record, available, 16 + length, macros)) return 0;
  return 17 + length + 2 * macros;
}

void isoobjOutputString::eventHandler(TIsoEventBase& event, int32_t depth) {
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
        if (attribute < 1 || attribute > 7 || vtVersionBelow(2)) {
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
            case 5:
              if (value8 > 7) errors |= kErrInvalidValue;
              else store(mOptions, value8);
              break;
            case 6: store(mVariableReference, value16); break;
            default:
              if (value8 > 15) errors |= kErrInvalidValue;
              else store(mJustification, value8);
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
      } else if (change->GetLength() > mLength) {
        // A text that does not fit is refused whole.
        errors |= kErrInvalidValue;
      } else if (getObjectPool() != nullptr) {
        // The length stays; the String Variable, if any, receives its own event.
        SetText(change->GetText(), static_cast<uint16_t>(change->GetLength()), 0);
        notify(kEvObjectChanged, getObjectId());
      }
      break;
    }
    default:
      handled = false;
      break;
  }
  event.MarkHandled(handled);
  event.AddErrorBits(errors);
  isobaseMacro::eventHandler(event, depth);
}

uint8_t* isoobjOutputString::Pack(uint8_t* out) const {
  if (!macrosFitRecord()) return nullptr;
  TRecordWriter w(out);
  packHeader(w);
  w.u16(mWidth);
  w.u16(mHeight);
  w.u8(mBackgroundColour);
  w.u16(mFontAttributes);
  w.u8(mOptions);
  w.u16(mVariableReference);
  w.u8(mJustification);
  w.u16(mLength);
  if (!mValue.empty()) w.bytes(mValue.data(), mLength);
  w.u8(static_cast<uint32_t>(GetMacroCount()));
  PackMacros(w);
  return w.position();
}

const uint8_t* isoobjOutputString::Unpack(const uint8_t* in, size_t available) {
  TRecordReader r(in, available);
  if (!unpackHeader(r)) return nullptr;
  mWidth = r.u16();
  mHeight = r.u16();
  mBackgroundColour = r.u8();
  mFontAttributes = r.u16();
  mOptions = r.u8();
  mVariableReference = r.u16();
  mJustification = r.u8();
  const uint16_t length = r.u16();
  const uint8_t* text = r.bytes(length);
  if (!r.ok()) return nullptr;
  mValue.clear();
  mLength = length;
  // The record's bytes exactly, zero bytes inside them included.
  if (length != 0) mLength = isoobjCopyString(mValue, length, 0, text, length, false);
  if (!UnpackMacros(r, r.u8())) return nullptr;
  return r.position();
}

bool isoobjOutputString::Scale(float factor, const TIsoPos&) {
  mWidth = isoScaleSize(mWidth, factor);
  mHeight = isoScaleSize(mHeight, factor);
  return true;
}
