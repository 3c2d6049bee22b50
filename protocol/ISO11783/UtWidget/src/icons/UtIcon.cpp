// The icon value: built from a table record or a bitmap file, and the check that its data fits its size.
#include "protocol/ISO11783/UtWidget/src/icons/UtIcon.h"

#include "protocol/ISO11783/ecu/src/isows/isowsObjFunctions.h"

namespace UtObjPool {

UtIcon::UtIcon(const std::string& bitmapFile, uint32_t transparencyColour, bool transparent)
    : m_bitmap(IsoWsObjFunctions::loadBitmapData(bitmapFile)),
      m_transparencyColour(transparencyColour),
      m_transparent(transparent) {}

UtIcon UtIcon::fromDescriptor(const UtIconVariant* variant) {
  if (variant == nullptr) return UtIcon();
  return UtIcon(&variant->bitmap, variant->transparencyColour, variant->transparent != 0);
}

bool UtIcon::dataMatchesSize() const {
  const uint32_t bits = m_bitmap.format == 0 ? 1 : m_bitmap.format == 1 ? 4 : m_bitmap.format == 2 ? 8 : 0;
  if (bits == 0) return false;
  const uint64_t rowBytes = (static_cast<uint64_t>(m_bitmap.width) * bits + 7) / 8;
  const uint64_t bytes = rowBytes * m_bitmap.height;
  const std::vector<uint8_t>& data = m_bitmap.data;
  if (!m_bitmap.runLength) return data.size() == bytes;
  if (data.size() % 2 != 0) return false;
  uint64_t expanded = 0;
  for (size_t i = 0; i < data.size(); i += 2) {
    if (data[i] == 0) return false;
    expanded += data[i];
  }
  return expanded == bytes;
}

}  // namespace UtObjPool
