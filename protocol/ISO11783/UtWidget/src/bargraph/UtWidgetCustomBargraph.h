// The bar graph: a value between a minimum and a maximum as a bar in a framed rectangle, along the width or the height, from the start or (inverted) from the far end.
//
// The frame is the widget itself; the bar is a second rectangle of the same size in the other
// colour that lies exactly over the frame inside the frame's inner object, which clips it. A new
// value changes only the inner object's width (or height): one Change Size at the next send.
#pragma once

#include <cstdint>

#include "protocol/ISO11783/UtWidget/src/rectangle/UtWidgetCustomRectangle.h"

namespace UtObjPool {

class UtWidgetCustomBargraph : public UtWidgetCustomRectangle {
public:
  // vertical 0: the bar runs along the width. Inverted: colours swapped and the length counted
  // from the far end.
  UtWidgetCustomBargraph(ObjectPool& pool, const std::string& maskName, const std::string& name, uint16_t width,
                         uint16_t height, ISO_COLOUR colourA, ISO_COLOUR colourB, uint32_t vertical, uint8_t inverted,
                         const TCornerList& corners, const TStateStyle& border);
  ~UtWidgetCustomBargraph() override = default;

  // Each redraws unless nothing changed; an empty or reversed range leaves the bar as it is.
  void setRange(int32_t minimum, int32_t maximum);
  void setValue(int32_t value);
  int32_t getValue() const { return m_value; }
  int32_t getMinimum() const { return m_minimum; }
  int32_t getMaximum() const { return m_maximum; }
  uint16_t getFullLength() const { return m_fullLength; }
  // The visible length for the stored value and range (the full length when the range is empty).
  uint16_t barLength() const;
  UtWidgetCustomRectangle& getBar() { return m_bar; }

  void discardChanges() override;
  bool sendChanges() override;

private:
  void redraw();

  uint32_t m_vertical;
  uint8_t m_inverted;
  UtWidgetCustomRectangle m_bar;
  int32_t m_value = 1000;
  int32_t m_minimum = 0;
  int32_t m_maximum = 1000;
  uint16_t m_fullLength = 0;
};

}  // namespace UtObjPool
