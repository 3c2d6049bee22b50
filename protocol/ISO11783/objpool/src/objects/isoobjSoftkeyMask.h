// The Soft Key Mask object (type 4): the keys beside a data mask, split into a chain of pages when the VT shows fewer at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "protocol/ISO11783/objpool/src/base/isobaseChild.h"

class isoobjSoftkeyMask : public isobaseChild {
public:
  static constexpr uint32_t kType = 4;

  isoobjSoftkeyMask(ObjectPool* pool, uint16_t objectId, ISO_COLOUR backgroundColour)
      : isobaseChild(pool, objectId, kType), mBackgroundColour(backgroundColour) {}

  ISO_COLOUR GetBackgroundColour() const override { return mBackgroundColour; }
  // This mask and every page that follows it in its chain.
  bool SetBackgroundColour(ISO_COLOUR colour) override;

  // Splits the keys into pages of keysPerPage keys, each ending with the more key, when there
  // are more keys than that; fills a short mask up to keysPerPage with the fill key (kIsoNoObject:
  // none). Pages come from the spare pages first, then from free ids of the pool.
  bool ReorganizeSoftkeys(uint16_t moreKey, uint16_t fillKey, uint32_t keysPerPage, uint16_t& idCounter) override;
  // Records pool error 12 and gives false for a colour above 255 or more keys than the VT's most.
  bool Validate(int32_t errorSlot, uint16_t parentId) override;

  // Hands the pages to the spare list, for the next reorganisation; their keys stay on them.
  void ReleasePages();
  // This mask's id and those of its pages, in chain order, at most maximum of them.
  size_t GetPageIds(uint16_t* ids, size_t maximum) const;
  // The first spare page, taken off the spare list, without keys and unchained; null for none.
  isoobjSoftkeyMask* TakeSparePage();
  uint16_t GetNextPage() const { return mNextPage; }
  void SetNextPage(uint16_t id) { mNextPage = id; }
  uint16_t GetSparePages() const { return mSparePages; }

  static size_t RecordLength(const uint8_t* record, size_t available) {
    return isoRecordLength(record, available, 6, {{4, 2}, {5, 2}});
  }
  void eventHandler(TIsoEventBase& event, int32_t depth) override;
  uint32_t GetPackedSize() const override {
    return 6 + 2 * GetChildCount() + 2 * static_cast<uint32_t>(GetMacroCount());
  }
  uint8_t* Pack(uint8_t* out) const override;
  const uint8_t* Unpack(const uint8_t* in, size_t available) override;

private:
  // The Soft Key Mask of the pool with that id; null for none (kIsoNoObject, a missing id or
  // an object of another type).
  isoobjSoftkeyMask* maskById(uint16_t id) const;

  uint16_t mNextPage = kIsoNoObject;
  ISO_COLOUR mBackgroundColour;
  uint16_t mSparePages = kIsoNoObject;
};
