// The object-pointer widget: its Object Pointer, the pointed-at id as an update record, and the widget it shows.
#include "protocol/ISO11783/UtWidget/src/objectpointer/UtWidgetCustomObjectPointer.h"

#include "protocol/ISO11783/UtWidget/src/base/UtPoolObjects.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjObjPointer.h"

namespace UtObjPool {

UtWidgetCustomObjectPointer::UtWidgetCustomObjectPointer(ObjectPool& pool, const std::string& maskName,
                                                         const std::string& name, uint16_t width, uint16_t height)
    : UtWidgetBase(pool, maskName, name) {
  // Without a free id there is no pointer (and no object under 0xFFFF): the widget shows nothing.
  m_pPointer = makeObject<isoobjObjPointer>(pool, "object pointer", kNoId);
  const uint16_t pointerId = idOf(m_pPointer);
  m_value.addTarget(pointerId);
  if (width == 0 && height == 0) {
    if (m_pPointer != nullptr) setObjectId(pointerId);
  } else if (createMainObject(width, height, true) && m_pPointer != nullptr) {
    addChildObjectAt(pointerId, 0, 0, true);
  }
}

void UtWidgetCustomObjectPointer::forgetShownWidget() {
  if (m_shownGuard.isConnected() && m_shown != nullptr) m_shown->m_enabledSignal.disconnect(&m_shownGuard);
  m_shown = nullptr;
}

void UtWidgetCustomObjectPointer::setValue(uint16_t objectId) {
  forgetShownWidget();
  m_value = objectId;
  if (m_pPointer != nullptr) m_pPointer->SetValue(objectId);
}

void UtWidgetCustomObjectPointer::showWidget(UtWidgetBase* widget, bool track) {
  if (widget == nullptr) return;
  setValue(widget->getObjectId());
  if (!track) return;
  m_shown = widget;
  widget->m_enabledSignal.connect(&m_shownGuard);
}

void UtWidgetCustomObjectPointer::discardChanges() {
  UtWidgetBase::discardChanges();
  m_value.commit();
  if (UtWidgetBase* shown = getShownWidget()) shown->refresh(true);
}

bool UtWidgetCustomObjectPointer::sendChanges() {
  if (!UtWidgetBase::sendChanges()) return false;
  const bool sent = m_value.sendIfChanged();
  if (UtWidgetBase* shown = getShownWidget()) return shown->refresh(true) && sent;
  return sent;
}

}  // namespace UtObjPool
