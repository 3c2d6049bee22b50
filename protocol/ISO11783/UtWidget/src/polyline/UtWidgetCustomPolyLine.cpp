// The polyline widget: its polygons and attributes, new points, colours, and the size that rescales them.
#include "protocol/ISO11783/UtWidget/src/polyline/UtWidgetCustomPolyLine.h"

#include <algorithm>

#include "base/src/debuglog/cdebug.h"
#include "protocol/ISO11783/UtWidget/src/base/UtPoolObjects.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjFillAttrib.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjLineAttrib.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjPolygon.h"

namespace UtObjPool {

namespace {
const char* const kCategory = "cUtWidget";
constexpr uint8_t kLineColourAttribute = 1;
constexpr uint8_t kFillColourAttribute = 2;
constexpr uint8_t kPolygonComplex = 2;
constexpr uint8_t kPolygonOpen = 3;
}  // namespace

UtWidgetCustomPolyLine::UtWidgetCustomPolyLine(ObjectPool& pool, const std::string& maskName, const std::string& name,
                                               uint16_t width, uint16_t height, ISO_COLOUR lineColour,
                                               ISO_COLOUR fillColour, uint16_t lineWidth,
                                               const std::vector<TIsoPos>& points)
    : UtWidgetBase(pool, maskName, name), m_polygonSize(TIsoSize(width, height)) {
  createMainObject(width, height, true);
  if (fillColour != kNoColour || lineColour != kNoColour) addPolygon(lineColour, fillColour, lineWidth, points);
}

int UtWidgetCustomPolyLine::addPolygon(ISO_COLOUR lineColour, ISO_COLOUR fillColour, uint16_t lineWidth,
                                       const std::vector<TIsoPos>& points) {
  if (!m_pool.isState(ObjectPool::kStateBuilding) || m_pMain == nullptr) return -1;
  const bool filled = fillColour != kNoColour;
  if (!filled && lineColour == kNoColour) return -1;
  const uint16_t polygonId = takeObjectId(m_pool, "polygon");
  const uint16_t lineId = takeObjectId(m_pool, "polygon line attributes");
  const uint16_t fillId = filled ? takeObjectId(m_pool, "polygon fill attributes") : kNoId;
  // Without every id the polygon would refer to objects that do not exist: none is made.
  if (polygonId == kNoId || lineId == kNoId || (filled && fillId == kNoId)) return -1;

  TPolyLineEntry entry;
  const ISO_COLOUR outline = filled && lineColour == kNoColour ? fillColour : lineColour;
  entry.lineAttributes = makeObjectWithId<isoobjLineAttrib>(m_pool, lineId, static_cast<uint8_t>(lineWidth),
                                                            uint16_t{0xFFFF}, outline);
  if (filled)
    entry.fillAttributes = makeObjectWithId<isoobjFillAttrib>(m_pool, fillId, uint8_t{2}, fillColour, uint16_t{0xFFFF});
  const TIsoSize size = getSize();
  entry.polygon = makeObjectWithId<isoobjPolygon>(m_pool, polygonId, size.width, size.height, lineId,
                                                  filled ? kPolygonComplex : kPolygonOpen, filled ? fillId : kNoId);
  entry.lineColour = outline;
  entry.lineColour.addTarget(kLineColourAttribute, lineId);
  if (filled) {
    entry.fillColour = fillColour;
    entry.fillColour.addTarget(kFillColourAttribute, fillId);
  }
  m_polygons.push_back(entry);
  m_polygonSize.addTarget(polygonId, true);
  const unsigned index = static_cast<unsigned>(m_polygons.size() - 1);
  setPoints(points, index);
  addChildObjectAt(polygonId, 0, 0, true);
  return static_cast<int>(index);
}

void UtWidgetCustomPolyLine::setPoints(const std::vector<TIsoPos>& points, unsigned index) {
  if (index >= m_polygons.size() || m_polygons[index].polygon == nullptr) return;
  isoobjPolygon* polygon = m_polygons[index].polygon;
  polygon->ClearPoints();
  // More would make a record the pool cannot pack, and so no upload at all.
  const size_t count = std::min(points.size(), kMaxPoints);
  if (points.size() > kMaxPoints)
    CDEBUG_STREAM(LEV_WARNING, kCategory,
                  getName() << ": " << points.size() << " points for one polygon, the last "
                            << points.size() - kMaxPoints << " left out");
  for (size_t i = 0; i < count; ++i) polygon->AddPoint(points[i]);
  const TIsoPos pad = points.empty() ? TIsoPos(0, 0) : points[count - 1];
  while (polygon->GetPoints().size() < 3) polygon->AddPoint(pad);
  if (!m_pool.isState(ObjectPool::kStateBuilding)) m_pool.AddPendingUploadId(polygon->getObjectId());
}

void UtWidgetCustomPolyLine::setLineColour(ISO_COLOUR colour, unsigned index) {
  if (index >= m_polygons.size() || m_polygons[index].lineAttributes == nullptr) return;
  m_polygons[index].lineAttributes->setLineColour(colour);
  m_polygons[index].lineColour = colour;
}

void UtWidgetCustomPolyLine::setFillColour(ISO_COLOUR colour, unsigned index) {
  if (index >= m_polygons.size() || m_polygons[index].fillAttributes == nullptr) return;
  m_polygons[index].fillAttributes->setFillColour(colour);
  m_polygons[index].fillColour = colour;
}

void UtWidgetCustomPolyLine::resize(const TIsoSize& size) {
  UtWidgetBase::resize(size);
  m_polygonSize = size;
  for (TPolyLineEntry& entry : m_polygons)
    if (entry.polygon != nullptr) entry.polygon->Rescale(size.width, size.height);
}

void UtWidgetCustomPolyLine::discardChanges() {
  UtWidgetBase::discardChanges();
  m_polygonSize.commit();
  for (TPolyLineEntry& entry : m_polygons) {
    entry.lineColour.commit();
    entry.fillColour.commit();
  }
}

bool UtWidgetCustomPolyLine::sendChanges() {
  // The widget's own records follow only once the base's went through; a refused one makes the
  // pass report false like the base's do, so the caller offers it again.
  if (!UtWidgetBase::sendChanges()) return false;
  bool all = true;
  if (!m_polygonSize.sendIfChanged()) all = false;
  for (TPolyLineEntry& entry : m_polygons) {
    if (!entry.lineColour.sendIfChanged()) all = false;
    if (!entry.fillColour.sendIfChanged()) all = false;
  }
  return all;
}

}  // namespace UtObjPool
