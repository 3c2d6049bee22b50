// The macro-driven exclusive widget: a show macro per client that hides the others.
#include "protocol/ISO11783/UtWidget/src/exclusive/UtWidgetMutualExclusive.h"

#include "base/src/debuglog/cdebug.h"
#include "protocol/ISO11783/UtWidget/src/base/UtPoolObjects.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjContainer.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjMacro.h"

namespace UtObjPool {

namespace {

constexpr uint32_t kOnShow = 3;

void appendHide(isoobjMacro* macro, uint16_t objectId) {
  IsoPoolCodec::TIsoCommand command;
  command.functionCode = IsoPoolCodec::kHideShowObject;
  command.objectFlag.objectId = objectId;
  command.objectFlag.flag = 0;
  macro->AddCommand(command);
}

}  // namespace

UtWidgetMutualExclusive::UtWidgetMutualExclusive(ObjectPool& pool, const std::string& maskName,
                                                 const std::string& name, uint16_t width, uint16_t height)
    : UtWidgetBase(pool, maskName, name) {
  if (width != 0 || height != 0) createMainObject(width, height, true);
}

bool UtWidgetMutualExclusive::addClient(UtWidgetBase* client) {
  if (client == nullptr) return false;
  const uint16_t macroId = takeMacroId(m_pool, "show macro of a mutually exclusive client");
  isoobjMacro* macro = makeObjectWithId<isoobjMacro>(m_pool, macroId);
  if (macro == nullptr) {
    // A client without its macro would not hide the others: it stays out of the group.
    CDEBUG_LOGF(LEV_CRITICAL, "cUtWidget", "Mutually exclusive %s: client %s not added, no macro id left",
                getName().c_str(), client->getName().c_str());
    return false;
  }
  if (isoobjContainer* main = client->getMainObject()) {
    CDEBUG_LOGF(LEV_DEBUG, "cTRV", "add macro %u", macroId);
    main->AddMacro(kOnShow, macroId);
  }
  m_clients.emplace_back(client, macro);
  const uint16_t newId = client->getObjectId();
  for (auto& other : m_clients) {
    if (other.first == nullptr || other.first->getObjectId() == newId) continue;
    appendHide(macro, other.first->getObjectId());
    appendHide(other.second, newId);
  }
  if (m_pMain != nullptr) m_pMain->AddChild(newId, 0, 0, kNoId);
  return true;
}

uint16_t UtWidgetMutualExclusive::getMacroId(size_t index) const {
  return index < m_clients.size() ? m_clients[index].second->getObjectId() : kNoId;
}

uint32_t UtWidgetMutualExclusive::select(uint32_t index) {
  if (index >= m_clients.size()) return m_selected;
  m_selected = index;
  UtWidgetBase* client = m_clients[index].first;
  const bool wasHidden = !client->isVisible();
  client->forceVisibilityUpdate();
  client->show();
  // Showing a hidden client runs its macro on the VT, which hides the others there: the local
  // objects follow (while the pool is built nothing runs, and the pool carries the flags as set).
  if (wasHidden && m_pool.getState() != ObjectPool::kStateBuilding)
    for (auto& other : m_clients)
      if (other.first != nullptr && other.first->getObjectId() != client->getObjectId()) other.first->noteHiddenOnVt();
  return m_selected;
}

uint32_t UtWidgetMutualExclusive::selectNext() {
  if (m_clients.empty()) return m_selected;
  return select(static_cast<uint32_t>((m_selected + 1) % m_clients.size()));
}

uint32_t UtWidgetMutualExclusive::hideSelected() {
  if (m_selected < m_clients.size()) {
    m_clients[m_selected].first->forceVisibilityUpdate();
    m_clients[m_selected].first->hide();
  }
  return m_selected;
}

void UtWidgetMutualExclusive::discardChanges() { UtWidgetBase::discardChanges(); }

bool UtWidgetMutualExclusive::sendChanges() {
  const bool base = UtWidgetBase::sendChanges();
  if (!base || m_selected >= m_clients.size()) return base;
  return m_clients[m_selected].first->refresh(true) && base;
}

}  // namespace UtObjPool
