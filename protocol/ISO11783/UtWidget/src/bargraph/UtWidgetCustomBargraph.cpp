// The bar graph: frame, bar, and the inner size that shows the value.
#include "protocol/ISO11783/UtWidget/src/bargraph/UtWidgetCustomBargraph.h"

namespace UtObjPool {

UtWidgetCustomBargraph::UtWidgetCustomBargraph(ObjectPool& pool, const std::string& maskName, const std::string& name,
                                               uint16_t width, uint16_t height, ISO_COLOUR colourA,
                                               ISO_COLOUR colourB, uint32_t vertical, uint8_t inverted,
                                               const TCornerList& corners, const TStateStyle& border)
    : UtWidgetCustomRectangle(pool, maskName, name, width, height, inverted != 0 ? colourB : colourA, corners, border,
                              0),
      m_vertical(vertical),
      m_inverted(inverted),
      m_bar(pool, maskName, makeObjectName(name, "Bar", ""), width, height, inverted != 0 ? colourA : colourB, corners,
            TStateStyle(0), 0) {
  // The bar lies at the frame's origin, over the whole frame; the inner object shows a part.
  const TIsoPos inner = getLocation();
  addInnerChild(m_bar.getObjectId(), static_cast<int16_t>(-inner.x), static_cast<int16_t>(-inner.y));
  m_fullLength = m_vertical != 0 ? getHeight() : getWidth();
}

void UtWidgetCustomBargraph::setRange(int32_t minimum, int32_t maximum) {
  if (minimum == m_minimum && maximum == m_maximum) return;
  m_minimum = minimum;
  m_maximum = maximum;
  redraw();
}

void UtWidgetCustomBargraph::setValue(int32_t value) {
  if (value == m_value) return;
  m_value = value;
  redraw();
}

uint16_t UtWidgetCustomBargraph::barLength() const {
  if (m_minimum >= m_maximum) return m_fullLength;
  uint16_t length = 0;
  if (m_value >= m_maximum) {
    length = m_fullLength;
  } else if (m_value > m_minimum) {
    // In 64 bits: a range wider than 32 bits (or a long bar over a large range) cannot wrap.
    const int64_t span = static_cast<int64_t>(m_maximum) - m_minimum;
    length = static_cast<uint16_t>((static_cast<int64_t>(m_value) - m_minimum) * m_fullLength / span);
  }
  return m_inverted != 0 ? static_cast<uint16_t>(m_fullLength - length) : length;
}

void UtWidgetCustomBargraph::redraw() {
  if (m_minimum >= m_maximum) return;
  const uint16_t length = barLength();
  if (m_vertical != 0) setInnerHeight(length);
  else setInnerWidth(length);
}

void UtWidgetCustomBargraph::discardChanges() {
  UtWidgetCustomRectangle::discardChanges();
  m_bar.refresh(true);
}

bool UtWidgetCustomBargraph::sendChanges() {
  const bool frame = UtWidgetCustomRectangle::sendChanges();
  const bool bar = m_bar.refresh(true);
  return frame && bar;
}

}  // namespace UtObjPool
