// The Output List object (type 37): shows one object of its item list, selected by its own value or a Number Variable's.
#pragma once

#include "protocol/ISO11783/objpool/src/base/isobaseMacro.h"
#include "protocol/ISO11783/objpool/src/list/isoItem.h"

class isoobjOutputList : public isobaseMacro {
public:
  static constexpr uint32_t kType = 37;
  static constexpr uint8_t kMostAddedItems = 254;

  // The item list starts empty; the number of list items is kept as given.
  isoobjOutputList(ObjectPool* pool, uint16_t objectId, uint16_t width, uint16_t height, uint8_t numberOfItems,
                   uint16_t variableReference, uint8_t value);
  ~isoobjOutputList() override;
  isoobjOutputList(const isoobjOutputList&) = delete;
  isoobjOutputList& operator=(const isoobjOutputList&) = delete;

  uint16_t GetHeight() const override { return mHeight; }
  uint16_t GetWidth() const override { return mWidth; }
  uint16_t GetVariableReference() const { return mVariableReference; }
  uint8_t GetNumberOfItems() const { return mNumberOfItems; }
  uint32_t GetEntryCount() const { return IsoItem::Count(mItems); }

  // Appends an entry; the number of list items grows with the entries, up to 254 this way.
  bool AddItem(uint16_t objectId);
  // kIsoNoObject for an index at or past the number of list items or without an entry.
  uint16_t GetItem(uint32_t index) const;
  // False for an index at or past the number of list items; missing entries become kIsoNoObject.
  bool SetItem(uint32_t index, uint16_t objectId);
  // The referenced Number Variable's value (at most 255), else the own value.
  uint8_t GetValue() const;
  void SetValue(uint8_t index);
  uint16_t GetSelectedItem() const { return GetItem(GetValue()); }
  // The Number Variable when there is one, else the list itself.
  uint16_t GetValueObjectId() const;

  static size_t RecordLength(const uint8_t* record, size_t available) {
    return isoRecordLength(record, available, 12, {{10, 2}, {11, 2}});
  }
  void eventHandler(TIsoEventBase& event, int32_t depth) override;
  uint32_t GetPackedSize() const override {
    return 12 + 2 * static_cast<uint32_t>(mNumberOfItems) + 2 * static_cast<uint32_t>(GetMacroCount());
  }
  uint8_t* Pack(uint8_t* out) const override;
  const uint8_t* Unpack(const uint8_t* in, size_t available) override;
  bool Scale(float factor, const TIsoPos& offset) override;

private:
  IsoItemObjId* entryAt(uint32_t index) const;
  void deleteItems();

  uint16_t mWidth;
  uint16_t mHeight;
  uint16_t mVariableReference;
  uint8_t mValue;
  uint8_t mNumberOfItems;
  IsoItem* mItems = nullptr;
};
