// The Key object: attribute and colour changes, and its record.
#include "protocol/ISO11783/objpool/src/objects/isoobjKey.h"

size_t isoobjKey::GetRecordLength(const uint8_t* record, size_t available) {
  return isoRecordLength(record, available, 7, {{5, 6}, {6, 2}});
}

void isoobjKey::eventHandler(TIsoEventBase& event, int32_t depth) {
  bool handled = true;
  uint8_t errors = 0;
  switch (event.GetCode()) {
    case kEvChangeAttribute:
      if (const auto* change = dynamic_cast<const TIsoEventAttribVal*>(&event)) {
        const uint8_t value = change->GetValue<uint8_t>();
        const uint8_t attribute = change->GetAttributeId();
        if (attribute != 1 && attribute != 2) {
          errors |= kErrInvalidAttribute;
        } else if (vtVersionBelow(2)) {
          errors |= kErrInvalidAttribute;
        } else if (attribute == 1) {
          if (value != mBackgroundColour) {
            mBackgroundColour = value;
            notify(kEvObjectChanged, kIsoNoObject);
          }
        } else if (value == 0) {
          errors |= kErrInvalidValue;
        } else if (value != mKeyCode) {
          mKeyCode = value;
          notify(kEvObjectChanged, kIsoNoObject);
        }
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
    case kEvInputFieldSelection:
    case kEvInputFieldDeselection:
    case kEvKeyPress:
    case kEvKeyRelease:
      break;
    default:
      handled = false;
      break;
  }
  event.MarkHandled(handled);
  event.AddErrorBits(errors);
  isobaseChild::eventHandler(event, depth);
}

uint32_t isoobjKey::GetPackedSize() const {
  return 7 + 6 * GetChildCount() + 2 * static_cast<uint32_t>(GetMacroCount());
}

uint8_t* isoobjKey::Pack(uint8_t* out) const {
  const uint32_t children = GetChildCount();
  if (children > 255 || !macrosFitRecord()) return nullptr;
  TRecordWriter w(out);
  packHeader(w);
  w.u8(mBackgroundColour);
  w.u8(mKeyCode);
  w.u8(children);
  w.u8(static_cast<uint32_t>(GetMacroCount()));
  PackChildren(w);
  PackMacros(w);
  return w.position();
}

const uint8_t* isoobjKey::Unpack(const uint8_t* in, size_t available) {
  TRecordReader r(in, available);
  if (!unpackHeader(r)) return nullptr;
  mBackgroundColour = r.u8();
  mKeyCode = r.u8();
  const uint8_t children = r.u8();
  const uint8_t macros = r.u8();
  if (!UnpackChildren(r, children) || !UnpackMacros(r, macros)) return nullptr;
  return r.position();
}
