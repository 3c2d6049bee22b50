// The Number Variable object: the change-value event and its record.
#include "protocol/ISO11783/objpool/src/objects/isoobjNumberVariable.h"

void isoobjNumberVariable::eventHandler(TIsoEventBase& event, int32_t depth) {
  bool handled = false;
  uint8_t errors = 0;
  if (event.GetCode() == kEvChangeValue) {
    handled = true;
    const auto* change = dynamic_cast<const TIsoEventNumericValue*>(&event);
    if (change == nullptr) {
      errors |= kErrInvalidObject;
    } else if (getObjectPool() != nullptr && change->GetValue() != mValue) {
      mValue = change->GetValue();
      notify(kEvObjectChanged, kIsoNoObject);
    }
  }
  event.MarkHandled(handled);
  event.AddErrorBits(errors);
  isobaseObj::eventHandler(event, depth);
}

uint8_t* isoobjNumberVariable::Pack(uint8_t* out) const {
  TRecordWriter w(out);
  packHeader(w);
  w.u32(mValue);
  return w.position();
}

const uint8_t* isoobjNumberVariable::Unpack(const uint8_t* in, size_t available) {
  TRecordReader r(in, available);
  if (!unpackHeader(r)) return nullptr;
  mValue = r.u32();
  return r.ok() ? r.position() : nullptr;
}
