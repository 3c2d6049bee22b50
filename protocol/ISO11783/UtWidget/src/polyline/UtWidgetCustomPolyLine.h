// The polyline widget: open and filled shapes of Polygon objects in the widget's Container, each with its own line (and fill) attributes, whose colours and size reach the VT as change commands and whose points go up again in the next sub-pool.
//
// Polygons are added only while the pool is being built; afterwards only points, colours and
// size change. A resize is one Change Polygon Scale per polygon, and the local polygons are
// rescaled the same way, so the packed pool carries the shape the VT shows. New points after
// the upload cannot be sent as commands one by one: the polygon is queued for the next sub-pool
// upload instead. The VT objects belong to the pool.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "protocol/ISO11783/UtWidget/src/base/UtWidgetBase.h"

class isoobjFillAttrib;
class isoobjLineAttrib;
class isoobjPolygon;

namespace UtObjPool {

class UtWidgetCustomPolyLine : public UtWidgetBase {
public:
  static constexpr ISO_COLOUR kNoColour = 0xFFFF;
  // A polygon record holds at most this many points.
  static constexpr size_t kMaxPoints = 255;

  struct TPolyLineEntry {
    isoobjPolygon* polygon = nullptr;
    isoobjLineAttrib* lineAttributes = nullptr;
    isoobjFillAttrib* fillAttributes = nullptr;  // none for an open polyline
    TUpdate_Attrib lineColour{kNoColour};
    TUpdate_Attrib fillColour{kNoColour};
  };

  // One polygon: filled when the fill colour is a colour (its outline in the line colour, or in
  // the fill colour without one), else open when the line colour is one, else none.
  UtWidgetCustomPolyLine(ObjectPool& pool, const std::string& maskName, const std::string& name, uint16_t width,
                         uint16_t height, ISO_COLOUR lineColour, ISO_COLOUR fillColour, uint16_t lineWidth,
                         const std::vector<TIsoPos>& points);
  ~UtWidgetCustomPolyLine() override = default;

  // A further polygon of the widget's size; its index, or -1 outside pool creation or without
  // free ids (nothing is made then).
  int addPolygon(ISO_COLOUR lineColour, ISO_COLOUR fillColour, uint16_t lineWidth, const std::vector<TIsoPos>& points);

  // The points of polygon index, relative to its top left corner; fewer than three are padded
  // with the last one ((0, 0) for none), more than 255 cut (logged). An index without polygon is
  // ignored.
  void setPoints(const std::vector<TIsoPos>& points, unsigned index);
  void setLineColour(ISO_COLOUR colour, unsigned index);
  void setFillColour(ISO_COLOUR colour, unsigned index);

  void resize(const TIsoSize& size) override;
  void discardChanges() override;
  bool sendChanges() override;

  size_t getPolygonCount() const { return m_polygons.size(); }
  const TPolyLineEntry* getEntry(unsigned index) const {
    return index < m_polygons.size() ? &m_polygons[index] : nullptr;
  }

protected:
  std::vector<TPolyLineEntry> m_polygons;
  TUpdate_IsoSize m_polygonSize;
};

}  // namespace UtObjPool
