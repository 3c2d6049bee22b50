// The boolean menu rows: the two icons in the value area, the state, the press that toggles it.
#include "protocol/ISO11783/UtWidget/2020_design/UtWidgetMenuItemBool.h"

#include <algorithm>

namespace UtObjPool {

namespace {

uint16_t truncated(double value) { return static_cast<uint16_t>(static_cast<int32_t>(value)); }

// The icons' size follows the row's default or given size, which the base has computed: the
// row's main Container holds it before any child exists.
uint16_t iconWidth(const UtWidgetMenuItemBase& item) { return truncated(item.getWidth() * 0.204); }
uint16_t iconHeight(const UtWidgetMenuItemBase& item) {
  const bool single = item.getCaptionCentreY() == item.getUnitCentreY();
  return truncated(item.getHeight() * (single ? 0.9 : 0.5));
}

}  // namespace

UtWidgetMenuItemBool::UtWidgetMenuItemBool(ObjectPool& pool, const std::string& maskName, const std::string& name,
                                           UtIconId iconOn, UtIconId iconOff, libbase::TParam<unsigned short> width,
                                           libbase::TParam<unsigned short> height, bool singleLine)
    : UtWidgetMenuItemBase(pool, maskName, name, width, height, singleLine),
      m_slotState([this](bool value) { setState(value); }),
      m_slotToggle([this]() {
        setState(!m_state);
        refresh(false);
      }),
      m_iconOn(pool, maskName, makeObjectName(name, "IconOn ", ""), iconWidth(*this), iconHeight(*this), iconOn, 5u,
               false),
      m_iconOff(pool, maskName, makeObjectName(name, "IconOff", ""), iconWidth(*this), iconHeight(*this), iconOff, 5u,
                false) {
  const uint16_t h = getHeight();
  setInnerHeight(h);
  setLocation(TIsoPos(static_cast<int16_t>(getWidth()), 0));
  const int32_t onH = m_iconOn.getHeight();
  const int32_t y = std::min(static_cast<int32_t>(getInnerHeight() * 0.922 - onH),
                             getUnitCentreY() - static_cast<int32_t>(onH * 0.5));
  const int32_t areaW = getInnerWidth();
  addInnerChildWidget(m_iconOn, static_cast<int16_t>(areaW - m_iconOn.getWidth()), static_cast<int16_t>(y));
  addInnerChildWidget(m_iconOff, static_cast<int16_t>(areaW - m_iconOff.getWidth()), static_cast<int16_t>(y));
  m_iconOn.hide();
  m_iconOff.show();
  addButton();
  enableActivationIcon(true);
  m_pressedSignal.connect(&m_slotToggle);
}

void UtWidgetMenuItemBool::setState(bool value) {
  if (value == m_state) return;
  m_state = value;
  if (value) {
    m_iconOn.show();
    m_iconOff.hide();
  } else {
    m_iconOff.show();
    m_iconOn.hide();
  }
  m_sigState.emit(m_state);
  m_sigValueState.emit(getUserValue(), m_state);
}

void UtWidgetMenuItemBool::discardChanges() {
  UtWidgetMenuItemBase::discardChanges();
  m_iconOn.refresh(true);
  m_iconOff.refresh(true);
}

bool UtWidgetMenuItemBool::sendChanges() {
  if (!UtWidgetMenuItemBase::sendChanges()) return false;
  const bool on = m_iconOn.refresh(true);
  const bool off = m_iconOff.refresh(true);
  return on && off;
}

}  // namespace UtObjPool
