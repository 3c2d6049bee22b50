// The text menu row of the 2020 screens: a menu row whose value area shows a text, optionally editable on the VT through an Input String over the whole row and optionally kept across restarts.
//
// The item re-emits the value widget's signals once addInput has run, so that the owner learns
// about texts entered on the VT. A persistent text is named "<mask>_<item>"; the stored text
// comes back into the row at every transition of the pool to the VT (state 3), and from then on
// every entered text is stored. Main event thread only.
#pragma once

#include <memory>
#include <string>

#include "base/src/settings/persistentValue.h"
#include "base/src/sigslot/libbaseSignal.h"
#include "protocol/ISO11783/UtWidget/2020_design/UtWidgetMenuItemBase.h"
#include "protocol/ISO11783/UtWidget/src/container/UtWidgetCustomContainer.h"
#include "protocol/ISO11783/UtWidget/src/string/UtWidgetCustomStringValue.h"

namespace UtObjPool {

class UtWidgetMenuItemString : public UtWidgetMenuItemBase {
public:
  // stringVariableId: the String Variable the input refers to (0xFFFF: the value widget's own).
  UtWidgetMenuItemString(ObjectPool& pool, const std::string& maskName, const std::string& name,
                         libbase::TParam<unsigned short> width, libbase::TParam<unsigned short> height,
                         unsigned short stringVariableId, bool singleLine);
  ~UtWidgetMenuItemString() override;

  libbase::Signal<std::string> m_sigText;
  libbase::Slot<std::string> m_slotText;  // shows the text (not logged, not stored)
  libbase::SignalRef<const std::string&> m_sigTextRef;
  libbase::SlotRef<const std::string&> m_slotTextRef;
  libbase::Signal<int, std::string> m_sigIndexedText;
  libbase::Slot<ObjectPool::TState> m_slotPoolState;

  // Shows the text, stores it when the item is persistent; logged (as data) at debug level.
  void setValue(const std::string& text);
  // Shows the catalogue's text for the key; a persistent item stores the key.
  void setValueTranslate(const std::string& key);
  std::string getValue() const { return m_value.getValue(); }
  void selectInput() { m_value.selectInput(); }
  // Editable on the VT; once, while the pool is being built.
  void addInput();
  // Kept across restarts; once.
  void makePersistent();
  void onPoolState(ObjectPool::TState state);

  void setUserValue(int32_t value) override;
  void discardChanges() override;
  bool sendChanges() override;

  UtWidgetCustomStringValue& getValueWidget() { return m_value; }
  UtWidgetCustomContainer* getInputContainer() const { return m_pInputContainer.get(); }
  PersistentValue<std::string>* getPersistentText() const { return m_pPersistent.get(); }

private:
  UtWidgetCustomStringValue m_value;
  std::unique_ptr<UtWidgetCustomContainer> m_pInputContainer;
  std::unique_ptr<PersistentValue<std::string>> m_pPersistent;
};

}  // namespace UtObjPool
