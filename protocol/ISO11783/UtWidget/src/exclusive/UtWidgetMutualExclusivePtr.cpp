// The pointer-driven exclusive widget: an Object Pointer switched between alternatives by one record.
#include "protocol/ISO11783/UtWidget/src/base/UtPoolObjects.h"
#include "protocol/ISO11783/UtWidget/src/exclusive/UtWidgetMutualExclusive.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjObjPointer.h"

namespace UtObjPool {

UtWidgetMutualExclusivePtr::UtWidgetMutualExclusivePtr(ObjectPool& pool, const std::string& maskName,
                                                       const std::string& name, uint16_t width, uint16_t height)
    : UtWidgetBase(pool, maskName, name),
      selectSlot([this](unsigned int index) { select(index); }),
      nextSlot([this] { selectNext(); }) {
  m_pointerId = takeObjectId(m_pool, "object pointer");
  if (makeObjectWithId<isoobjObjPointer>(m_pool, m_pointerId, kNoId) != nullptr) m_pointer.addTarget(m_pointerId);
  if (width == 0 && height == 0) {
    setObjectId(m_pointerId);
    return;
  }
  createMainObject(width, height, true);
  if (m_pointerId != kNoId) addChildObjectAt(m_pointerId, 0, 0, false);
}

void UtWidgetMutualExclusivePtr::addClientWidget(UtWidgetBase* client) {
  if (client != nullptr) m_clients.emplace_back(client, client->getObjectId());
}

void UtWidgetMutualExclusivePtr::addClientId(uint16_t objectId) { m_clients.emplace_back(nullptr, objectId); }

uint32_t UtWidgetMutualExclusivePtr::select(uint32_t index) {
  if (index >= m_clients.size()) return m_selected;
  if (index != m_selected) {
    m_selected = index;
    indexChanged.emit(index);
  }
  pointTo(m_clients[m_selected]);
  return m_selected;
}

uint32_t UtWidgetMutualExclusivePtr::selectNext() {
  if (m_clients.empty()) return 0;
  return select(static_cast<uint32_t>((m_selected + 1) % m_clients.size()));
}

void UtWidgetMutualExclusivePtr::showClient(UtWidgetBase* client) {
  pointTo(TIndexedObjectId(client, client != nullptr ? client->getObjectId() : kNoId));
}

uint32_t UtWidgetMutualExclusivePtr::pointToNothing() {
  pointTo(TIndexedObjectId());
  return m_selected;
}

void UtWidgetMutualExclusivePtr::pointToObject(uint16_t objectId) { pointTo(TIndexedObjectId(nullptr, objectId)); }

void UtWidgetMutualExclusivePtr::pointTo(const TIndexedObjectId& alternative) {
  m_current = alternative;
  m_pointer = alternative.id;
  if (isoobjObjPointer* pointer = poolObject<isoobjObjPointer>(m_pointerId)) pointer->SetValue(alternative.id);
}

void UtWidgetMutualExclusivePtr::discardChanges() {
  UtWidgetBase::discardChanges();
  m_pointer.commit();
}

bool UtWidgetMutualExclusivePtr::sendChanges() {
  const bool base = UtWidgetBase::sendChanges();
  if (!base) return false;
  // A refused pointer change stays for the next refresh, and the widget counts as changed.
  if (!m_pointer.flush()) {
    m_changed = true;
    return false;
  }
  return base;
}

}  // namespace UtObjPool
