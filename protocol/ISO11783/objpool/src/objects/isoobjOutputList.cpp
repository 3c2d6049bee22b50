// The Output List object: its item list, the selected index, the change events, scaling and its record.
#include "protocol/ISO11783/objpool/src/objects/isoobjOutputList.h"

#include <algorithm>
#include <new>

#include "protocol/ISO11783/objpool/src/objects/isoobjNumberVariable.h"

isoobjOutputList::isoobjOutputList(ObjectPool* pool, uint16_t objectId, uint16_t width, uint16_t height,
                                   uint8_t numberOfItems, uint16_t variableReference, uint8_t value)
    : isobaseMacro(pool, objectId, kType),
      mWidth(width),
      mHeight(height),
      mVariableReference(variableReference),
      mValue(value),
      mNumberOfItems(numberOfItems) {}

isoobjOutputList::~isoobjOutputList() { deleteItems(); }

void isoobjOutputList::deleteItems() {
  while (mItems != nullptr) delete mItems;
}

IsoItemObjId* isoobjOutputList::entryAt(uint32_t index) const {
  uint32_t i = 0;
  for (IsoItemObjId* item = static_cast<IsoItemObjId*>(mItems); item != nullptr; item = item->GetNextItem(), ++i)
    if (i == index) return item;
  return nullptr;
}

bool isoobjOutputList::AddItem(uint16_t objectId) {
  if (new (std::nothrow) IsoItemObjId(&mItems, objectId) == nullptr) return false;
  const uint32_t entries = std::min<uint32_t>(GetEntryCount(), kMostAddedItems);
  mNumberOfItems = static_cast<uint8_t>(std::max<uint32_t>(mNumberOfItems, entries));
  return true;
}

uint16_t isoobjOutputList::GetItem(uint32_t index) const {
  if (index >= mNumberOfItems) return kIsoNoObject;
  const IsoItemObjId* entry = entryAt(index);
  return entry != nullptr ? entry->id : kIsoNoObject;
}

bool isoobjOutputList::SetItem(uint32_t index, uint16_t objectId) {
  if (index >= mNumberOfItems) return false;
  while (GetEntryCount() <= index)
    if (new (std::nothrow) IsoItemObjId(&mItems, kIsoNoObject) == nullptr) return false;
  entryAt(index)->id = objectId;
  return true;
}

uint8_t isoobjOutputList::GetValue() const {
  if (const auto* variable =
          dynamic_cast<const isoobjNumberVariable*>(GetPoolObject(mVariableReference, isoobjNumberVariable::kType)))
    return static_cast<uint8_t>(std::min<uint32_t>(variable->getValue(), 255));
  return mValue;
}

void isoobjOutputList::SetValue(uint8_t index) {
  if (auto* variable = dynamic_cast<isoobjNumberVariable*>(GetPoolObject(mVariableReference, isoobjNumberVariable::kType)))
    variable->setValue(index);
  else
    mValue = index;
}

uint16_t isoobjOutputList::GetValueObjectId() const {
  const isobaseObj* variable = GetPoolObject(mVariableReference, isoobjNumberVariable::kType);
  return variable != nullptr ? variable->getObjectId() : getObjectId();
}

void isoobjOutputList::eventHandler(TIsoEventBase& event, int32_t depth) {
  bool handled = true;
  uint8_t errors = 0;
  switch (event.GetCode()) {
    case kEvChangeAttribute:
      if (const auto* change = dynamic_cast<const TIsoEventAttribVal*>(&event)) {
        const uint8_t attribute = change->GetAttributeId();
        const uint16_t value16 = change->GetValue<uint16_t>();
        uint16_t* field = attribute == 1 ? &mWidth : attribute == 2 ? &mHeight : attribute == 3 ? &mVariableReference : nullptr;
        // Attribute changes of this object came with version 4 of the standard.
        if (field == nullptr || vtVersionBelow(4)) {
          errors |= kErrInvalidAttribute;
        } else if (*field != value16) {
          *field = value16;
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
    case kEvChangeValue:
      if (const auto* change = dynamic_cast<const TIsoEventNumericValue*>(&event)) {
        if (change->GetValue() > 255) {
          errors |= kErrInvalidAttribute;
        } else if (getObjectPool() != nullptr && change->GetValue() != mValue) {
          mValue = static_cast<uint8_t>(change->GetValue());
          notify(kEvObjectChanged, getObjectId());
        }
      } else {
        errors |= kErrInvalidObject;
      }
      break;
    case kEvChangeListItem:
      if (const auto* change = dynamic_cast<const TIsoEventListItem*>(&event)) {
        if (change->GetIndex() >= mNumberOfItems) {
          errors |= kErrInvalidAttribute;
        } else if (getObjectPool() != nullptr) {
          SetItem(change->GetIndex(), change->GetItemId());
          notify(kEvObjectChanged, getObjectId());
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
  isobaseMacro::eventHandler(event, depth);
}

uint8_t* isoobjOutputList::Pack(uint8_t* out) const {
  if (!macrosFitRecord()) return nullptr;
  TRecordWriter w(out);
  packHeader(w);
  w.u16(mWidth);
  w.u16(mHeight);
  w.u16(mVariableReference);
  w.u8(mValue);
  w.u8(mNumberOfItems);
  w.u8(static_cast<uint32_t>(GetMacroCount()));
  // Exactly the number of list items: entries past it are not written, missing ones are none.
  const IsoItemObjId* item = static_cast<const IsoItemObjId*>(mItems);
  for (uint32_t i = 0; i < mNumberOfItems; ++i) {
    w.u16(item != nullptr ? item->id : kIsoNoObject);
    if (item != nullptr) item = item->GetNextItem();
  }
  PackMacros(w);
  return w.position();
}

const uint8_t* isoobjOutputList::Unpack(const uint8_t* in, size_t available) {
  TRecordReader r(in, available);
  if (!unpackHeader(r)) return nullptr;
  mWidth = r.u16();
  mHeight = r.u16();
  mVariableReference = r.u16();
  mValue = r.u8();
  const uint8_t items = r.u8();
  const uint8_t macros = r.u8();
  if (!r.ok() || r.remaining() < 2u * items) return nullptr;
  deleteItems();
  mNumberOfItems = items;
  for (uint8_t i = 0; i < items; ++i) AddItem(r.u16());
  if (!UnpackMacros(r, macros)) return nullptr;
  return r.position();
}

bool isoobjOutputList::Scale(float factor, const TIsoPos&) {
  mWidth = isoScaleSize(mWidth, factor);
  mHeight = isoScaleSize(mHeight, factor);
  return true;
}
