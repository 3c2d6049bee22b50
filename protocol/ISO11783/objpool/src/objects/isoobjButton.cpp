// The Button object: enable and disable, attribute changes, latching, scaling and its record.
#include "protocol/ISO11783/objpool/src/objects/isoobjButton.h"

isoobjButton::isoobjButton(ObjectPool* pool, uint16_t objectId, uint16_t width, uint16_t height, uint8_t options,
                           uint8_t keyCode, ISO_COLOUR backgroundColour, ISO_COLOUR borderColour)
    : isobaseChild(pool, objectId, kType),
      mWidth(width),
      mHeight(height),
      mBackgroundColour(backgroundColour),
      mBorderColour(borderColour),
      mKeyCode(keyCode),
      mOptions(options) {
  SyncLatchState();
}

void isoobjButton::SetEnabled(bool on) {
  if (on) mOptions = static_cast<uint8_t>(mOptions & ~kDisabled);
  else mOptions = static_cast<uint8_t>(mOptions | kDisabled);
}

void isoobjButton::SyncLatchState() {
  if (IsLatchable()) mLatched = (mOptions & kLatchedState) != 0;
}

void isoobjButton::Press() {
  if (!IsLatchable()) mLatched = true;
}

void isoobjButton::Release() {
  if (!IsLatchable()) {
    mLatched = false;
    return;
  }
  mLatched = !mLatched;
  if (mLatched) mOptions = static_cast<uint8_t>(mOptions | kLatchedState);
  else mOptions = static_cast<uint8_t>(mOptions & ~kLatchedState);
}

size_t isoobjButton::GetRecordLength(const uint8_t* record, size_t available) {
  return isoRecordLength(record, available, 13, {{11, 6}, {12, 2}});
}

namespace {
template <typename T>
void store(T& field, T value, bool& changed) {
  if (field == value) return;
  field = value;
  changed = true;
}
}  // namespace

void isoobjButton::eventHandler(TIsoEventBase& event, int32_t depth) {
  bool handled = true;
  uint8_t errors = 0;
  switch (event.GetCode()) {
    case kEvEnable:
    case kEvDisable: {
      const bool enable = event.GetCode() == kEvEnable;
      if (IsInputActive()) {
        errors |= kErrValueInUse;
      } else if (getObjectPool() != nullptr && IsEnabled() != enable) {
        SetEnabled(enable);
        notify(event.GetCode(), getObjectId());
      }
      break;
    }
    case kEvChangeAttribute:
      if (const auto* change = dynamic_cast<const TIsoEventAttribVal*>(&event)) {
        const uint8_t attribute = change->GetAttributeId();
        bool changed = false;
        if (attribute < 1 || attribute > 6) {
          errors |= kErrInvalidAttribute;
        } else if (attribute == 6) {
          const uint8_t value = change->GetValue<uint8_t>();
          if (vtVersionBelow(4)) errors |= kErrInvalidAttribute;
          else if (value > 0x3F) errors |= kErrInvalidValue;
          else store(mOptions, value, changed);
          SyncLatchState();
        } else if (vtVersionBelow(2)) {
          errors |= kErrInvalidAttribute;
        } else if (attribute == 1) {
          store(mWidth, change->GetValue<uint16_t>(), changed);
        } else if (attribute == 2) {
          store(mHeight, change->GetValue<uint16_t>(), changed);
        } else if (attribute == 3) {
          store(mBackgroundColour, static_cast<ISO_COLOUR>(change->GetValue<uint8_t>()), changed);
        } else if (attribute == 4) {
          store(mBorderColour, static_cast<ISO_COLOUR>(change->GetValue<uint8_t>()), changed);
        } else {
          store(mKeyCode, change->GetValue<uint8_t>(), changed);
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
          notify(kEvObjectChanged, getObjectId());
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

uint32_t isoobjButton::GetPackedSize() const {
  return 13 + 6 * GetChildCount() + 2 * static_cast<uint32_t>(GetMacroCount());
}

uint8_t* isoobjButton::Pack(uint8_t* out) const {
  const uint32_t children = GetChildCount();
  if (children > 255 || !macrosFitRecord()) return nullptr;
  TRecordWriter w(out);
  packHeader(w);
  w.u16(mWidth);
  w.u16(mHeight);
  w.u8(mBackgroundColour);
  w.u8(mBorderColour);
  w.u8(mKeyCode);
  w.u8(mOptions);
  w.u8(children);
  w.u8(static_cast<uint32_t>(GetMacroCount()));
  PackChildren(w);
  PackMacros(w);
  return w.position();
}

const uint8_t* isoobjButton::Unpack(const uint8_t* in, size_t available) {
  TRecordReader r(in, available);
  if (!unpackHeader(r)) return nullptr;
  mWidth = r.u16();
  mHeight = r.u16();
  mBackgroundColour = r.u8();
  mBorderColour = r.u8();
  mKeyCode = r.u8();
  mOptions = r.u8();
  SyncLatchState();
  const uint8_t children = r.u8();
  const uint8_t macros = r.u8();
  if (!UnpackChildren(r, children) || !UnpackMacros(r, macros)) return nullptr;
  return r.position();
}

bool isoobjButton::Scale(float factor, const TIsoPos& offset) {
  mWidth = isoScaleSize(mWidth, factor);
  mHeight = isoScaleSize(mHeight, factor);
  return isobaseChild::Scale(factor, offset);
}
