// The double-buffered bit-status row: both bitmaps, the pending bits and the switch after the hidden one was sent.
#include "protocol/ISO11783/UtWidget/src/bitmapswap/UtWidgetCustomBitmapSwap.h"

namespace UtObjPool {

UtWidgetCustomBitmapSwap::UtWidgetCustomBitmapSwap(ObjectPool& pool, const std::string& maskName,
                                                   const std::string& name, uint16_t width, uint16_t height,
                                                   ISO_COLOUR fillColour, ISO_COLOUR lineColour, uint32_t maxBits)
    : UtWidgetMutualExclusivePtr(pool, maskName, name, width, height),
      m_bitmap0(pool, maskName, makeObjectName(name, "BitArray0", ""), width, height, fillColour, lineColour, maxBits),
      m_bitmap1(m_bitmap0, maskName, makeObjectName(name, "BitArray1", "")) {
  addClientWidget(&m_bitmap0);
  addClientWidget(&m_bitmap1);
  select(0);
}

void UtWidgetCustomBitmapSwap::setBitCount(uint32_t bitCount, const BitArray& bits) {
  m_bitmap0.setBitCount(bitCount, BitArray());
  m_bitmap1.setBitCount(bitCount, BitArray());
  m_pendingBits = getCurrentBitmap().cutBits(bits);
}

void UtWidgetCustomBitmapSwap::setBits(const BitArray& bits) { m_pendingBits = getCurrentBitmap().cutBits(bits); }

bool UtWidgetCustomBitmapSwap::sendChanges() {
  bool result = true;
  UtWidgetCustomBitmap& current = getCurrentBitmap();
  if (m_pendingBits != current.getBits() || current.needsUpdate()) {
    UtWidgetCustomBitmap& other = getOtherBitmap();
    other.setBits(m_pendingBits);
    result = other.refresh(true);
    if (result) selectNext();
  }
  if (result) result = UtWidgetMutualExclusivePtr::sendChanges();
  return result;
}

// While the pool is being built the shown bitmap takes the pending bits into its objects, which
// the upload carries; dropping them would leave the VT without bits the caller gave.
void UtWidgetCustomBitmapSwap::discardChanges() {
  UtWidgetMutualExclusivePtr::discardChanges();
  getCurrentBitmap().setBits(m_pendingBits);
  m_bitmap0.refresh(true);
  m_bitmap1.refresh(true);
  m_pendingBits = getCurrentBitmap().getBits();
}

}  // namespace UtObjPool
