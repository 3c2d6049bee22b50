// The menu background: fill and shapes from the style guide, the content area indented by the menu margin.
#include "protocol/ISO11783/UtWidget/2020_design/UtWidgetMenuBackground.h"

#include "protocol/ISO11783/UtWidget/src/styleguide/UtObjStyleGuide.h"

namespace UtObjPool {

namespace {

ISO_COLOUR fillOf(ObjectPool& pool, bool alternate) {
  const UtObjStyleGuide& style = UtObjStyleGuide::get(pool);
  return alternate ? style.getMenuAltColour() : style.getMenuColour();
}

}  // namespace

int32_t UtWidgetMenuBackground::scaledIndent(const ObjectPool& pool) {
  return static_cast<int32_t>(static_cast<double>(pool.getVtInfo().dataMaskWidth) * 0.03334);
}

UtWidgetMenuBackground::UtWidgetMenuBackground(ObjectPool& pool, const std::string& maskName, const std::string& name,
                                               unsigned short width, unsigned short height, bool noIndent,
                                               bool alternateColour, bool withoutInner)
    : UtWidgetCustomRectangle(pool, maskName, name, width, height, fillOf(pool, alternateColour),
                              UtObjStyleGuide::get(pool).getMenuCorners(), UtObjStyleGuide::get(pool).getMenuBorder(),
                              withoutInner ? 1 : 0),
      m_indent(noIndent ? 0 : scaledIndent(pool)) {
  if (getInnerObject() == nullptr) return;
  // A background narrower than the margin keeps an empty content area instead of a wrapped width.
  const int32_t innerWidth = static_cast<int32_t>(width) - m_indent;
  setInnerWidth(static_cast<uint16_t>(innerWidth > 0 ? innerWidth : 0));
  setLocation(TIsoPos(static_cast<int16_t>(m_indent), getLocation().y));
}

}  // namespace UtObjPool
