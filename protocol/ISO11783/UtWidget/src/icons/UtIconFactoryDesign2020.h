// The icon factory of the 2020 design: the built-in icon set, each icon in the largest of its five sizes that fits the room asked for.
#pragma once

#include <cstdint>

#include "protocol/ISO11783/UtWidget/src/icons/UtIconFactory.h"
#include "protocol/ISO11783/UtWidget/src/icons/UtIconTable.h"

namespace UtObjPool {

class UtIconFactoryDesign2020 : public UtIconFactory {
public:
  UtIconFactoryDesign2020() = default;
  ~UtIconFactoryDesign2020() override = default;

  // An icon of the set in the variant that selectVariant picks; any other id as the base answers
  // (0 silently, the others with the unknown-id warning).
  UtIcon getIcon(UtIconId id, uint16_t width, uint16_t height) override;
  using UtIconFactory::getIcon;

  // Variant 4, 3, 2 or 1, the first whose width and height are both within the room; variant 0
  // when none of them fits, whether or not it fits itself (so a room of 0 x 0 gets variant 0).
  static const UtIconVariant* selectVariant(uint16_t width, uint16_t height, const UtIconVariant* group);
  // The record an id's icon has for the room: selectVariant on its group; null for an id of no icon.
  static const UtIconVariant* iconDescriptor(UtIconId id, uint16_t width, uint16_t height);
  // The first record of an id's group; null for an id of no icon.
  static const UtIconVariant* group(UtIconId id);
};

}  // namespace UtObjPool
