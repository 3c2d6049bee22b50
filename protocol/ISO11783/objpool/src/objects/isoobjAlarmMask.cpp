// The Alarm Mask object: priority and acoustic-signal changes, and its record.
#include "protocol/ISO11783/objpool/src/objects/isoobjAlarmMask.h"

size_t isoobjAlarmMask::GetRecordLength(const uint8_t* record, size_t available) {
  return isoRecordLength(record, available, 10, {{8, 6}, {9, 2}});
}

void isoobjAlarmMask::eventHandler(TIsoEventBase& event, int32_t depth) {
  bool handled = false;
  uint8_t errors = 0;
  if (event.GetCode() == kEvChangeAttribute) {
    if (const auto* change = dynamic_cast<const TIsoEventAttribVal*>(&event)) {
      const uint8_t attribute = change->GetAttributeId();
      if (attribute == 3 || attribute == 4) {
        handled = true;
        uint8_t& field = attribute == 3 ? mPriority : mAcousticSignal;
        const uint8_t value = change->GetValue<uint8_t>();
        if (vtVersionBelow(2)) {
          errors |= kErrInvalidAttribute;
        } else if (value > (attribute == 3 ? 2 : 3)) {
          errors |= kErrInvalidValue;
        } else if (value != field) {
          field = value;
          notify(kEvObjectChanged, kIsoNoObject);
        }
      }
    }
  } else if (event.GetCode() == kEvChangePriority) {
    // The VT's own priority command is taken as it comes: no range check, no notification.
    if (const auto* change = dynamic_cast<const TIsoEventPriority*>(&event)) {
      handled = true;
      mPriority = change->GetPriority();
    }
  }
  event.MarkHandled(handled);
  event.AddErrorBits(errors);
  isoobjBaseMask::eventHandler(event, depth);
}

uint32_t isoobjAlarmMask::GetPackedSize() const {
  return 10 + 6 * GetChildCount() + 2 * static_cast<uint32_t>(GetMacroCount());
}

uint8_t* isoobjAlarmMask::Pack(uint8_t* out) const {
  const uint32_t children = GetChildCount();
  if (children > 255 || !macrosFitRecord()) return nullptr;
  TRecordWriter w(out);
  packHeader(w);
  w.u8(GetBackgroundColour());
  w.u16(GetSoftKeyMask());
  w.u8(mPriority);
  w.u8(mAcousticSignal);
  w.u8(children);
  w.u8(static_cast<uint32_t>(GetMacroCount()));
  PackChildren(w);
  PackMacros(w);
  return w.position();
}

const uint8_t* isoobjAlarmMask::Unpack(const uint8_t* in, size_t available) {
  TRecordReader r(in, available);
  if (!unpackHeader(r)) return nullptr;
  setBackgroundField(r.u8());
  setSoftKeyMaskField(r.u16());
  mPriority = r.u8();
  mAcousticSignal = r.u8();
  const uint8_t children = r.u8();
  const uint8_t macros = r.u8();
  if (!UnpackChildren(r, children) || !UnpackMacros(r, macros)) return nullptr;
  return r.position();
}
