// The caption soft key: a centred string value in the key's content box, refreshed with the key.
#include "protocol/ISO11783/UtWidget/src/softkeyText/UtWidgetSoftkeyText.h"

#include "protocol/ISO11783/UtWidget/src/styleguide/UtObjStyleGuide.h"

namespace UtObjPool {

namespace {
// Centred horizontally and vertically.
constexpr unsigned int kCentre = 4;
}  // namespace

UtWidgetSoftkeyText::UtWidgetSoftkeyText(ObjectPool& pool, const std::string& maskName, const std::string& name,
                                         const std::string& caption, uint8_t keyCode)
    : UtWidgetSoftkey(pool, maskName, name, keyCode),
      m_caption(pool, maskName, makeObjectName(name, "Caption", ""), getInnerWidth(), getInnerHeight(),
                UtObjStyleGuide::get(pool).getCaptionFontId(), kNoId) {
  m_caption.setJustification(kCentre);
  m_caption.setValue(caption);
  addInnerChildWidget(m_caption, 0, 0);
}

void UtWidgetSoftkeyText::discardChanges() {
  UtWidgetSoftkey::discardChanges();
  m_caption.refresh(true);
}

bool UtWidgetSoftkeyText::sendChanges() {
  const bool key = UtWidgetSoftkey::sendChanges();
  const bool caption = m_caption.refresh(true);
  return key && caption;
}

}  // namespace UtObjPool
