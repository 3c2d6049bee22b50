// The 2020 design's icon factory: id to group, and the choice of the size variant.
#include "protocol/ISO11783/UtWidget/src/icons/UtIconFactoryDesign2020.h"

namespace UtObjPool {

const UtIconVariant* UtIconFactoryDesign2020::group(UtIconId id) {
  if (static_cast<uint32_t>(id) > kUtIconHighestId) return nullptr;
  const int16_t g = g_utIconGroupOfId[id];
  if (g < 0 || static_cast<size_t>(g) >= kUtIconGroupCount) return nullptr;
  return &g_utIconTable[static_cast<size_t>(g) * kUtIconVariantCount];
}

const UtIconVariant* UtIconFactoryDesign2020::selectVariant(uint16_t width, uint16_t height,
                                                            const UtIconVariant* group) {
  size_t i = kUtIconVariantCount - 1;
  while (i > 0 && !(width >= group[i].bitmap.width && height >= group[i].bitmap.height)) --i;
  return &group[i];
}

const UtIconVariant* UtIconFactoryDesign2020::iconDescriptor(UtIconId id, uint16_t width, uint16_t height) {
  const UtIconVariant* g = group(id);
  return g != nullptr ? selectVariant(width, height, g) : nullptr;
}

UtIcon UtIconFactoryDesign2020::getIcon(UtIconId id, uint16_t width, uint16_t height) {
  if (const UtIconVariant* variant = iconDescriptor(id, width, height)) return UtIcon::fromDescriptor(variant);
  return UtIconFactory::getIcon(id, width, height);
}

}  // namespace UtObjPool
