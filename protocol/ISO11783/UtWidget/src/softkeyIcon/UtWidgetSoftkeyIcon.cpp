// The soft key with icon: the icon widget placed in the key's content box and refreshed with the key.
#include "protocol/ISO11783/UtWidget/src/softkeyIcon/UtWidgetSoftkeyIcon.h"

namespace UtObjPool {

namespace {
// The icon sits in the middle of the key and keeps its own size.
constexpr uint32_t kCentre = 4;
}  // namespace

UtWidgetSoftkeyIcon::UtWidgetSoftkeyIcon(ObjectPool& pool, const std::string& maskName, const std::string& name,
                                         UtIconId iconId, uint8_t keyCode)
    : UtWidgetSoftkey(pool, maskName, name, keyCode),
      m_icon(pool, maskName, makeObjectName(name, "Icon", ""), getInnerWidth(), getInnerHeight(), iconId, kCentre,
             false) {
  m_icon.setIconId(iconId, kCentre, false);
  addInnerChildWidget(m_icon, 0, 0);
}

void UtWidgetSoftkeyIcon::discardChanges() {
  UtWidgetSoftkey::discardChanges();
  m_icon.refresh(true);
}

bool UtWidgetSoftkeyIcon::sendChanges() {
  const bool key = UtWidgetSoftkey::sendChanges();
  const bool icon = m_icon.refresh(true);
  return key && icon;
}

}  // namespace UtObjPool
