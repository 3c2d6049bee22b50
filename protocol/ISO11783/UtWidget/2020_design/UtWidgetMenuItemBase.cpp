// The menu row: layout from the data-mask size, the object tree, the activation-icon shapes and the caption icon.
#include "protocol/ISO11783/UtWidget/2020_design/UtWidgetMenuItemBase.h"

#include <algorithm>

#include "base/src/debuglog/cdebug.h"
#include "protocol/ISO11783/UtWidget/src/base/UtPoolObjects.h"
#include "protocol/ISO11783/UtWidget/src/styleguide/UtObjStyleGuide.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjContainer.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjOutputString.h"

namespace UtObjPool {

namespace {

const char* const kCategory = "cUtwMenuItemBase";

uint16_t truncated(double value) { return static_cast<uint16_t>(static_cast<int32_t>(value)); }

uint16_t rowWidth(const ObjectPool& pool, const libbase::TParam<unsigned short>& width) {
  return width.isSet() ? width.get() : truncated(pool.getVtInfo().dataMaskWidth * 0.9);
}

uint16_t rowHeight(const ObjectPool& pool, const libbase::TParam<unsigned short>& height) {
  return height.isSet() ? height.get() : truncated(pool.getVtInfo().dataMaskHeight * 0.133334);
}

const UtObjStyleGuide& styleOf(ObjectPool& pool) { return UtObjStyleGuide::get(pool); }

// The style guide's menu fonts: the caption font and the value font.
uint16_t captionFont(ObjectPool& pool) { return styleOf(pool).getMenuFontId(0); }
uint16_t valueFont(ObjectPool& pool) { return styleOf(pool).getMenuFontId(2); }

std::string part(const std::string& name, const char* partName) {
  return UtWidgetBase::makeObjectName(name, partName, "");
}

const uint8_t kFourBlanks[] = "    ";

}  // namespace

UtWidgetMenuItemBase::UtWidgetMenuItemBase(ObjectPool& pool, const std::string& maskName, const std::string& name,
                                           libbase::TParam<unsigned short> width,
                                           libbase::TParam<unsigned short> height, bool singleLine)
    : UtWidgetBase(pool, maskName, name),
      m_slotActivationIcon([this](bool enabled) { updateActivationIcon(enabled); }),
      m_width(rowWidth(pool, width)),
      m_height(rowHeight(pool, height)),
      m_capFontH(static_cast<uint16_t>(styleOf(pool).getFontHeight(captionFont(pool)))),
      m_unitFontH(static_cast<uint16_t>(styleOf(pool).getFontHeight(valueFont(pool)))),
      m_iconW(truncated(pool.getVtInfo().dataMaskWidth * 0.08334)),
      m_margin(truncated(pool.getVtInfo().dataMaskWidth * 0.03333)),
      m_contents(pool, maskName, part(name, "ContentsContainer"), m_width, m_height, 1),
      m_separator(pool, maskName, part(name, "Separator"), m_width, 1, styleOf(pool).getMenuItemColour(), 0xFFFF, 1,
                  {}),
      m_activationIcon(pool, maskName, part(name, "ActivationIcon"), m_iconW, m_height,
                       styleOf(pool).getMenuItemColour(), styleOf(pool).getMenuItemColour(), 1, {}),
      m_background(pool, maskName, part(name, "BackgrWidget"), m_width, m_height, false, false, false),
      m_captionObjectId(takeObjectId(pool, "menu item caption")),
      m_defaultCaptionColour(styleOf(pool).getCaptionColour()),
      m_captionString(pool, maskName, part(name, "CaptionString"), static_cast<uint16_t>(m_width - m_margin),
                      m_capFontH, m_defaultCaptionColour, 0, 1, 0xFFFF),
      m_captionObject(std::string()),
      m_defaultUnitColour(styleOf(pool).getFontColour(valueFont(pool))),
      m_unitString(pool, maskName, part(name, "UnitString"), static_cast<uint16_t>(m_width - m_margin), m_unitFontH,
                   m_defaultUnitColour, 0, 1, 0xFFFF) {
  m_capCY = static_cast<int16_t>(singleLine ? truncated(m_height * 0.5) : truncated(m_height * 0.25));
  m_unitCY = static_cast<int16_t>(singleLine ? truncated(m_height * 0.5) : truncated(m_height * 0.75));
  m_capY = static_cast<int16_t>(m_capCY - m_capFontH / 2);
  m_unitY = static_cast<int16_t>(m_unitCY - m_unitFontH / 2);

  m_captionString.setJustification(3);
  m_captionString.setValue(std::string(30, ' '));
  m_unitString.setJustification(5);

  createMainObject(m_width, m_height, true);
  m_contents.addChildWidgetAt(m_captionString, 0, m_capY, true);

  // The caption object: a transparent Output String in the menu caption font (no object without an id).
  const uint16_t innerWidth = static_cast<uint16_t>(m_width - m_margin);
  if (makeObjectWithId<isoobjOutputString>(pool, m_captionObjectId, innerWidth, m_capFontH, captionFont(pool),
                                           kFourBlanks, uint16_t{4}, kNoId, uint8_t{1}, uint8_t{0},
                                           ISO_COLOUR{1}) != nullptr) {
    m_contents.addChildObjectAt(m_captionObjectId, 0, m_capY, true);
    m_captionObject.addTarget(m_captionObjectId);
  }

  attachToObject(m_contents.getMainObject(), true);
  createInnerObject(innerWidth, m_unitFontH, 0, m_unitY, true);
  m_contents.addChildWidgetAt(m_unitString, static_cast<int16_t>(m_width), m_unitY, true);

  m_separator.setPoints({TIsoPos(0, 0), TIsoPos(static_cast<int16_t>(m_width), 0)}, 0);
  m_contents.addChildWidgetAt(m_separator, 0, static_cast<int16_t>(m_height - 1), true);

  setActivateIcon(0);
  m_contents.addChildWidgetAt(m_activationIcon, static_cast<int16_t>(m_width - m_iconW), 0, true);
  m_activationIcon.hide();

  m_contents.setBackgroundWidgetIfNone(&m_background);
  addChildWidgetAt(m_contents, 0, 0, true);
}

UtWidgetMenuItemBase::~UtWidgetMenuItemBase() = default;

void UtWidgetMenuItemBase::setCaptionFontColour(ISO_COLOUR colour) {
  m_captionString.setFontColour(colour == 0xFFFF ? m_defaultCaptionColour : colour);
}

void UtWidgetMenuItemBase::setUnitFontColour(ISO_COLOUR colour) {
  m_unitString.setFontColour(colour == 0xFFFF ? m_defaultUnitColour : colour);
}

void UtWidgetMenuItemBase::setUnit(const std::string& text) {
  m_unitString.setValue(text);
  layout();
}

void UtWidgetMenuItemBase::setUnitTranslate(const std::string& key) {
  m_unitString.setValueTranslate(key);
  layout();
}

void UtWidgetMenuItemBase::copyUnit(const UtWidgetCustomStringValue& other) {
  m_unitString.copyValue(other);
  layout();
}

bool UtWidgetMenuItemBase::checkCaptionIcon() {
  if (m_pCaptionIcon) return true;
  ObjectPool& pool = getObjectPool();
  if (pool.getState() != ObjectPool::kStateBuilding) {
    CDEBUG_LOG(LEV_WARNING, "cGui", "Caption icon shall be added during object pool creation");
    return false;
  }
  const uint16_t s = truncated(std::min(m_capCY * 1.9, pool.getVtInfo().dataMaskHeight * 0.06667));
  m_pCaptionIcon = std::make_unique<UtWidgetIcon>(pool, getMaskName(), part(getName(), "CaptionIcon"), s, s,
                                                  kIconNone, 4u, false);
  m_contents.addChildWidgetAt(*m_pCaptionIcon, 0, static_cast<int16_t>(m_capCY - m_pCaptionIcon->getHeight() / 2),
                              true);
  return true;
}

void UtWidgetMenuItemBase::setCaptionIcon(UtIconId id, libbase::TParam<TIsoSize> size) {
  if (!checkCaptionIcon() || m_pCaptionIcon->getIconId() == id) return;
  m_pCaptionIcon->setIconId(id, size, 4u, false);
  setCaptionIconVisible(id != kIconNone);
}

void UtWidgetMenuItemBase::setCaptionIconVisible(bool visible) {
  if (!checkCaptionIcon()) return;
  const TIsoPos icon = m_contents.getChildPosition(*m_pCaptionIcon);
  const TIsoPos caption = m_contents.getChildPosition(m_captionString);
  const TIsoPos separator = m_contents.getChildPosition(m_separator);
  const int16_t x =
      visible ? static_cast<int16_t>(static_cast<int32_t>(icon.x + m_pCaptionIcon->getWidth() * 1.5)) : icon.x;
  m_pCaptionIcon->setVisible(visible);
  m_contents.moveChildWidgetTo(m_captionString, TIsoPos(x, caption.y));
  m_contents.moveChildWidgetTo(m_separator, TIsoPos(x, separator.y));
}

void UtWidgetMenuItemBase::moveCaptionIcon(const TIsoPos& position) {
  if (checkCaptionIcon()) m_contents.moveChildWidgetTo(*m_pCaptionIcon, position);
}

void UtWidgetMenuItemBase::showSeparator() {
  if (!m_separator.isVisible()) m_separator.show();
}

void UtWidgetMenuItemBase::resetSeparatorColour() {
  m_separator.setLineColour(styleOf(getObjectPool()).getMenuItemColour(), 0);
}

void UtWidgetMenuItemBase::resetActivationIconColour() {
  m_activationIcon.setLineColour(styleOf(getObjectPool()).getMenuItemColour(), 0);
}

std::vector<TIsoPos> UtWidgetMenuItemBase::chevronPoints(int32_t w, int32_t h, int32_t capCY, int32_t unitCY) {
  const int32_t hh = static_cast<int32_t>(h * 0.91);
  const int32_t yc = static_cast<int32_t>(unitCY - (unitCY - capCY) * 0.1);
  const int32_t s = std::min(static_cast<int32_t>(w * 0.3), hh - unitCY);
  const int32_t xc = (s + w) / 2;
  auto p = [](int32_t x, int32_t y) { return TIsoPos(static_cast<int16_t>(x), static_cast<int16_t>(y)); };
  return {p(xc - s, yc - s),         p(xc, yc),     p(xc - s, yc + s),         p(xc - s - 1, yc + s),
          p(xc - s - 1, yc + s - 1), p(xc - 2, yc), p(xc - s - 1, yc - s + 1), p(xc - s - 1, yc - s)};
}

std::vector<TIsoPos> UtWidgetMenuItemBase::checkMarkPoints(int32_t w, int32_t capCY, int32_t unitCY) {
  const bool single = unitCY == capCY;
  const int32_t d = static_cast<int32_t>(single ? w * 0.8 : w * 0.5);
  const int32_t a = d / 3;
  const int32_t b = d / 12;
  const int32_t x0 = (w - d) / (single ? 4 : 2);
  const int32_t y0 = static_cast<int32_t>(unitCY + b * 0.5);
  auto p = [](int32_t x, int32_t y) { return TIsoPos(static_cast<int16_t>(x), static_cast<int16_t>(y)); };
  return {p(x0, y0),
          p(x0 + a, y0 + a),
          p(x0 + a + 1, y0 + a),
          p(x0 + 3 * a + 1, y0 - a),
          p(x0 + 3 * a + 1 - b, y0 - a - b),
          p(x0 + a + 1, y0 + a - 2 * b),
          p(x0 + a, y0 + a - 2 * b),
          p(x0 + b, y0 - b)};
}

void UtWidgetMenuItemBase::setActivateIcon(uint32_t icon) {
  if (getObjectPool().getState() != ObjectPool::kStateBuilding) {
    CDEBUG_LOG(LEV_WARNING, kCategory, "icon can only be set during pool creation");
    return;
  }
  const UtObjStyleGuide& style = styleOf(getObjectPool());
  const int32_t w = m_activationIcon.getWidth();
  const int32_t h = m_activationIcon.getHeight();
  std::vector<TIsoPos> points;
  if (icon == 0 || icon == 1) {
    const ISO_COLOUR colour = icon == 0 ? style.getMenuItemColour() : style.getActiveIconColour();
    m_activationIcon.setLineColour(colour, 0);
    m_activationIcon.setFillColour(colour, 0);
    points = icon == 0 ? chevronPoints(w, h, m_capCY, m_unitCY) : checkMarkPoints(w, m_capCY, m_unitCY);
  }
  m_activationIcon.setPoints(points, 0);
}

void UtWidgetMenuItemBase::enableActivationIcon(bool visible) {
  m_activationMode = true;
  layout();
  updateActivationIcon(true);
  if (!visible) m_activationIcon.hide();
  m_enabledSignal.connect(&m_slotActivationIcon);
}

void UtWidgetMenuItemBase::updateActivationIcon(bool enabled) {
  if (!m_activationMode) return;
  m_activationIcon.setVisible(enabled);
}

void UtWidgetMenuItemBase::layout() {
  const int32_t r = m_activationMode ? m_iconW : m_margin;
  const int32_t width = getWidth();
  m_contents.moveChildWidgetTo(m_unitString, TIsoPos(static_cast<int16_t>(-(width / 3)), m_unitY));
  setLocationX(static_cast<int16_t>(width - getInnerWidth() - r));
}

void UtWidgetMenuItemBase::discardChanges() {
  UtWidgetBase::discardChanges();
  m_contents.refresh(true);
  m_separator.refresh(true);
  m_activationIcon.refresh(true);
  m_background.refresh(true);
  if (m_pCaptionIcon) m_pCaptionIcon->refresh(true);
  m_captionString.refresh(true);
  m_unitString.refresh(true);
  m_captionObject.commit();
}

bool UtWidgetMenuItemBase::sendChanges() {
  bool r = UtWidgetBase::sendChanges();
  UtWidgetBase* const children[] = {&m_contents,       &m_separator,     &m_activationIcon, &m_background,
                                    m_pCaptionIcon.get(), &m_captionString, &m_unitString};
  for (UtWidgetBase* child : children) {
    if (!r) break;
    if (child != nullptr) r = child->refresh(true);
  }
  // Sent only when something changed; its own answer does not count.
  if (r) m_captionObject.sendIfChanged();
  return r;
}

}  // namespace UtObjPool
