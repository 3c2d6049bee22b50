// The boolean menu rows of the 2020 screens: an on/off state shown by one of two icons at the right end of the value area; pressing the row on the VT toggles it.
//
// UtWidgetMenuItemBool takes the two icons; UtWidgetMenuItemBoolOnOff uses the icon set's switch
// pair (on 66, off 65). The owner reads the state through the two signals and sets it through
// setState or m_slotState. Built while the pool is being built; afterwards only the icons'
// visibility changes. Main event thread only.
#pragma once

#include <string>

#include "base/src/sigslot/libbaseSignal.h"
#include "protocol/ISO11783/UtWidget/2020_design/UtWidgetMenuItemBase.h"
#include "protocol/ISO11783/UtWidget/src/icon/UtWidgetIcon.h"

namespace UtObjPool {

class UtWidgetMenuItemBool : public UtWidgetMenuItemBase {
public:
  UtWidgetMenuItemBool(ObjectPool& pool, const std::string& maskName, const std::string& name, UtIconId iconOn,
                       UtIconId iconOff, libbase::TParam<unsigned short> width, libbase::TParam<unsigned short> height,
                       bool singleLine);
  ~UtWidgetMenuItemBool() override = default;

  libbase::Signal<bool> m_sigState;            // the new state
  libbase::Signal<int, bool> m_sigValueState;  // the user value and the new state
  libbase::Slot<bool> m_slotState;             // setState
  libbase::Slot<> m_slotToggle;                // inverts the state and sends it at once

  // Nothing (and no signal) when the state is already the value.
  void setState(bool value);
  bool getState() const { return m_state; }

  void discardChanges() override;
  bool sendChanges() override;

  UtWidgetIcon& getIconOn() { return m_iconOn; }
  UtWidgetIcon& getIconOff() { return m_iconOff; }

private:
  bool m_state = false;
  UtWidgetIcon m_iconOn;
  UtWidgetIcon m_iconOff;
};

class UtWidgetMenuItemBoolOnOff : public UtWidgetMenuItemBool {
public:
  UtWidgetMenuItemBoolOnOff(ObjectPool& pool, const std::string& maskName, const std::string& name,
                            libbase::TParam<unsigned short> width, libbase::TParam<unsigned short> height,
                            bool singleLine)
      : UtWidgetMenuItemBool(pool, maskName, name, kIconSwitchOn, kIconSwitchOff, width, height, singleLine) {}
  ~UtWidgetMenuItemBoolOnOff() override = default;
};

}  // namespace UtObjPool
