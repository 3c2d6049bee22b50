// The container widget: a widget that is only its main Container, for the client area of a data mask and the parts of menu items.
#pragma once

#include "protocol/ISO11783/UtWidget/src/base/UtWidgetBase.h"

namespace UtObjPool {

class UtWidgetCustomContainer : public UtWidgetBase {
public:
  // Made while the pool is being built.
  UtWidgetCustomContainer(ObjectPool& pool, const std::string& maskName, const std::string& name, uint16_t width,
                          uint16_t height, uint8_t visible);
  ~UtWidgetCustomContainer() override = default;

  // A container has no inner object: children go in through addChild.
  bool addInnerChild(uint16_t childId, int16_t x, int16_t y) override;
};

}  // namespace UtObjPool
