// The Working Set object: language codes, activation and active-mask changes, validation and its record.
#include "protocol/ISO11783/objpool/src/objects/isoobjWorkingSet.h"

#include <new>

#include "protocol/ISO11783/objpool/src/pool/objectPool.h"
#include "sw_drv/RTkernel/linux/src/rtkernel.h"

namespace {
constexpr uint32_t kDataMaskType = 1;
constexpr uint32_t kAlarmMaskType = 2;
}  // namespace

isoobjWorkingSet::isoobjWorkingSet(ObjectPool* pool, uint16_t objectId, uint16_t activeMask,
                                   ISO_COLOUR backgroundColour, bool selectable)
    : isobaseChild(pool, objectId, kType),
      mBackgroundColour(backgroundColour),
      mSelectable(selectable),
      mActiveMask(activeMask),
      mActiveMaskTime(rtkTimeMs()) {
  if (pool != nullptr) pool->SetNewWorkingSetObject(this);
}

isoobjWorkingSet::~isoobjWorkingSet() {
  while (mLanguages != nullptr) delete mLanguages;
}

uint16_t isoobjWorkingSet::GetHeight() const {
  const ObjectPool* pool = getObjectPool();
  return pool != nullptr ? pool->getVtInfo().softKeyHeight : 32;
}

uint16_t isoobjWorkingSet::GetWidth() const {
  const ObjectPool* pool = getObjectPool();
  return pool != nullptr ? pool->getVtInfo().softKeyWidth : 60;
}

bool isoobjWorkingSet::Validate(int32_t errorSlot, uint16_t parentId) {
  const bool valid = mBackgroundColour <= 255 && !(mSelectable && mActiveMask == kIsoNoObject) && GetChildCount() > 0;
  ObjectPool* pool = getObjectPool();
  if (!valid && pool != nullptr)
    pool->SetError(errorSlot, ObjectPool::kErrorVtLimit, getObjectId(), static_cast<int32_t>(kType), parentId,
                   kIsoNoObject);
  return valid;
}

bool isoobjWorkingSet::AddLanguage(uint16_t code) {
  for (IsoItemLanguage* item = static_cast<IsoItemLanguage*>(mLanguages); item != nullptr; item = item->GetNextItem())
    if (item->code == code) return true;
  return new (std::nothrow) IsoItemLanguage(&mLanguages, code) != nullptr;
}

uint32_t isoobjWorkingSet::GetLanguageCount() const { return IsoItem::Count(mLanguages); }

uint16_t isoobjWorkingSet::GetLanguageCode(uint32_t index) const {
  uint32_t i = 0;
  for (const IsoItemLanguage* item = static_cast<const IsoItemLanguage*>(mLanguages); item != nullptr;
       item = item->GetNextItem(), ++i)
    if (i == index) return item->code;
  return 0;
}

void isoobjWorkingSet::eventHandler(TIsoEventBase& event, int32_t depth) {
  ObjectPool* pool = getObjectPool();
  bool handled = true;
  uint8_t errors = 0;
  switch (event.GetCode()) {
    case kEvActivate:
    case kEvDeactivate:
      if (pool != nullptr) {
        const bool activate = event.GetCode() == kEvActivate;
        pool->SetOnVt(activate);
        pool->PostEvent(activate ? kEvShow : kEvHide, mActiveMask, kIsoAnyType);
      }
      break;
    case kEvChangeActiveMask:
      if (const auto* change = dynamic_cast<const TIsoEventObjPos*>(&event)) {
        const uint16_t newMask = change->GetObjectId();
        isobaseObj* mask = GetPoolObject(newMask, kIsoAnyType);
        if (mask == nullptr) {
          errors |= kErrInvalidAttribute;
        } else {
          if (mask->getObjectType() != kDataMaskType && mask->getObjectType() != kAlarmMaskType)
            errors |= kErrInvalidAttribute;
          // Checked whatever its type, so that a wrong mask leaves its errors in the pool.
          mask->CheckReferences(1);
          mask->Validate(1, kIsoNoObject);
        }
        if (errors == 0 && newMask != mActiveMask) {
          if (pool != nullptr && pool->isOnVt()) {
            pool->PostEvent(kEvHide, mActiveMask, kIsoAnyType);
            pool->PostEvent(kEvShow, newMask, kIsoAnyType);
          }
          mActiveMask = newMask;
          mActiveMaskTime = rtkTimeMs();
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

uint8_t* isoobjWorkingSet::Pack(uint8_t* out) const {
  if (!macrosFitRecord() || GetChildCount() > 255 || GetLanguageCount() > 255) return nullptr;
  TRecordWriter w(out);
  packHeader(w);
  w.u8(mBackgroundColour);
  w.u8(mSelectable ? 1 : 0);
  w.u16(mActiveMask);
  w.u8(GetChildCount());
  w.u8(static_cast<uint32_t>(GetMacroCount()));
  w.u8(GetLanguageCount());
  PackChildren(w);
  PackMacros(w);
  for (const IsoItemLanguage* item = static_cast<const IsoItemLanguage*>(mLanguages); item != nullptr;
       item = item->GetNextItem())
    w.u16(item->code);
  return w.position();
}

const uint8_t* isoobjWorkingSet::Unpack(const uint8_t* in, size_t available) {
  TRecordReader r(in, available);
  if (!unpackHeader(r)) return nullptr;
  mBackgroundColour = r.u8();
  mSelectable = r.u8() != 0;
  mActiveMask = r.u16();
  const uint8_t objects = r.u8();
  const uint8_t macros = r.u8();
  const uint8_t languages = r.u8();
  if (!UnpackChildren(r, objects) || !UnpackMacros(r, macros)) return nullptr;
  if (r.remaining() < 2u * languages) return nullptr;
  for (uint8_t i = 0; i < languages; ++i) AddLanguage(r.u16());
  return r.position();
}
