// Pop-ups: the header and explanation layout, the OK and Cancel buttons, the progress bar with its two numbers, and the placing in a parent.
#include "protocol/ISO11783/UtWidget/src/popup/UtWidgetPopup.h"

#include <algorithm>
#include <iostream>

#include "protocol/ISO11783/UtWidget/src/base/UtPoolObjects.h"
#include "protocol/ISO11783/UtWidget/src/styleguide/UtObjStyleGuide.h"
#include "protocol/ISO11783/objpool/src/helpers/fontSizes.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjAlarmMask.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjContainer.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjDataMask.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjNumberVariable.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjOutputNumber.h"

namespace UtObjPool {

namespace {

constexpr uint32_t kNumberZero = 1000000000;  // the raw value the ratio's numbers show as 0
constexpr unsigned int kMiddleLeft = 3;

const UtObjStyleGuide& guideOf(ObjectPool& pool) { return UtObjStyleGuide::get(pool); }

// A length less a margin, never below 0.
uint16_t less(uint32_t length, uint32_t by) { return static_cast<uint16_t>(length > by ? length - by : 0); }

}  // namespace

// ---------------------------------------------------------------- base

UtWidgetPopupBase::UtWidgetPopupBase(ObjectPool& pool, const std::string& maskName, const std::string& widgetName,
                                     int flags, TIsoSize size)
    : UtWidgetCustomRectangle(pool, maskName, widgetName, size.width, size.height, guideOf(pool).getPopupColour(),
                              guideOf(pool).getPopupCorners(), guideOf(pool).getPopupBorder(), 0),
      m_flags(flags),
      m_margin(static_cast<uint16_t>(guideOf(pool).getHeaderFontHeight() / 2)) {
  addHeader();
  if ((m_flags & kExplanation) != 0) addExplanation();
}

UtWidgetPopupBase::UtWidgetPopupBase(ObjectPool& pool, const std::string& maskName, const std::string& widgetName,
                                     TIsoSize size, bool withHeader)
    : UtWidgetPopupBase(pool, maskName, widgetName, withHeader ? kHeader : 0, size) {}

UtWidgetPopupBase::~UtWidgetPopupBase() = default;

void UtWidgetPopupBase::addHeader() {
  if (getMainObject() == nullptr) return;  // no free id (logged): nothing more is made
  const UtObjStyleGuide& guide = getStyleGuide();
  TIsoPos p = getLocation();
  p.x = static_cast<int16_t>(p.x + m_margin);
  p.y = static_cast<int16_t>(p.y + m_margin);
  const TIsoSize inner = getInnerSize();
  TIsoSize r(less(inner.width, 2u * m_margin), less(inner.height, 2u * m_margin));
  const uint16_t h = static_cast<uint16_t>(guide.getHeaderFontHeight());
  if ((m_flags & kHeader) != 0) {
    m_pHeader = std::make_unique<UtWidgetCustomStringValue>(m_pool, getMaskName(), makeObjectName(getName(), "Header", ""),
                                                            r.width, h, guide.getHeaderFontId(), kNoId);
    m_pHeader->setJustification(kMiddleLeft);
    addChildWidgetAt(*m_pHeader, p.x, p.y, false);
    p.y = static_cast<int16_t>(p.y + 2 * h);
    r.height = less(r.height, 2u * h);
  }
  setLocation(p);
  resizeInner(r);
  hide();
}

void UtWidgetPopupBase::addExplanation() {
  if (m_pExplanation || getMainObject() == nullptr) return;
  const TIsoPos l = getLocation();
  const TIsoSize inner = getInnerSize();
  m_pExplanation = std::make_unique<UtWidgetCustomStringValue>(
      m_pool, getMaskName(), makeObjectName(getName(), "Explanation", ""), inner.width, inner.height,
      getStyleGuide().getTextFontId(), kNoId);
  m_pExplanation->setJustification(kMiddleLeft);
  addChildWidgetAt(*m_pExplanation, l.x, l.y, false);
}

void UtWidgetPopupBase::setHeader(const std::string& text) {
  if (m_pHeader) m_pHeader->setValue(text);
}
void UtWidgetPopupBase::setHeaderTranslate(const std::string& key) {
  if (m_pHeader) m_pHeader->setValueTranslate(key);
}
void UtWidgetPopupBase::setExplanation(const std::string& text) {
  if (m_pExplanation) m_pExplanation->setValue(text);
}
void UtWidgetPopupBase::setExplanationTranslate(const std::string& key) {
  if (m_pExplanation) m_pExplanation->setValueTranslate(key);
}

bool UtWidgetPopupBase::showIn(unsigned short parentId, int x, int y) {
  auto* parent = poolObject<isobaseChild>(parentId);
  if (parent == nullptr) return false;
  TIsoSize reference(parent->GetWidth(), parent->GetHeight());
  if (dynamic_cast<isoobjDataMask*>(parent) != nullptr || dynamic_cast<isoobjAlarmMask*>(parent) != nullptr)
    reference = TIsoSize(m_pool.getVtInfo().dataMaskWidth, m_pool.getVtInfo().dataMaskHeight);
  const TIsoSize size = getSize();
  if (x == -1) x = (static_cast<int32_t>(reference.width) - size.width) / 2;
  if (y == -1) y = (static_cast<int32_t>(reference.height) - size.height) / 2;
  return addToParent(parent, static_cast<int16_t>(x), static_cast<int16_t>(y), kNoId);
}

void UtWidgetPopupBase::discardChanges() {
  UtWidgetCustomRectangle::discardChanges();
  if (m_pHeader) m_pHeader->refresh(true);
  if (m_pExplanation) m_pExplanation->refresh(true);
}

bool UtWidgetPopupBase::sendChanges() {
  bool all = UtWidgetCustomRectangle::sendChanges();
  if (m_pHeader && !m_pHeader->refresh(true)) all = false;
  if (m_pExplanation && !m_pExplanation->refresh(true)) all = false;
  if (!all) m_changed = true;
  return all;
}

// ---------------------------------------------------------------- OK / Cancel

namespace {

TIsoSize withDefaults(ObjectPool& pool, TIsoSize size) {
  const UtObjStyleGuide::TOkCancelStyle& style = guideOf(pool).getOkCancelStyle();
  if (static_cast<int16_t>(size.width) < 0) size.width = style.width;
  if (static_cast<int16_t>(size.height) < 0) size.height = style.height;
  return size;
}

}  // namespace

UtWidgetPopupOkCancel::UtWidgetPopupOkCancel(ObjectPool& pool, const std::string& maskName,
                                             const std::string& widgetName, int flags, TIsoSize size)
    : UtWidgetPopupOkCancel(pool, maskName, widgetName, flags & ~kExplanation, size, flags & (kOk | kCancel), flags) {
  m_flags = flags;
}

UtWidgetPopupOkCancel::UtWidgetPopupOkCancel(ObjectPool& pool, const std::string& maskName,
                                             const std::string& widgetName, TIsoSize size, bool withHeader)
    : UtWidgetPopupOkCancel(pool, maskName, widgetName, withHeader ? kHeader : 0, size, kOk | kCancel,
                            kExplanation) {}

UtWidgetPopupOkCancel::UtWidgetPopupOkCancel(ObjectPool& pool, const std::string& maskName,
                                             const std::string& widgetName, int baseFlags, TIsoSize size, int buttons,
                                             int arrangeFlags)
    : UtWidgetPopupBase(pool, maskName, widgetName, baseFlags, withDefaults(pool, size)) {
  if (getMainObject() == nullptr) return;  // no free id (logged): no buttons either
  const TIsoSize button = getStyleGuide().getButtonStyle().size;
  if ((buttons & kOk) != 0)
    m_pOk = std::make_unique<UtWidgetButton>(pool, maskName, widgetName + "_OK", button.width, button.height, 1);
  if ((buttons & kCancel) != 0)
    m_pCancel = std::make_unique<UtWidgetButton>(pool, maskName, widgetName + "_Cancel", button.width, button.height, 1);
  arrangeButtons(arrangeFlags);
}

UtWidgetPopupOkCancel::~UtWidgetPopupOkCancel() = default;

void UtWidgetPopupOkCancel::arrangeButtons(int flags) {
  if (!m_pOk && !m_pCancel) {
    if ((flags & kExplanation) != 0) addExplanation();
    return;
  }
  const UtObjStyleGuide::TOkCancelStyle& style = getStyleGuide().getOkCancelStyle();
  const TIsoPos l = getLocation();
  const TIsoSize inner = getInnerSize();
  const UtWidgetButton& row = m_pOk ? *m_pOk : *m_pCancel;
  const int32_t y = l.y + static_cast<int32_t>(inner.height) - row.getHeight();
  if (m_pCancel) {
    m_pCancel->setLabel(style.cancelObjectId, "Cancel");
    addChildWidgetAt(*m_pCancel, l.x, static_cast<int16_t>(y), false);
  }
  if (m_pOk) {
    m_pOk->setLabel(style.okObjectId, "Ok");
    addChildWidgetAt(*m_pOk, static_cast<int16_t>(l.x + static_cast<int32_t>(inner.width) - m_pOk->getWidth()),
                     static_cast<int16_t>(y), false);
  }
  setInnerHeight(static_cast<uint16_t>(std::max<int32_t>(0, y - m_margin - l.y)));
  if ((flags & kExplanation) != 0) addExplanation();
}

int UtWidgetPopupOkCancel::handleButtonActivation(uint16_t objectId, uint8_t activationCode) {
  if (m_pCancel && m_pCancel->handleActivation(objectId, activationCode) == UtWidgetCustomButton::kWasReleased) {
    onCancel();
    return kCancelReleased;
  }
  if (m_pOk && m_pOk->handleActivation(objectId, activationCode) == UtWidgetCustomButton::kWasReleased) {
    onOk();
    return kOkReleased;
  }
  return kNothing;
}

void UtWidgetPopupOkCancel::onCancel() { std::cout << "UtWidgetPopupOkCancel - Cancel" << std::endl; }
void UtWidgetPopupOkCancel::onOk() { std::cout << "UtWidgetPopupOkCancel - Ok" << std::endl; }

void UtWidgetPopupOkCancel::showCancel() {
  if (m_pCancel) m_pCancel->show();
}
void UtWidgetPopupOkCancel::hideCancel() {
  if (m_pCancel) m_pCancel->hide();
}

void UtWidgetPopupOkCancel::discardChanges() {
  UtWidgetPopupBase::discardChanges();
  if (m_pOk) m_pOk->refresh(true);
  if (m_pCancel) m_pCancel->refresh(true);
}

bool UtWidgetPopupOkCancel::sendChanges() {
  bool all = UtWidgetPopupBase::sendChanges();
  if (m_pOk && !m_pOk->refresh(true)) all = false;
  if (m_pCancel && !m_pCancel->refresh(true)) all = false;
  if (!all) m_changed = true;
  return all;
}

// ---------------------------------------------------------------- progress bar

UtWidgetProgressBar::UtWidgetProgressBar(ObjectPool& pool, const std::string& maskName,
                                         const std::string& widgetName, uint16_t width)
    : UtWidgetCustomBargraph(pool, maskName, widgetName, width, guideOf(pool).getLineHeight(),
                             guideOf(pool).getProgressColour(), guideOf(pool).getProgressBarColour(), 0, 0,
                             guideOf(pool).getProgressCorners(), guideOf(pool).getProgressBorder()),
      m_valueNormal(pool, maskName, makeObjectName(widgetName, "ValueNormal  ", ""), getInnerWidth(), getInnerHeight(),
                    guideOf(pool).getProgressNormalTextColour(), isoobjFontSizeForHeight(getInnerHeight(), &pool), 0),
      m_valueInverted(pool, maskName, makeObjectName(widgetName, "ValueInverted", ""), getInnerWidth(),
                      getInnerHeight(), guideOf(pool).getProgressInvertedTextColour(),
                      isoobjFontSizeForHeight(getInnerHeight(), &pool), 0) {
  const TIsoPos l = getLocation();
  addChildWidgetAt(m_valueNormal, l.x, l.y, false);
  addInnerChildWidget(m_valueInverted, 0, 0);
  if (getMainObject() == nullptr) return;  // no free id (logged): no numbers either
  m_firstVarId = takeObjectId(pool, "progress current");
  m_secondVarId = m_firstVarId != kNoId ? takeObjectId(pool, "progress total") : kNoId;
  if (m_secondVarId == kNoId) return;  // logged: numbers without variables
  makeObjectWithId<isoobjNumberVariable>(pool, m_firstVarId, kNumberZero);
  makeObjectWithId<isoobjNumberVariable>(pool, m_secondVarId, kNumberZero);
  for (UtWidgetCustomRatio* ratio : {&m_valueNormal, &m_valueInverted}) {
    ratio->setFirstVariable(m_firstVarId);
    ratio->setSecondVariable(m_secondVarId);
  }
}

void UtWidgetProgressBar::setCurrent(int value) {
  m_valueNormal.setFirstValue(static_cast<double>(value));
  if (!m_pool.isOnVt()) setVariable(m_valueNormal.getFirstNumberId(), m_firstVarId, value);
}

void UtWidgetProgressBar::setTotal(int value) {
  m_valueNormal.setSecondValue(static_cast<double>(value));
  if (!m_pool.isOnVt()) setVariable(m_valueNormal.getSecondNumberId(), m_secondVarId, value);
}

// While the pool is being built its new objects are not found through references yet, so the
// number would keep the value itself and the variable the VT shows would be uploaded as 0.
void UtWidgetProgressBar::setVariable(uint16_t numberId, uint16_t variableId, int value) {
  const auto* number = poolObject<isoobjOutputNumber>(numberId);
  auto* variable = poolObject<isoobjNumberVariable>(variableId);
  if (number != nullptr && variable != nullptr) variable->setValue(number->ToRawValue(static_cast<double>(value)));
}

void UtWidgetProgressBar::showNumbers() {
  m_valueNormal.show();
  m_valueInverted.show();
}

void UtWidgetProgressBar::hideNumbers() {
  m_valueNormal.hide();
  m_valueInverted.hide();
}

void UtWidgetProgressBar::discardChanges() {
  UtWidgetCustomBargraph::discardChanges();
  m_valueNormal.refresh(true);
  m_valueInverted.refresh(true);
}

bool UtWidgetProgressBar::sendChanges() {
  bool all = UtWidgetCustomBargraph::sendChanges();
  if (!m_valueNormal.refresh(true)) all = false;
  if (!m_valueInverted.refresh(true)) all = false;
  if (!all) m_changed = true;
  return all;
}

// ---------------------------------------------------------------- progress pop-up

UtWidgetPopupProgress::UtWidgetPopupProgress(ObjectPool& pool, const std::string& maskName,
                                             const std::string& widgetName, bool hideNumbers)
    : UtWidgetPopupBase(pool, maskName, widgetName, guideOf(pool).getPopupSize(), true),
      m_progressBar(pool, maskName, makeObjectName(widgetName, "Progress", ""), getInnerWidth()) {
  if (hideNumbers) m_progressBar.hideNumbers();
  const TIsoPos l = getLocation();
  const int32_t y = l.y + static_cast<int32_t>(getInnerHeight()) - m_progressBar.getHeight();
  addChildWidgetAt(m_progressBar, l.x, static_cast<int16_t>(y), false);
  setInnerHeight(static_cast<uint16_t>(std::max<int32_t>(0, y - m_margin - l.y)));
  addExplanation();
}

void UtWidgetPopupProgress::discardChanges() {
  UtWidgetPopupBase::discardChanges();
  m_progressBar.refresh(true);
}

bool UtWidgetPopupProgress::sendChanges() {
  bool all = UtWidgetPopupBase::sendChanges();
  if (!m_progressBar.refresh(true)) all = false;
  if (!all) m_changed = true;
  return all;
}

}  // namespace UtObjPool
