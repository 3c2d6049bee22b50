// The Input List object: its items and value, change events, scaling and its record.
#include "protocol/ISO11783/objpool/src/objects/isoobjInputList.h"

#include <algorithm>

#include "protocol/ISO11783/objpool/src/objects/isoobjNumberVariable.h"

isoobjInputList::isoobjInputList(ObjectPool* pool, uint16_t objectId, uint16_t width, uint16_t height,
                                 uint8_t itemCount, uint16_t variableReference, uint8_t value, bool enabled)
    : isobaseMacro(pool, objectId, kType),
      mWidth(width),
      mHeight(height),
      mVariableReference(variableReference),
      mValue(value),
      mItemCount(itemCount),
      mOptions(enabled ? kOptionEnabled : 0) {}

uint16_t isoobjInputList::GetValueObjectId() const {
  const isobaseObj* variable = GetReferencedObject(mVariableReference, isoobjNumberVariable::kType);
  return variable != nullptr ? variable->getObjectId() : getObjectId();
}

uint32_t isoobjInputList::GetValue() const {
  const auto* variable =
      dynamic_cast<const isoobjNumberVariable*>(GetReferencedObject(mVariableReference, isoobjNumberVariable::kType));
  if (variable == nullptr) return mValue;
  return variable->getValue() >= 256 ? 255 : variable->getValue();
}

void isoobjInputList::SetValue(uint32_t value) {
  auto* variable =
      dynamic_cast<isoobjNumberVariable*>(GetReferencedObject(mVariableReference, isoobjNumberVariable::kType));
  if (variable != nullptr) variable->setValue(value & 0xFFu);
  else mValue = static_cast<uint8_t>(value);
}

uint16_t isoobjInputList::GetItemId(uint32_t index) const {
  if (index >= mItemCount || index >= mItems.size()) return kIsoNoObject;
  return mItems[index];
}

bool isoobjInputList::SetItemId(uint32_t index, uint16_t itemId) {
  if (index >= mItemCount) return false;
  if (mItems.size() <= index) mItems.resize(index + 1, kIsoNoObject);
  mItems[index] = itemId;
  return true;
}

void isoobjInputList::AddItem(uint16_t itemId) {
  mItems.push_back(itemId);
  const size_t count = std::min<size_t>(mItems.size(), kMostItemsAdded);
  if (count > mItemCount) mItemCount = static_cast<uint8_t>(count);
}

void isoobjInputList::eventHandler(TIsoEventBase& event, int32_t depth) {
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
        mOptions = static_cast<uint8_t>(enable ? mOptions | kOptionEnabled : mOptions & ~kOptionEnabled);
        notify(event.GetCode(), getObjectId());
      }
      break;
    }
    case kEvChangeAttribute:
      if (const auto* change = dynamic_cast<const TIsoEventAttribVal*>(&event)) {
        const uint8_t attribute = change->GetAttributeId();
        const uint16_t value = change->GetValue<uint16_t>();
        uint16_t* field = attribute == 1 ? &mWidth : attribute == 2 ? &mHeight : attribute == 3 ? &mVariableReference : nullptr;
        if (field == nullptr || vtVersionBelow(2)) {
          errors |= kErrInvalidAttribute;
        } else if (attribute == 3 && inPool && IsInputActive()) {
          errors |= vtVersionBelow(4) ? kErrOther : kErrValueInUse;
        } else if (*field != value) {
          *field = value;
          notify(kEvObjectChanged, kIsoNoObject);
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
      } else if (!inPool) {
      } else if (IsInputActive()) {
        errors |= vtVersionBelow(4) ? kErrValueInUse : kErrInvalidValue;
      } else if (change->GetValue() > 255) {
        errors |= kErrInvalidAttribute;
      } else if (change->GetValue() != mValue) {
        mValue = static_cast<uint8_t>(change->GetValue());
        notify(kEvObjectChanged, getObjectId());
      }
      break;
    }
    case kEvChangeListItem:
      if (const auto* change = dynamic_cast<const TIsoEventListItem*>(&event)) {
        if (!inPool) {
        } else if (IsInputActive()) {
          errors |= vtVersionBelow(4) ? kErrOther : kErrValueInUse;
        } else if (change->GetIndex() >= mItemCount) {
          errors |= kErrInvalidAttribute;
        } else {
          SetItemId(change->GetIndex(), change->GetItemId());
          notify(kEvObjectChanged, getObjectId());
        }
      } else {
        handled = false;
      }
      break;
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

uint8_t* isoobjInputList::Pack(uint8_t* out) const {
  if (!macrosFitRecord()) return nullptr;
  TRecordWriter w(out);
  packHeader(w);
  w.u16(mWidth);
  w.u16(mHeight);
  w.u16(mVariableReference);
  w.u8(mValue);
  w.u8(mItemCount);
  w.u8(mOptions);
  w.u8(static_cast<uint32_t>(GetMacroCount()));
  for (uint32_t i = 0; i < mItemCount; ++i) w.u16(i < mItems.size() ? mItems[i] : kIsoNoObject);
  PackMacros(w);
  return w.position();
}

const uint8_t* isoobjInputList::Unpack(const uint8_t* in, size_t available) {
  TRecordReader r(in, available);
  if (!unpackHeader(r)) return nullptr;
  mWidth = r.u16();
  mHeight = r.u16();
  mVariableReference = r.u16();
  mValue = r.u8();
  const uint8_t items = r.u8();
  mOptions = r.u8();
  const uint8_t macros = r.u8();
  if (!r.ok() || r.remaining() < 2u * items) return nullptr;
  mItemCount = items;
  for (uint32_t i = 0; i < items; ++i) mItems.push_back(r.u16());
  if (!UnpackMacros(r, macros)) return nullptr;
  return r.position();
}

bool isoobjInputList::Scale(float factor, const TIsoPos&) {
  mWidth = isoScaleSize(mWidth, factor);
  mHeight = isoScaleSize(mHeight, factor);
  return true;
}
