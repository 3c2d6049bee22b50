// The rectangle widget: a filled rectangle with an optional frame of coloured lines and square, round or chamfered corners, built from output shapes; and the lowered and raised backgrounds on it.
//
// Two forms. The single-rectangle form (no shaped corners, a flat frame of one uniform line at
// most) is one Rectangle with one Line Attributes object. The framed form draws the corners
// (Ellipses for round ones, Polygons for chamfers, 1-pixel Lines for square ones), one Line per
// line of each side, and up to nine fill Rectangles (edge strips and the centre) that leave
// each corner to its own shape. Every fill shape refers to one shared Fill Attributes object, so
// the fill colour changes with one command; switching the fill off (setFlat) points the shapes
// at no fill. The inner object is the area inside the frame: content goes there. All objects are
// made by the constructor, which runs while the pool is being built.
#pragma once

#include <cstdint>
#include <map>

#include "protocol/ISO11783/UtWidget/src/base/UtWidgetBase.h"
#include "protocol/ISO11783/UtWidget/src/styleguide/UtStateStyle.h"

class isoobjFillAttrib;
class isoobjRectangle;

namespace UtObjPool {

class UtWidgetCustomRectangle : public UtWidgetBase {
public:
  // The fill shapes: 0 the single Rectangle; 1-4 round-corner fills and 5-8 chamfer fills (top
  // left, top right, bottom left, bottom right); 9-12 edge strips (left, right, top, bottom); 13
  // the centre.
  enum : size_t { kSingle = 0, kRoundFill = 1, kChamferFill = 5, kLeftStrip = 9, kRightStrip = 10,
                  kTopStrip = 11, kBottomStrip = 12, kCentre = 13, kShapeCount = 14 };

  // withoutInner 1: no inner object.
  UtWidgetCustomRectangle(ObjectPool& pool, const std::string& maskName, const std::string& name, uint16_t width,
                          uint16_t height, ISO_COLOUR fillColour, const TCornerList& corners, const TStateStyle& frame,
                          uint8_t withoutInner);
  ~UtWidgetCustomRectangle() override = default;

  void setHighlightColour(ISO_COLOUR colour) override;
  // Back to the normal colour, and filled again.
  void clearHighlight() override;
  // On: every shape without fill; off: filled again.
  void setFlat(bool on) override;
  void discardChanges() override;
  bool sendChanges() override;

  ISO_COLOUR getFillColour() const { return m_currentColour; }
  ISO_COLOUR getNormalColour() const { return m_normalColour; }
  uint16_t getFillAttributesId() const { return m_fillId; }
  bool isFlat() const { return m_flat != 0; }
  bool isSingleForm() const { return m_shapes[kSingle].id != kNoId; }
  // The object id of a fill shape, 0xFFFF when it was not created.
  uint16_t getShapeId(size_t shape) const { return shape < kShapeCount ? m_shapes[shape].id : kNoId; }

private:
  struct TShape {
    uint16_t id = kNoId;
    uint32_t type = 0;  // object type: its fill attribute is 5 (Rectangle), 7 (Ellipse) or 4 (Polygon)
    TUpdate_Attrib fill{0xFFFF};
  };
  using TCornerMap = std::map<uint32_t, TStateStyleEntry>;

  // The corner map of a list: empty for an empty list, else all four corners.
  static TCornerMap cornerMap(const TCornerList& corners);
  void buildSingle(const TStateStyle& frame);
  void buildFramed(TCornerMap corners, const TStateStyle& frame);
  void buildCorner(TStateStyleEntry& entry, const TStateStyle& frame, uint16_t noLine);
  void buildSplitCorner(const TStateStyleEntry& entry, const TStateStyle& frame, const TIsoSize& s, const TIsoPos& p,
                        uint16_t startAngle);
  void buildSides(const TCornerMap& corners, const TStateStyle& frame);
  void buildFills(const TCornerMap& corners, const TStateStyle& frame, uint16_t noLine);
  // A fill shape's record and id; the shape's fill refers to the shared Fill Attributes object.
  void registerShape(size_t shape, uint16_t id, uint32_t type);
  uint16_t lineAttributes(uint8_t width, ISO_COLOUR colour);
  void line(uint16_t width, uint16_t height, uint16_t lineAttr, uint8_t direction, int16_t x, int16_t y);
  // Points every created shape's fill at the id, locally and in its record.
  void setShapeFills(uint16_t fillId);

  ISO_COLOUR m_normalColour;
  ISO_COLOUR m_currentColour;
  isoobjFillAttrib* m_pFill = nullptr;
  uint16_t m_fillId = kNoId;
  TUpdate_Attrib m_fillColour;
  uint8_t m_flat = 0;
  TShape m_shapes[kShapeCount];
  isoobjRectangle* m_pShape0 = nullptr;
};

// A sunken background in the style guide's fill, corners and border.
class UtWidgetBackgroundLowered : public UtWidgetCustomRectangle {
public:
  UtWidgetBackgroundLowered(ObjectPool& pool, const std::string& maskName, const std::string& name, uint16_t width,
                            uint16_t height);
};

// A raised background in the style guide's fill, corners and border.
class UtWidgetBackgroundRaised : public UtWidgetCustomRectangle {
public:
  UtWidgetBackgroundRaised(ObjectPool& pool, const std::string& maskName, const std::string& name, uint16_t width,
                           uint16_t height);
};

}  // namespace UtObjPool
