// The Colour Map object: a table of colour indexes. This system numbers it 35, not the 39 of ISO 11783-6.
#pragma once

#include <vector>

#include "protocol/ISO11783/objpool/src/base/isobaseObj.h"

class isoobjColourMap : public isobaseObj {
public:
  // Kept at 35 on purpose: the terminal's pools and their stored copies use that number.
  static constexpr uint32_t kType = 35;

  // count entries, mapped each to itself.
  isoobjColourMap(ObjectPool* pool, uint16_t objectId, uint16_t count);

  uint16_t GetIndexCount() const { return static_cast<uint16_t>(mIndexes.size()); }
  ISO_COLOUR GetIndex(uint32_t entry) const { return entry < mIndexes.size() ? mIndexes[entry] : 0; }
  bool SetIndex(uint32_t entry, ISO_COLOUR colour);
  // With identity, entry i becomes i.
  void SetIndexCount(uint16_t count, bool identity);

  static size_t GetRecordLength(const uint8_t* record, size_t available);
  void eventHandler(TIsoEventBase& event, int32_t depth) override { isobaseObj::eventHandler(event, depth); }
  uint32_t GetPackedSize() const override { return 5 + static_cast<uint32_t>(mIndexes.size()); }
  uint8_t* Pack(uint8_t* out) const override;
  const uint8_t* Unpack(const uint8_t* in, size_t available) override;

private:
  std::vector<ISO_COLOUR> mIndexes;
};
