// The Soft Key Mask object: paging of its keys, the chain of pages and spare pages, validation, change events and its record.
#include "protocol/ISO11783/objpool/src/objects/isoobjSoftkeyMask.h"

#include <deque>
#include <set>
#include <vector>

#include "protocol/ISO11783/objpool/src/helpers/poolHelpers.h"
#include "protocol/ISO11783/objpool/src/pool/objectPool.h"

isoobjSoftkeyMask* isoobjSoftkeyMask::maskById(uint16_t id) const {
  ObjectPool* pool = getObjectPool();
  if (pool == nullptr || id == kIsoNoObject) return nullptr;
  isoobjSoftkeyMask* mask = pool->getObject<isoobjSoftkeyMask>(id);
  return mask != nullptr && mask->getObjectType() == kType ? mask : nullptr;
}

bool isoobjSoftkeyMask::SetBackgroundColour(ISO_COLOUR colour) {
  mBackgroundColour = colour;
  // A chain that loops without coming back here is walked once.
  std::set<uint16_t> seen{getObjectId()};
  for (isoobjSoftkeyMask* page = maskById(mNextPage); page != nullptr && seen.insert(page->getObjectId()).second;
       page = maskById(page->mNextPage))
    page->mBackgroundColour = colour;
  return true;
}

size_t isoobjSoftkeyMask::GetPageIds(uint16_t* ids, size_t maximum) const {
  if (ids == nullptr || maximum == 0) return 0;
  size_t count = 0;
  ids[count++] = getObjectId();
  std::set<uint16_t> seen{getObjectId()};
  for (const isoobjSoftkeyMask* page = maskById(mNextPage);
       count < maximum && page != nullptr && seen.insert(page->getObjectId()).second; page = maskById(page->mNextPage))
    ids[count++] = page->getObjectId();
  return count;
}

void isoobjSoftkeyMask::ReleasePages() {
  isoobjSoftkeyMask* last = maskById(mNextPage);
  if (last == nullptr) {
    mNextPage = kIsoNoObject;
    return;
  }
  std::set<uint16_t> seen{getObjectId(), last->getObjectId()};
  for (isoobjSoftkeyMask* next = maskById(last->mNextPage); next != nullptr && seen.insert(next->getObjectId()).second;
       next = maskById(next->mNextPage))
    last = next;
  last->mNextPage = mSparePages;
  mSparePages = mNextPage;
  mNextPage = kIsoNoObject;
}

isoobjSoftkeyMask* isoobjSoftkeyMask::TakeSparePage() {
  isoobjSoftkeyMask* spare = maskById(mSparePages);
  if (spare == nullptr || spare == this) {
    // Nothing usable is left on the list.
    mSparePages = kIsoNoObject;
    return nullptr;
  }
  mSparePages = spare->mNextPage;
  spare->mNextPage = kIsoNoObject;
  spare->DeleteAllChildren();
  return spare;
}

bool isoobjSoftkeyMask::ReorganizeSoftkeys(uint16_t moreKey, uint16_t fillKey, uint32_t keysPerPage,
                                           uint16_t& idCounter) {
  ObjectPool* pool = getObjectPool();
  if (pool == nullptr) return false;
  const uint32_t keyCount = GetChildCount();
  if (keysPerPage >= keyCount) {
    if (fillKey != kIsoNoObject)
      while (GetChildCount() < keysPerPage) AddChild(fillKey, 0, 0, kIsoNoObject);
    return true;
  }
  if (keysPerPage <= 1) return true;

  const uint32_t perPage = keysPerPage - 1;  // keys on each page besides the more key
  const uint32_t pageCount = (perPage + keyCount - 1) / perPage;
  std::vector<uint16_t> kept;
  std::deque<uint16_t> rest;  // the keys after the cursor, in their order
  for (uint32_t i = 0; i < keyCount; ++i) (i < perPage ? kept.push_back(GetChildAt(i)) : rest.push_back(GetChildAt(i)));

  std::set<const isoobjSoftkeyMask*> used{this};
  isoobjSoftkeyMask* previous = this;
  isoobjSoftkeyMask* page = nullptr;
  for (uint32_t number = 2; number <= pageCount; ++number) {
    page = TakeSparePage();
    if (page != nullptr && !used.insert(page).second) {
      // A spare list that leads back into this chain is not used any further.
      mSparePages = kIsoNoObject;
      page = nullptr;
    }
    if (page == nullptr) {
      const uint16_t id = pool->GetFreeObjectId();
      if (id != kIsoNoObject) {
        idCounter = static_cast<uint16_t>(id + 1);
        // Registers in the pool's new-object list; without one the mask is not kept.
        auto* created = new isoobjSoftkeyMask(pool, id, mBackgroundColour);
        if (isoobjAddObject(false, pool, created)) page = created;
      }
    }
    if (page != nullptr) {
      if (previous != nullptr) previous->mNextPage = page->getObjectId();
      for (uint32_t k = 0; k < perPage; ++k) {
        if (!rest.empty()) {
          page->AddChild(rest.front(), 0, 0, kIsoNoObject);
          rest.pop_front();
        } else if (fillKey != kIsoNoObject) {
          page->AddChild(fillKey, 0, 0, kIsoNoObject);
        }
      }
      page->AddChild(moreKey, 0, 0, kIsoNoObject);
      used.insert(page);
    }
    // A page without a mask leaves its keys here and ends the chain so far.
    previous = page;
  }
  if (page != nullptr) page->mNextPage = getObjectId();

  DeleteAllChildren();
  for (uint16_t id : kept) AddChild(id, 0, 0, kIsoNoObject);
  for (uint16_t id : rest) AddChild(id, 0, 0, kIsoNoObject);
  AddChild(moreKey, 0, 0, kIsoNoObject);
  return true;
}

bool isoobjSoftkeyMask::Validate(int32_t errorSlot, uint16_t parentId) {
  ObjectPool* pool = getObjectPool();
  bool valid = mBackgroundColour <= 255;
  if (pool != nullptr && GetChildCount() > pool->GetNumberOfSoftKeys()) valid = false;
  if (!valid && pool != nullptr)
    pool->SetError(errorSlot, ObjectPool::kErrorVtLimit, getObjectId(), static_cast<int32_t>(kType), parentId,
                   kIsoNoObject);
  return valid;
}

void isoobjSoftkeyMask::eventHandler(TIsoEventBase& event, int32_t depth) {
  bool handled = true;
  uint8_t errors = 0;
  switch (event.GetCode()) {
    case kEvShow:
      notify(kEvSoftKeyMaskShown, getObjectId());
      break;
    case kEvHide:
      notify(kEvSoftKeyMaskHidden, getObjectId());
      break;
    case kEvChangeAttribute:
      if (const auto* change = dynamic_cast<const TIsoEventAttribVal*>(&event)) {
        if (change->GetAttributeId() != 1) {
          if (!event.IsHandled()) errors |= kErrInvalidAttribute;
        } else if (vtVersionBelow(2)) {
          errors |= kErrInvalidAttribute;
        } else if (change->GetValue<uint8_t>() != mBackgroundColour) {
          mBackgroundColour = change->GetValue<uint8_t>();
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
    default:
      handled = false;
      break;
  }
  event.MarkHandled(handled);
  event.AddErrorBits(errors);
  isobaseChild::eventHandler(event, depth);
}

uint8_t* isoobjSoftkeyMask::Pack(uint8_t* out) const {
  if (!macrosFitRecord() || GetChildCount() > 255) return nullptr;
  TRecordWriter w(out);
  packHeader(w);
  w.u8(mBackgroundColour);
  w.u8(GetChildCount());
  w.u8(static_cast<uint32_t>(GetMacroCount()));
  for (const IsoItemChild* key = GetFirstChild(); key != nullptr; key = key->GetNextItem()) w.u16(key->childId);
  PackMacros(w);
  return w.position();
}

const uint8_t* isoobjSoftkeyMask::Unpack(const uint8_t* in, size_t available) {
  TRecordReader r(in, available);
  if (!unpackHeader(r)) return nullptr;
  mBackgroundColour = r.u8();
  const uint8_t keys = r.u8();
  const uint8_t macros = r.u8();
  if (r.remaining() < 2u * keys) return nullptr;
  for (uint8_t i = 0; i < keys; ++i) AddChild(r.u16(), 0, 0, kIsoNoObject);
  if (!UnpackMacros(r, macros)) return nullptr;
  return r.position();
}
