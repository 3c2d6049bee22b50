// The Working Set object (type 0): what represents the working set on the VT, its active mask and its languages.
#pragma once

#include <cstddef>
#include <cstdint>

#include "protocol/ISO11783/objpool/src/base/isobaseChild.h"

class isoobjWorkingSet : public isobaseChild {
public:
  static constexpr uint32_t kType = 0;

  // Becomes the pool's newest Working Set object.
  isoobjWorkingSet(ObjectPool* pool, uint16_t objectId, uint16_t activeMask, ISO_COLOUR backgroundColour,
                   bool selectable);
  ~isoobjWorkingSet() override;

  ISO_COLOUR GetBackgroundColour() const override { return mBackgroundColour; }
  bool SetBackgroundColour(ISO_COLOUR colour) override {
    mBackgroundColour = colour;
    return true;
  }
  bool UsesAreaOffset() const override { return true; }
  // Records pool error 12 and gives false for a colour above 255, a selectable working set
  // without an active mask, or one without objects.
  bool Validate(int32_t errorSlot, uint16_t parentId) override;
  // The VT's soft-key designator size (60 x 32 without a pool).
  uint16_t GetHeight() const override;
  uint16_t GetWidth() const override;

  bool IsSelectable() const { return mSelectable; }
  uint16_t GetActiveMask() const { return mActiveMask; }
  // rtkTimeMs of the construction or of the last change of the active mask.
  int32_t GetActiveMaskTime() const { return mActiveMaskTime; }

  // True when the code is listed already or was appended.
  bool AddLanguage(uint16_t code);
  uint32_t GetLanguageCount() const;
  // The code at the index, 0 beyond the end.
  uint16_t GetLanguageCode(uint32_t index) const;

  static size_t RecordLength(const uint8_t* record, size_t available) {
    return isoRecordLength(record, available, 10, {{7, 6}, {8, 2}, {9, 2}});
  }
  void eventHandler(TIsoEventBase& event, int32_t depth) override;
  uint32_t GetPackedSize() const override {
    return 10 + 6 * GetChildCount() + 2 * static_cast<uint32_t>(GetMacroCount()) + 2 * GetLanguageCount();
  }
  uint8_t* Pack(uint8_t* out) const override;
  const uint8_t* Unpack(const uint8_t* in, size_t available) override;

private:
  ISO_COLOUR mBackgroundColour;
  bool mSelectable;
  uint16_t mActiveMask;
  int32_t mActiveMaskTime;
  IsoItem* mLanguages = nullptr;
};
