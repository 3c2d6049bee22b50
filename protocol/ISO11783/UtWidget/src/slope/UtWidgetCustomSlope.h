// The slope widget: the area between a straight line and the bottom (or top) edge of the widget, drawn as a four-point polygon or, on a VT without polygons, as a sector of a large circle clipped by the inner container.
//
// The line runs from (x0, y0) to (x1, y1); only the strip between the columns x0 and x1 is
// filled. Polygon form: the points move with Change Polygon Point. Circle form: the circle's
// centre sits on the strip's left column at row y0, the inner container is exactly the strip
// (its position and width move), and the sector's free edge is turned to the line's angle
// (Change Attribute of the start or end angle, in the VT's unit of 2 degrees). Every change
// goes to the local objects as well, so a packed pool shows what the records count as sent.
// Objects are made by the constructor, while the pool is being built; the pool owns them.
#pragma once

#include <cstdint>

#include "protocol/ISO11783/UtWidget/src/base/UtWidgetBase.h"
#include "sw_drv/RTkernel/linux/src/libbaseParam.h"

class isoobjEllipse;
class isoobjPolygon;

namespace UtObjPool {

class UtWidgetCustomSlope : public UtWidgetBase {
public:
  // fillColour 0xFFFF: nothing is filled. fillBelow: from the line down (else up); forceEllipse:
  // the circle form even where polygons are available.
  UtWidgetCustomSlope(ObjectPool& pool, const std::string& maskName, const std::string& widgetName, unsigned short width,
                      unsigned short height, unsigned int fillColour, bool fillBelow, bool forceEllipse);
  ~UtWidgetCustomSlope() override = default;

  // A column left unset keeps its place.
  void setLine(short y0, short y1, libbase::TParam<short> x0, libbase::TParam<short> x1);
  // Rows in percent of the height (0 the top row), truncated toward zero.
  void setLinePercent(double y0Percent, double y1Percent, libbase::TParam<short> x0, libbase::TParam<short> x1);

  void discardChanges() override;
  bool sendChanges() override;

  bool isPolygon() const { return m_pPolygon != nullptr; }
  isoobjPolygon* getPolygon() const { return m_pPolygon; }
  isoobjEllipse* getEllipse() const { return m_pEllipse; }
  TIsoPos getPoint(size_t index) const { return index < 4 ? m_points[index].get() : TIsoPos(0, 0); }
  TIsoPos getCirclePosition() const { return m_circlePosition.get(); }
  // In units of 2 degrees.
  unsigned int getStartAngle() const { return m_startAngle.get(); }
  unsigned int getEndAngle() const { return m_endAngle.get(); }
  uint16_t getRadius() const { return m_radius; }

private:
  void buildPolygon(uint16_t width, uint16_t height, uint16_t lineId, uint16_t fillId);
  void buildEllipse(uint16_t width, uint16_t height, uint16_t lineId, uint16_t fillId);
  void setPoint(size_t index, const TIsoPos& point);

  bool m_fillBelow;
  TUpdate_PolyPt m_points[4];
  isoobjPolygon* m_pPolygon = nullptr;
  TUpdate_IsoPos m_circlePosition{TIsoPos(0, 0)};
  TUpdate_Attrib m_startAngle;
  TUpdate_Attrib m_endAngle;
  isoobjEllipse* m_pEllipse = nullptr;
  uint16_t m_radius = 0;
};

}  // namespace UtObjPool
