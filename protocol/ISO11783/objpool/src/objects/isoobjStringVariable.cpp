// The String Variable object: its blank-padded value, the value change and its record.
#include "protocol/ISO11783/objpool/src/objects/isoobjStringVariable.h"

#include <algorithm>

#include "protocol/ISO11783/objpool/src/helpers/poolHelpers.h"

namespace {
const uint8_t kEmpty[4] = {0, 0, 0, 0};
}

isoobjStringVariable::isoobjStringVariable(ObjectPool* pool, uint16_t objectId, const uint8_t* text, uint16_t length)
    : isobaseObj(pool, objectId, kType) {
  if (length == 0 && text != nullptr) length = static_cast<uint16_t>(std::min<uint32_t>(isoobjTextByteLength(text), 0xFFFF));
  SetText(text, length, length);
}

bool isoobjStringVariable::SetText(const uint8_t* text, uint16_t copyLength, uint16_t newSize) {
  // A copy length of 0 takes the text's own length; a text shorter than the copy length is not
  // read beyond its terminator.
  const uint32_t length = isoobjTextCopyLength(text, copyLength);
  mLength = isoobjCopyString(mValue, mLength, newSize, text, length, true);
  return true;
}

const uint8_t* isoobjStringVariable::getValue() const { return mValue.empty() ? kEmpty : mValue.data(); }

size_t isoobjStringVariable::RecordLength(const uint8_t* record, size_t available) {
  size_t length = 0;
  if (!isoRecordU16(record, available, 3, length)) return 0;
  return 5 + length;
}

void isoobjStringVariable::eventHandler(TIsoEventBase& event, int32_t depth) {
  bool handled = true;
  uint8_t errors = 0;
  if (event.GetCode() == kEvChangeValue) {
    const auto* change = dynamic_cast<const TIsoEventStringValue*>(&event);
    if (change == nullptr) {
      errors |= kErrInvalidAttribute;
    } else if (change->GetLength() > mLength) {
      // A text that does not fit is refused whole.
      errors |= kErrInvalidValue;
    } else if (getObjectPool() != nullptr) {
      SetText(change->GetText(), static_cast<uint16_t>(change->GetLength()), 0);
      notify(kEvObjectChanged, getObjectId());
    }
  } else {
    handled = false;
  }
  event.MarkHandled(handled);
  event.AddErrorBits(errors);
  isobaseObj::eventHandler(event, depth);
}

uint8_t* isoobjStringVariable::Pack(uint8_t* out) const {
  TRecordWriter w(out);
  packHeader(w);
  w.u16(mLength);
  if (!mValue.empty()) w.bytes(mValue.data(), mLength);
  return w.position();
}

const uint8_t* isoobjStringVariable::Unpack(const uint8_t* in, size_t available) {
  TRecordReader r(in, available);
  if (!unpackHeader(r)) return nullptr;
  const uint16_t length = r.u16();
  const uint8_t* text = r.bytes(length);
  if (!r.ok()) return nullptr;
  mValue.clear();
  mLength = length;
  // The record's bytes exactly, zero bytes inside them included.
  if (length != 0) mLength = isoobjCopyString(mValue, length, 0, text, length, true);
  return r.position();
}
