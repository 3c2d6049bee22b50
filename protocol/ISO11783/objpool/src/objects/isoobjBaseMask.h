// Common base of the Data Mask and the Alarm Mask: background colour, soft-key mask and its page, show and hide.
#pragma once

#include <cstdint>

#include "protocol/ISO11783/objpool/src/base/isobaseChild.h"

class isoobjBaseMask : public isobaseChild {
public:
  ISO_COLOUR GetBackgroundColour() const override { return mBackgroundColour; }
  bool SetBackgroundColour(ISO_COLOUR colour) override {
    mBackgroundColour = colour;
    return true;
  }
  bool UsesAreaOffset() const override { return true; }
  uint16_t GetSoftKeyMask() const override { return mSoftKeyMask; }
  int32_t GetSoftKeyPage() const { return mSoftKeyPage; }

  // A new soft-key mask, checked to be a Soft Key Mask of the pool (kIsoNoObject: none); a
  // failed check ORs errorBit into errors, and a change happens only while errors stay clear.
  void SetSoftKeyMask(uint16_t softKeyMask, uint8_t& errors, uint8_t errorBit);
  // The next page of the soft-key mask, back to 0 after the last one.
  int32_t NextSoftKeyPage();

  void eventHandler(TIsoEventBase& event, int32_t depth) override;

protected:
  isoobjBaseMask(ObjectPool* pool, uint16_t objectId, uint32_t objectType, uint16_t softKeyMask,
                 ISO_COLOUR backgroundColour)
      : isobaseChild(pool, objectId, objectType), mBackgroundColour(backgroundColour), mSoftKeyMask(softKeyMask) {}

  void setSoftKeyMaskField(uint16_t softKeyMask) { mSoftKeyMask = softKeyMask; }
  void setBackgroundField(ISO_COLOUR colour) { mBackgroundColour = colour; }

private:
  ISO_COLOUR mBackgroundColour;
  uint16_t mSoftKeyMask;
  int32_t mSoftKeyPage = 0;
};
