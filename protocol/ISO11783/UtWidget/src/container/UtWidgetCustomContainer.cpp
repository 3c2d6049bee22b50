// The container widget.
#include "protocol/ISO11783/UtWidget/src/container/UtWidgetCustomContainer.h"

namespace UtObjPool {

UtWidgetCustomContainer::UtWidgetCustomContainer(ObjectPool& pool, const std::string& maskName,
                                                 const std::string& name, uint16_t width, uint16_t height,
                                                 uint8_t visible)
    : UtWidgetBase(pool, maskName, name) {
  createMainObject(width, height, visible != 0);
}

bool UtWidgetCustomContainer::addInnerChild(uint16_t, int16_t, int16_t) { return false; }

}  // namespace UtObjPool
