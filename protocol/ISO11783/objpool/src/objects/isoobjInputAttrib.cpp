// The Input Attributes object: its validation string, the change-value event and its record.
#include "protocol/ISO11783/objpool/src/objects/isoobjInputAttrib.h"

#include <cstring>

isoobjInputAttrib::isoobjInputAttrib(ObjectPool* pool, uint16_t objectId, const char* validation, uint8_t length,
                                     uint8_t validationType)
    : isobaseMacro(pool, objectId, kType), mValidationType(validationType) {
  if (length == 0 && validation != nullptr) length = static_cast<uint8_t>(std::strlen(validation));
  if (length != 0) SetValidationString(validation, length);
}

bool isoobjInputAttrib::SetValidationString(const char* text, uint8_t length) {
  if (length == 0) length = mLength;
  if (length != mLength || mText.size() != length + 1u) {
    mText.assign(length + 1u, '\0');
    mLength = length;
  }
  size_t copied = 0;
  if (text != nullptr)
    while (copied < length && text[copied] != '\0') {
      mText[copied] = text[copied];
      ++copied;
    }
  for (size_t i = copied; i < length; ++i) mText[i] = ' ';
  mText[length] = '\0';
  return true;
}

size_t isoobjInputAttrib::GetRecordLength(const uint8_t* record, size_t available) {
  size_t n = 0;
  size_t macros = 0;
  if (!isoRecordU8(record, available, 4, n) || !isoRecordU8(record, available, 5 + n, macros)) return 0;
  return 6 + n + 2 * macros;
}

void isoobjInputAttrib::eventHandler(TIsoEventBase& event, int32_t depth) {
  bool handled = false;
  uint8_t errors = 0;
  if (event.GetCode() == kEvChangeValue) {
    handled = true;
    const auto* change = dynamic_cast<const TIsoEventStringValue*>(&event);
    if (change == nullptr) {
      errors |= kErrInvalidObject;
    } else if (change->GetLength() > mLength) {
      errors |= kErrInvalidValue;
    } else if (getObjectPool() != nullptr) {
      // The text is copied as it comes (it may hold any byte); the rest up to the fixed length is blank.
      std::memcpy(mText.data(), change->GetText(), change->GetLength());
      for (size_t i = change->GetLength(); i < mLength; ++i) mText[i] = ' ';
      notify(kEvObjectChanged, getObjectId());
    }
  }
  event.MarkHandled(handled);
  event.AddErrorBits(errors);
  isobaseMacro::eventHandler(event, depth);
}

uint8_t* isoobjInputAttrib::Pack(uint8_t* out) const {
  if (!macrosFitRecord()) return nullptr;
  TRecordWriter w(out);
  packHeader(w);
  w.u8(mValidationType);
  w.u8(mLength);
  w.bytes(reinterpret_cast<const uint8_t*>(mText.data()), mLength);
  w.u8(static_cast<uint32_t>(GetMacroCount()));
  PackMacros(w);
  return w.position();
}

const uint8_t* isoobjInputAttrib::Unpack(const uint8_t* in, size_t available) {
  TRecordReader r(in, available);
  if (!unpackHeader(r)) return nullptr;
  mValidationType = r.u8();
  const uint8_t length = r.u8();
  const uint8_t* text = r.bytes(length);
  if (text == nullptr) return nullptr;
  // The record's bytes are kept as they are, so that the string packs back unchanged.
  mLength = length;
  mText.assign(text, text + length);
  mText.push_back('\0');
  if (!UnpackMacros(r, r.u8())) return nullptr;
  return r.position();
}
