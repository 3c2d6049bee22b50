// The slope widget: its two renditions and the line's move in each.
#include "protocol/ISO11783/UtWidget/src/slope/UtWidgetCustomSlope.h"

#include <cmath>
#include <cstdlib>

#include "protocol/ISO11783/UtWidget/src/base/UtPoolObjects.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjContainer.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjEllipse.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjFillAttrib.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjLineAttrib.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjPolygon.h"

namespace UtObjPool {

namespace {
// Angles of the sector in units of 2 degrees: 135 straight down (270 degrees), 45 straight up.
constexpr unsigned kDown = 135;
constexpr unsigned kUp = 45;
enum : uint8_t { kAttrStartAngle = 5, kAttrEndAngle = 6 };
// The value of pi of the angle formula.
constexpr double kPi = 3.1415927;
constexpr uint8_t kSectionType = 3;  // ellipse type: closed section, a slice from the centre
}  // namespace

UtWidgetCustomSlope::UtWidgetCustomSlope(ObjectPool& pool, const std::string& maskName, const std::string& widgetName,
                                         unsigned short width, unsigned short height, unsigned int fillColour,
                                         bool fillBelow, bool forceEllipse)
    : UtWidgetBase(pool, maskName, widgetName),
      m_fillBelow(fillBelow),
      m_startAngle(fillBelow ? kDown : 0),
      m_endAngle(fillBelow ? 0 : kUp) {
  // Without a free id the widget stops at the first part it cannot make (that part is logged).
  isoobjLineAttrib* line = makeObject<isoobjLineAttrib>(pool, "slope line attributes", uint8_t{0}, uint16_t{0xFFFF},
                                                        ISO_COLOUR{0});
  if (line == nullptr) return;
  uint16_t fillId = kNoId;
  if (fillColour != 0xFFFF) {
    isoobjFillAttrib* fill =
        makeObject<isoobjFillAttrib>(pool, "slope fill attributes", uint8_t{2}, ISO_COLOUR{fillColour}, uint16_t{0xFFFF});
    if (fill == nullptr) return;
    fillId = fill->getObjectId();
  }
  if (!createMainObject(width, height, true)) return;
  if (pool.GetPolygonSupport() && !forceEllipse) buildPolygon(width, height, line->getObjectId(), fillId);
  else buildEllipse(width, height, line->getObjectId(), fillId);
}

void UtWidgetCustomSlope::buildPolygon(uint16_t width, uint16_t height, uint16_t lineId, uint16_t fillId) {
  const int16_t base = static_cast<int16_t>(m_fillBelow ? height : 0);
  const int16_t middle = static_cast<int16_t>(height / 2);
  const TIsoPos initial[4] = {TIsoPos(0, base), TIsoPos(static_cast<int16_t>(width), base),
                              TIsoPos(static_cast<int16_t>(width), middle), TIsoPos(0, middle)};
  isoobjPolygon* polygon = makeObject<isoobjPolygon>(m_pool, "slope polygon", width, height, lineId, uint8_t{0}, fillId);
  if (polygon == nullptr) return;
  m_pPolygon = polygon;
  for (size_t i = 0; i < 4; ++i) {
    m_points[i] = initial[i];
    polygon->AddPoint(initial[i]);
    m_points[i].addTarget(static_cast<uint8_t>(i), polygon->getObjectId());
  }
  addChild(polygon->getObjectId(), 0, 0, kNoId);
}

void UtWidgetCustomSlope::buildEllipse(uint16_t width, uint16_t height, uint16_t lineId, uint16_t fillId) {
  if (!createInnerObject(width, height, 0, 0, true)) return;
  // A radius beyond the widget's diagonal: the sector covers the whole strip.
  const double diagonal = std::sqrt(static_cast<double>(width) * width + static_cast<double>(height) * height);
  m_radius = static_cast<uint16_t>(diagonal + 1.0);
  const uint16_t size = static_cast<uint16_t>(2 * m_radius);
  // The object takes degrees; the records hold the VT's 2-degree units. A section (a slice from
  // the centre, type 3) covers the strip between the line and the edge; a segment (type 2, closed
  // by the chord) would lie wholly outside the strip with a radius this large and show nothing.
  isoobjEllipse* ellipse = makeObject<isoobjEllipse>(m_pool, "slope ellipse", size, size, lineId, kSectionType,
                                                     static_cast<uint16_t>(2 * m_startAngle.get()),
                                                     static_cast<uint16_t>(2 * m_endAngle.get()), fillId);
  if (ellipse == nullptr) return;
  m_pEllipse = ellipse;
  const uint16_t id = ellipse->getObjectId();
  m_startAngle.addTarget(kAttrStartAngle, id);
  m_endAngle.addTarget(kAttrEndAngle, id);
  const TIsoPos position(static_cast<int16_t>(-m_radius), static_cast<int16_t>(height / 2 - m_radius));
  m_circlePosition = position;
  m_circlePosition.setParent(getInnerObjectId());
  m_circlePosition.addTarget(id);
  addInnerChild(id, position.x, position.y);
}

void UtWidgetCustomSlope::setPoint(size_t index, const TIsoPos& point) {
  m_points[index] = point;
  m_pPolygon->SetPoint(static_cast<uint32_t>(index), point);
}

void UtWidgetCustomSlope::setLine(short y0, short y1, libbase::TParam<short> x0, libbase::TParam<short> x1) {
  if (m_pPolygon != nullptr) {
    TIsoPos p[4] = {m_points[0].get(), m_points[1].get(), m_points[2].get(), m_points[3].get()};
    if (x0.isSet()) p[0].x = p[3].x = x0.get();
    if (x1.isSet()) p[1].x = p[2].x = x1.get();
    p[3].y = y0;
    p[2].y = y1;
    for (size_t i = 0; i < 4; ++i) setPoint(i, p[i]);
    return;
  }
  if (m_pEllipse == nullptr) return;
  int32_t x = getLocation().x;
  uint16_t w = getInnerWidth();
  if (x0.isSet()) {
    x = x0.get();
    setLocation(TIsoPos(x0.get(), 0));
  }
  if (x1.isSet()) {
    w = x > x1.get() ? 0 : static_cast<uint16_t>(x1.get() - x + 1);
    setInnerWidth(w);
  }
  const TIsoPos centre(static_cast<int16_t>(-m_radius), static_cast<int16_t>(y0 - m_pEllipse->GetHeight() / 2));
  m_circlePosition = centre;
  if (m_pInner != nullptr) m_pInner->SetChildPosition(m_pEllipse->getObjectId(), centre);
  if (w == 0) return;
  unsigned a = static_cast<unsigned>(std::atan(std::abs(y0 - y1) / static_cast<double>(w)) * 180.0 / kPi * 0.5);
  if (y1 > y0) a = 180 - a;  // falling to the right: 360 degrees less the angle
  if (m_fillBelow) {
    m_endAngle = a;
    m_pEllipse->SetEndAngle(static_cast<uint16_t>(2 * a));
  } else {
    m_startAngle = a;
    m_pEllipse->SetStartAngle(static_cast<uint16_t>(2 * a));
  }
}

void UtWidgetCustomSlope::setLinePercent(double y0Percent, double y1Percent, libbase::TParam<short> x0,
                                         libbase::TParam<short> x1) {
  const double h = getHeight();
  setLine(static_cast<short>(y0Percent * h / 100.0), static_cast<short>(y1Percent * h / 100.0), x0, x1);
}

void UtWidgetCustomSlope::discardChanges() {
  UtWidgetBase::discardChanges();
  for (TUpdate_PolyPt& point : m_points) point.commit();
  m_circlePosition.commit();
  m_startAngle.commit();
  m_endAngle.commit();
}

bool UtWidgetCustomSlope::sendChanges() {
  if (!UtWidgetBase::sendChanges()) return false;
  bool all = true;
  for (TUpdate_PolyPt& point : m_points)
    if (!point.sendIfChanged()) all = false;
  if (!m_circlePosition.sendIfChanged()) all = false;
  if (!m_startAngle.sendIfChanged()) all = false;
  if (!m_endAngle.sendIfChanged()) all = false;
  if (!all) m_changed = true;
  return all;
}

}  // namespace UtObjPool
