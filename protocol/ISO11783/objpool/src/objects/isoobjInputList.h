// The Input List object (type 10): a choice among list items whose index lives in itself or in a Number Variable.
#pragma once

#include <vector>

#include "protocol/ISO11783/objpool/src/base/isobaseMacro.h"

class isoobjInputList : public isobaseMacro {
public:
  static constexpr uint32_t kType = 10;
  static constexpr uint8_t kMostItemsAdded = 254;

  isoobjInputList(ObjectPool* pool, uint16_t objectId, uint16_t width, uint16_t height, uint8_t itemCount,
                  uint16_t variableReference, uint8_t value, bool enabled);

  // The options byte: bit 0 enabled, bit 1 real-time editing; the other bits are kept as read.
  static constexpr uint8_t kOptionEnabled = 0x01;
  static constexpr uint8_t kOptionRealTimeEditing = 0x02;

  bool IsEnabled() const override { return (mOptions & kOptionEnabled) != 0; }
  bool IsDisabled() const override { return !IsEnabled(); }
  uint8_t GetOptions() const { return mOptions; }
  uint16_t GetHeight() const override { return mHeight; }
  uint16_t GetWidth() const override { return mWidth; }
  uint8_t GetItemCount() const { return mItemCount; }
  size_t GetListLength() const { return mItems.size(); }

  // The object a value change is addressed to: the Number Variable, else the list itself.
  uint16_t GetValueObjectId() const;
  // The selected index; 255 when the variable holds 256 or more.
  uint32_t GetValue() const;
  void SetValue(uint32_t value);
  uint16_t GetSelectedItemId() const { return GetItemId(GetValue()); }
  // kIsoNoObject for an index not below the item count or past the list.
  uint16_t GetItemId(uint32_t index) const;
  // Fills the list with empty items up to the index; false for an index not below the item count.
  bool SetItemId(uint32_t index, uint16_t itemId);
  // Appends; the item count follows the list's length up to 254.
  void AddItem(uint16_t itemId);

  static size_t GetRecordLength(const uint8_t* record, size_t available) {
    return isoRecordLength(record, available, 13, {{10, 2}, {12, 2}});
  }
  void eventHandler(TIsoEventBase& event, int32_t depth) override;
  uint32_t GetPackedSize() const override {
    return 13 + 2u * mItemCount + 2 * static_cast<uint32_t>(GetMacroCount());
  }
  uint8_t* Pack(uint8_t* out) const override;
  const uint8_t* Unpack(const uint8_t* in, size_t available) override;
  bool Scale(float factor, const TIsoPos& offset) override;

private:
  uint16_t mWidth;
  uint16_t mHeight;
  uint16_t mVariableReference;
  uint8_t mValue;
  uint8_t mItemCount;
  uint8_t mOptions;
  std::vector<uint16_t> mItems;  // kIsoNoObject for an empty entry
};
