// The double-buffered bit-status row: two bitmaps over the same cells behind one Object Pointer; the next picture is prepared in the hidden one, then the pointer switches.
//
// The operator never sees a half-updated row, however many commands a change needs: the hidden
// bitmap sends its changed bytes first and the pointer switches only when every one of them was
// taken. The bitmap shown before keeps its own picture, so the next change sends only the bytes
// that differ from that older picture. A new bit count lays out both bitmaps; each waits for its
// sub pool on its own and the selection stays.
#pragma once

#include <cstdint>

#include "base/src/values/bitArray.h"
#include "protocol/ISO11783/UtWidget/src/bitmap/UtWidgetCustomBitmap.h"
#include "protocol/ISO11783/UtWidget/src/exclusive/UtWidgetMutualExclusive.h"

namespace UtObjPool {

class UtWidgetCustomBitmapSwap : public UtWidgetMutualExclusivePtr {
public:
  UtWidgetCustomBitmapSwap(ObjectPool& pool, const std::string& maskName, const std::string& name, uint16_t width,
                           uint16_t height, ISO_COLOUR fillColour, ISO_COLOUR lineColour, uint32_t maxBits);
  ~UtWidgetCustomBitmapSwap() override = default;

  // Lays out both bitmaps for the count; the bits are shown by the next sendChanges.
  void setBitCount(uint32_t bitCount, const BitArray& bits);
  void setBits(const BitArray& bits);
  BitArray cutBits(const BitArray& bits) const { return getCurrentBitmap().cutBits(bits); }
  bool hasGaps() const { return getCurrentBitmap().hasGaps(); }
  UtWidgetCustomBitmap& getCurrentBitmap() { return getSelectedIndex() != 0 ? m_bitmap1 : m_bitmap0; }
  const UtWidgetCustomBitmap& getCurrentBitmap() const { return getSelectedIndex() != 0 ? m_bitmap1 : m_bitmap0; }
  UtWidgetCustomBitmap& getOtherBitmap() { return getSelectedIndex() != 0 ? m_bitmap0 : m_bitmap1; }
  const BitArray& getPendingBits() const { return m_pendingBits; }

  void discardChanges() override;
  // Sends the hidden bitmap and switches to it when the bits changed; false (nothing switched)
  // when the hidden bitmap could not be sent.
  bool sendChanges() override;

private:
  UtWidgetCustomBitmap m_bitmap0;
  UtWidgetCustomBitmap m_bitmap1;
  BitArray m_pendingBits;
};

}  // namespace UtObjPool
