// The text menu row: the value widget in the value area, the input over the row, the persistent text.
#include "protocol/ISO11783/UtWidget/2020_design/UtWidgetMenuItemString.h"

#include "base/src/debuglog/cdebug.h"
#include "protocol/ISO11783/UtWidget/src/logtext/UtLogText.h"
#include "protocol/ISO11783/UtWidget/src/styleguide/UtObjStyleGuide.h"

namespace UtObjPool {

namespace {
const char* const kCategory = "cUtwMenuItemString";
}  // namespace

UtWidgetMenuItemString::UtWidgetMenuItemString(ObjectPool& pool, const std::string& maskName, const std::string& name,
                                               libbase::TParam<unsigned short> width,
                                               libbase::TParam<unsigned short> height,
                                               unsigned short stringVariableId, bool singleLine)
    : UtWidgetMenuItemBase(pool, maskName, name, width, height, singleLine),
      m_slotText([this](std::string text) { m_value.setValue(text); }),
      m_slotTextRef([this](const std::string& text) { m_value.setValue(text); }),
      m_slotPoolState([this](ObjectPool::TState state) { onPoolState(state); }),
      m_value(pool, maskName, makeObjectName(name, "Value", ""), getInnerWidth(), getInnerHeight(),
              UtObjStyleGuide::get(pool).getMenuFontId(2), stringVariableId) {
  addInnerChildWidget(m_value, 0, 0);
  pool.getStateSignal().connect(&m_slotPoolState, libbase::SigSlotConnectPersistent);
}

UtWidgetMenuItemString::~UtWidgetMenuItemString() = default;

void UtWidgetMenuItemString::setValue(const std::string& text) {
  // The text goes into the message as data: no format string is built from it.
  CDEBUG_STREAM(LEV_DEBUG, kCategory, "'" << logText(text) << "'");
  if (m_pPersistent) m_pPersistent->set(text);
  m_value.setValue(text);
}

void UtWidgetMenuItemString::setValueTranslate(const std::string& key) {
  CDEBUG_STREAM(LEV_DEBUG, kCategory, "'" << logText(key) << "'");
  if (m_pPersistent) m_pPersistent->set(key);
  m_value.setValueTranslate(key);
}

void UtWidgetMenuItemString::addInput() {
  if (m_pInputContainer) return;
  m_pInputContainer = std::make_unique<UtWidgetCustomContainer>(
      getObjectPool(), getMaskName(), makeObjectName(getName(), "InputContainer", ""), getWidth(), getHeight(), 1);
  const uint16_t inputId = m_pInputContainer->getObjectId();
  if (inputId != kNoId) addFullSizeChild(inputId, inputId);
  m_value.addInput(m_pInputContainer.get(), &getContents());
  m_value.m_sigValue.connect(&m_sigText);
  m_value.m_sigValueRef.connect(&m_sigTextRef);
  m_value.m_sigUserValue.connect(&m_sigIndexedText);
  addContentsBackground();
  enableActivationIcon(true);
  m_enabledSignal.connect(&m_pInputContainer->m_visibleSlot);
  followInputLock();
  enable();
}

void UtWidgetMenuItemString::makePersistent() {
  if (m_pPersistent) return;
  m_pPersistent = std::make_unique<PersistentValue<std::string>>(makeObjectName(getMaskName(), getName(), ""),
                                                                 m_value.getValue(), 100, 10000);
}

void UtWidgetMenuItemString::onPoolState(ObjectPool::TState state) {
  if (state != ObjectPool::kStateOnVt || !m_pPersistent) return;
  setValue(m_pPersistent->get());
  m_value.m_sigValue.connect(&m_pPersistent->changeSlot(), libbase::SigSlotConnectPersistent);
}

void UtWidgetMenuItemString::setUserValue(int32_t value) {
  m_value.setUserValue(value);
  UtWidgetBase::setUserValue(value);
}

void UtWidgetMenuItemString::discardChanges() {
  UtWidgetMenuItemBase::discardChanges();
  m_value.refresh(true);
  if (m_pInputContainer) m_pInputContainer->refresh(true);
}

bool UtWidgetMenuItemString::sendChanges() {
  bool r = UtWidgetMenuItemBase::sendChanges();
  if (r) r = m_value.refresh(true);
  if (m_pInputContainer && r) r = m_pInputContainer->refresh(true);
  return r;
}

}  // namespace UtObjPool
