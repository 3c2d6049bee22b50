// Soft keys: the pointer between the real and the blank key, their records and the key's activations.
#include "protocol/ISO11783/UtWidget/src/softkey/UtWidgetCustomSoftkey.h"

#include "protocol/ISO11783/UtWidget/src/base/UtPoolObjects.h"
#include "protocol/ISO11783/UtWidget/src/idlist/GuiObjectIdList.h"
#include "protocol/ISO11783/UtWidget/src/styleguide/UtObjStyleGuide.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjKey.h"

namespace UtObjPool {

UtWidgetCustomSoftkey::UtWidgetCustomSoftkey(ObjectPool& pool, const std::string& maskName, const std::string& name,
                                             uint8_t keyCode, uint32_t backgroundColour)
    : UtWidgetMutualExclusivePtr(pool, maskName, name, 0, 0), m_background(backgroundColour), m_keyCode(keyCode) {
  if (getPointerId() == kNoId) return;  // logged: no pointer, nothing more
  m_keyId = takeObjectId(pool, "soft key");
  m_blankId = m_keyId != kNoId ? takeObjectId(pool, "blank soft key") : kNoId;
  if (m_blankId == kNoId) return;  // logged: no key, nothing more
  auto* key = makeObjectWithId<isoobjKey>(pool, m_keyId, keyCode, ISO_COLOUR{backgroundColour});
  makeObjectWithId<isoobjKey>(pool, m_blankId, kBlankKeyCode, ISO_COLOUR{backgroundColour});
  addClientId(m_blankId);
  addClientId(m_keyId);
  select(kKeyIndex);
  GuiObjectIdList::instance().setObjectId(maskName, name, m_keyId, kNoId);
  m_background.addTarget(1, m_keyId);
  m_background.addTarget(1, m_blankId);
  m_keyCode.addTarget(2, m_keyId);

  const TIsoVtInfo& vt = pool.getVtInfo();
  attachToObject(key, true);
  createInnerObject(vt.softKeyWidth, vt.softKeyHeight, 0, 0, true);

  m_handler.setObjectId(m_keyId);
  IsoVtCmd::CommandForwarder::instance().registerHandler(&m_handler);
  m_handler.pressed.connect(&pressed);
  m_handler.held.connect(&held);
  m_handler.released.connect(&m_pressSlot);
  m_handler.released.connect(&released);
  m_handler.aborted.connect(&aborted);
}

UtWidgetCustomSoftkey::~UtWidgetCustomSoftkey() { IsoVtCmd::CommandForwarder::instance().unregisterHandler(&m_handler); }

bool UtWidgetCustomSoftkey::isVisible() const { return getCurrentId() != m_blankId; }

void UtWidgetCustomSoftkey::show() { select(kKeyIndex); }

void UtWidgetCustomSoftkey::hide() { select(kBlankIndex); }

void UtWidgetCustomSoftkey::discardChanges() {
  UtWidgetMutualExclusivePtr::discardChanges();
  m_background.commit();
  m_keyCode.commit();
}

bool UtWidgetCustomSoftkey::sendChanges() {
  const bool base = UtWidgetMutualExclusivePtr::sendChanges();
  if (!base) return false;
  const bool background = m_background.flush();
  const bool code = m_keyCode.flush();
  return background && code;
}

UtWidgetSoftkey::UtWidgetSoftkey(ObjectPool& pool, const std::string& maskName, const std::string& name,
                                 uint8_t keyCode)
    : UtWidgetCustomSoftkey(pool, maskName, name, keyCode, UtObjStyleGuide::get(pool).getSoftkeyColour()) {}

}  // namespace UtObjPool
