// The mask base: soft-key mask changes and pages, and the change events every data and alarm mask shares.
#include "protocol/ISO11783/objpool/src/objects/isoobjBaseMask.h"

#include "protocol/ISO11783/objpool/src/pool/objectPool.h"

namespace {
constexpr uint32_t kSoftKeyMaskType = 4;
}

void isoobjBaseMask::SetSoftKeyMask(uint16_t softKeyMask, uint8_t& errors, uint8_t errorBit) {
  if (softKeyMask != kIsoNoObject && GetReferencedObject(softKeyMask, kSoftKeyMaskType) == nullptr)
    errors = static_cast<uint8_t>(errors | errorBit);
  if (errors != 0) return;
  if (softKeyMask != mSoftKeyMask) {
    mSoftKeyPage = 0;
    mSoftKeyMask = softKeyMask;
  }
}

int32_t isoobjBaseMask::NextSoftKeyPage() {
  ObjectPool* pool = getObjectPool();
  if (pool == nullptr) return mSoftKeyPage;
  const isobaseObj* keys = GetReferencedObject(mSoftKeyMask, kIsoAnyType);
  if (keys == nullptr) return mSoftKeyPage;
  ++mSoftKeyPage;
  if (keys->GetChildCount() <= static_cast<uint32_t>(mSoftKeyPage) * pool->getVtSoftkeyCount()) mSoftKeyPage = 0;
  return mSoftKeyPage;
}

void isoobjBaseMask::eventHandler(TIsoEventBase& event, int32_t depth) {
  ObjectPool* pool = getObjectPool();
  bool handled = true;
  uint8_t errors = 0;
  switch (event.GetCode()) {
    case kEvShow:
      if (pool != nullptr) {
        pool->PostEvent(kEvShow, mSoftKeyMask, kSoftKeyMaskType);
        notify(kEvMaskShown, getObjectId());
      }
      break;
    case kEvHide:
      if (pool != nullptr) {
        pool->PostEvent(kEvHide, mSoftKeyMask, kSoftKeyMaskType);
        notify(kEvMaskHidden, getObjectId());
      }
      break;
    case kEvChangeSoftKeyMask:
      if (const auto* change = dynamic_cast<const TIsoEventObjPos*>(&event)) {
        if (change->GetValue() == getObjectType()) SetSoftKeyMask(change->GetObjectId(), errors, kErrInvalidAttribute);
        else errors |= kErrOther;
      } else {
        handled = false;
      }
      break;
    case kEvChangeAttribute:
      if (const auto* change = dynamic_cast<const TIsoEventAttribVal*>(&event)) {
        switch (change->GetAttributeId()) {
          case 1:
            if (vtVersionBelow(2)) {
              errors |= kErrInvalidAttribute;
            } else if (change->GetValue<uint8_t>() != mBackgroundColour) {
              mBackgroundColour = change->GetValue<uint8_t>();
              notify(kEvObjectChanged, kIsoNoObject);
            }
            break;
          case 2:
            SetSoftKeyMask(change->GetValue<uint16_t>(), errors, kErrInvalidValue);
            break;
          default:
            if (!event.IsHandled()) errors |= kErrInvalidAttribute;
            break;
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
    default:
      handled = false;
      break;
  }
  event.MarkHandled(handled);
  event.AddErrorBits(errors);
  isobaseChild::eventHandler(event, depth);
}
