// The rectangle widget's two forms (one Rectangle, or corners, side lines and fill shapes), its fill records and the two backgrounds.
#include "protocol/ISO11783/UtWidget/src/rectangle/UtWidgetCustomRectangle.h"

#include <algorithm>

#include "protocol/ISO11783/UtWidget/src/base/UtPoolObjects.h"
#include "protocol/ISO11783/UtWidget/src/styleguide/UtObjStyleGuide.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjEllipse.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjFillAttrib.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjLine.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjLineAttrib.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjPolygon.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjRectangle.h"

namespace UtObjPool {

namespace {

using S = TStateStyle;

int16_t s16(int32_t v) { return static_cast<int16_t>(v); }
uint16_t u16(int32_t v) { return static_cast<uint16_t>(v); }
// Corner widths and heights compared as signed 16-bit values.
int32_t w16(const TStateStyleEntry& e) { return static_cast<int16_t>(e.size.width); }
int32_t h16(const TStateStyleEntry& e) { return static_cast<int16_t>(e.size.height); }

// Index 0 to 3 of a corner bit (top left, top right, bottom left, bottom right).
size_t cornerIndex(uint32_t bit) {
  switch (bit) {
    case S::kTopLeft: return 0;
    case S::kTopRight: return 1;
    case S::kBottomLeft: return 2;
    default: return 3;
  }
}

// The object type's fill-attributes attribute.
uint8_t fillAttributeOf(uint32_t type) {
  switch (type) {
    case isoobjEllipse::kType: return 7;
    case isoobjPolygon::kType: return 4;
    default: return 5;
  }
}

}  // namespace

UtWidgetCustomRectangle::UtWidgetCustomRectangle(ObjectPool& pool, const std::string& maskName, const std::string& name,
                                                 uint16_t width, uint16_t height, ISO_COLOUR fillColour,
                                                 const TCornerList& corners, const TStateStyle& frame,
                                                 uint8_t withoutInner)
    : UtWidgetBase(pool, maskName, name),
      m_normalColour(fillColour),
      m_currentColour(fillColour),
      m_fillColour(fillColour) {
  createMainObject(width, height, true);
  if (withoutInner != 1) {
    const uint32_t l = frame.getLeftWidth(), r = frame.getRightWidth();
    const uint32_t t = frame.getTopWidth(), b = frame.getBottomWidth();
    // A frame wider than the widget leaves an empty inner area, not one of nearly 65536 pixels.
    const uint16_t innerWidth = width > l + r ? u16(static_cast<int32_t>(width - l - r)) : 0;
    const uint16_t innerHeight = height > t + b ? u16(static_cast<int32_t>(height - t - b)) : 0;
    createInnerObject(innerWidth, innerHeight, s16(static_cast<int32_t>(l)), s16(static_cast<int32_t>(t)), true);
  }
  TCornerMap map = cornerMap(corners);
  bool plain = frame.isPlain() && frame.getLines(S::kTop).size() < 2;
  for (const auto& entry : map)
    if (entry.second.kind != TStateStyleEntry::kSquare) plain = false;

  m_pFill = makeObject<isoobjFillAttrib>(m_pool, "rectangle fill", uint8_t{2}, m_fillColour.get(), uint16_t{0xFFFF});
  m_fillId = idOf(m_pFill);
  m_fillColour.addTarget(2, m_fillId);
  if (plain) buildSingle(frame);
  else buildFramed(map, frame);
}

UtWidgetCustomRectangle::TCornerMap UtWidgetCustomRectangle::cornerMap(const TCornerList& corners) {
  TCornerMap map;
  if (corners.empty()) return map;
  map = UtObjStyleGuide::expandCorners(corners);
  for (auto& entry : map)
    if (entry.second.size.width == 0 || entry.second.size.height == 0) entry.second.kind = TStateStyleEntry::kSquare;
  return map;
}

void UtWidgetCustomRectangle::registerShape(size_t shape, uint16_t id, uint32_t type) {
  TShape& s = m_shapes[shape];
  s.id = id;
  s.type = type;
  s.fill.addTarget(fillAttributeOf(type), id);
  s.fill = m_fillId;
}

uint16_t UtWidgetCustomRectangle::lineAttributes(uint8_t width, ISO_COLOUR colour) {
  return idOf(makeObject<isoobjLineAttrib>(m_pool, "rectangle line attributes", width, uint16_t{0xFFFF}, colour));
}

void UtWidgetCustomRectangle::line(uint16_t width, uint16_t height, uint16_t lineAttr, uint8_t direction, int16_t x,
                                   int16_t y) {
  if (isoobjLine* l = makeObject<isoobjLine>(m_pool, "rectangle line", width, height, lineAttr, direction))
    addChildObjectAt(l->getObjectId(), x, y, true);
}

void UtWidgetCustomRectangle::buildSingle(const TStateStyle& frame) {
  const uint16_t lineId = takeObjectId(m_pool, "rectangle line attributes");
  const uint16_t shapeId = takeObjectId(m_pool, "rectangle");
  if (lineId == kNoId || shapeId == kNoId) return;
  const TStateStyleLine& top = frame.getLine(S::kTop, 0);
  makeObjectWithId<isoobjLineAttrib>(m_pool, lineId, static_cast<uint8_t>(top.width & 0xFF), uint16_t{0xFFFF},
                                     top.colour);
  const TIsoSize size = getSize();
  registerShape(kSingle, shapeId, isoobjRectangle::kType);
  m_pShape0 = makeObjectWithId<isoobjRectangle>(m_pool, shapeId, size.width, size.height, lineId, uint8_t{0},
                                                static_cast<uint16_t>(m_shapes[kSingle].fill.get()));
  addChildObjectAt(shapeId, 0, 0, false);
}

void UtWidgetCustomRectangle::buildFramed(TCornerMap corners, const TStateStyle& frame) {
  const uint16_t noLine = lineAttributes(0, 0);
  for (auto& entry : corners) buildCorner(entry.second, frame, noLine);
  buildSides(corners, frame);
  buildFills(corners, frame, noLine);
}

void UtWidgetCustomRectangle::buildCorner(TStateStyleEntry& entry, const TStateStyle& frame, uint16_t noLine) {
  const TIsoSize size = getSize();
  const int32_t W = size.width, H = size.height;
  const int32_t T = static_cast<int32_t>(frame.getTopWidth()), B = static_cast<int32_t>(frame.getBottomWidth());
  const int32_t L = static_cast<int32_t>(frame.getLeftWidth()), R = static_cast<int32_t>(frame.getRightWidth());
  const uint32_t bit = entry.mask;
  const size_t corner = cornerIndex(bit);
  const bool top = bit == S::kTopLeft || bit == S::kTopRight;
  const bool left = bit == S::kTopLeft || bit == S::kBottomLeft;

  TIsoSize s = entry.size;
  if (entry.kind == TStateStyleEntry::kRound) {
    s = TIsoSize(u16(2 * entry.size.width + 1), u16(2 * entry.size.height + 1));
  } else if (entry.kind == TStateStyleEntry::kSquare) {
    // A square corner is the square where its two sides meet.
    s = TIsoSize(u16(left ? L : R), u16(top ? T : B));
    entry.size = s;
  }
  if (entry.size.width == 0 || entry.size.height == 0) return;

  TIsoPos p;
  uint16_t a = 0;
  switch (bit) {
    case S::kTopLeft: p = TIsoPos(0, 0); a = 90; break;
    case S::kTopRight: p = TIsoPos(s16(W - s.width), 0); a = 0; break;
    case S::kBottomLeft: p = TIsoPos(0, s16(H - s.height)); a = 180; break;
    default: p = TIsoPos(s16(W - s.width), s16(H - s.height)); a = 270; break;
  }
  const std::vector<TStateStyleLine>& own = frame.getLines(bit);

  if (entry.kind == TStateStyleEntry::kRound) {
    int32_t m = std::min(top ? T : B, left ? L : R);
    if (m > 0) --m;
    const uint16_t fillId = takeObjectId(m_pool, "round corner fill");
    // A section (type 3), bounded by the two radii and the arc, fills the whole quarter; a
    // segment would leave the triangle inside its chord, which no other fill shape covers.
    if (fillId != kNoId) {
      registerShape(kRoundFill + corner, fillId, isoobjEllipse::kType);
      // Side widths above the radius leave the fill no room: none, rather than nearly 65536 dots.
      makeObjectWithId<isoobjEllipse>(m_pool, fillId, u16(std::max<int32_t>(0, s.width - 2 * m)),
                                      u16(std::max<int32_t>(0, s.height - 2 * m)), noLine, uint8_t{3},
                                      a, uint16_t(a + 90), static_cast<uint16_t>(m_shapes[kRoundFill + corner].fill.get()));
      addChildObjectAt(fillId, s16(p.x + m), s16(p.y + m), false);
    }
    if ((frame.kindIs(1) || frame.kindIs(2)) && (bit == S::kTopRight || bit == S::kBottomLeft)) {
      buildSplitCorner(entry, frame, s, p, a);
      return;
    }
    uint8_t running = 0;
    uint16_t before = kNoId;
    for (const TStateStyleLine& l : own) {
      running = static_cast<uint8_t>(running + l.width);
      const uint16_t la = lineAttributes(running, l.colour);
      isoobjEllipse* arc = makeObject<isoobjEllipse>(m_pool, "round corner arc", s.width, s.height, la, uint8_t{1}, a,
                                                     uint16_t(a + 90), uint16_t{0xFFFF});
      if (arc == nullptr) continue;
      addChild(arc->getObjectId(), p.x, p.y, before);
      before = arc->getObjectId();
    }
    return;
  }

  if (entry.kind == TStateStyleEntry::kChamfer) {
    const uint16_t fillId = takeObjectId(m_pool, "chamfer fill");
    if (fillId != kNoId) {
      registerShape(kChamferFill + corner, fillId, isoobjPolygon::kType);
      isoobjPolygon* polygon = makeObjectWithId<isoobjPolygon>(
          m_pool, fillId, s.width, s.height, noLine, uint8_t{0}, static_cast<uint16_t>(m_shapes[kChamferFill + corner].fill.get()));
      const int16_t w = s16(s.width), h = s16(s.height);
      TIsoPos points[3];
      switch (bit) {
        case S::kTopLeft: points[0] = TIsoPos(0, h); points[1] = TIsoPos(w, 0); points[2] = TIsoPos(w, h); break;
        case S::kTopRight: points[0] = TIsoPos(0, 0); points[1] = TIsoPos(w, h); points[2] = TIsoPos(0, h); break;
        case S::kBottomLeft: points[0] = TIsoPos(0, 0); points[1] = TIsoPos(w, h); points[2] = TIsoPos(w, 0); break;
        default: points[0] = TIsoPos(0, h); points[1] = TIsoPos(w, 0); points[2] = TIsoPos(0, 0); break;
      }
      for (const TIsoPos& point : points) polygon->AddPoint(point);
      polygon->AddPoint(points[0]);
      addChildObjectAt(fillId, p.x, p.y, false);
    }
    const uint8_t direction = (bit == S::kTopLeft || bit == S::kBottomRight) ? 1 : 0;
    TIsoPos q = p;
    int32_t zw = s.width, zh = s.height;
    for (const TStateStyleLine& l : own) {
      const uint16_t la = lineAttributes(static_cast<uint8_t>(l.width), l.colour);
      line(u16(zw), u16(zh), la, direction, q.x, q.y);
      const int16_t d = s16(l.width);
      if (bit == S::kTopLeft) q = TIsoPos(s16(q.x + d), s16(q.y + d));
      else if (bit == S::kTopRight) q.y = s16(q.y + d);
      else if (bit == S::kBottomLeft) q.x = s16(q.x + d);
      zw -= l.width;
      zh -= l.width;
    }
    return;
  }

  if (entry.kind == TStateStyleEntry::kSquare) {
    TIsoPos q = p;
    int32_t zw = s.width, zh = s.height;
    for (const TStateStyleLine& l : own) {
      const uint16_t la = lineAttributes(1, l.colour);
      for (uint16_t i = 0; i < l.width; ++i) {
        switch (bit) {
          case S::kTopLeft:
            line(u16(zw), 1, la, 0, q.x, q.y);
            line(1, u16(zh), la, 1, q.x, q.y);
            q = TIsoPos(s16(q.x + 1), s16(q.y + 1));
            break;
          case S::kTopRight:
            line(u16(zw), 1, la, 0, q.x, q.y);
            line(1, u16(zh), la, 1, s16(q.x + zw - 1), q.y);
            q.y = s16(q.y + 1);
            break;
          case S::kBottomLeft:
            line(u16(zw), 1, la, 0, q.x, s16(q.y + zh - 1));
            line(1, u16(zh), la, 1, q.x, q.y);
            q.x = s16(q.x + 1);
            break;
          default:
            line(u16(zw), 1, la, 0, q.x, s16(q.y + zh - 1));
            line(1, u16(zh), la, 1, s16(q.x + zw - 1), q.y);
            break;
        }
        --zw;
        --zh;
      }
    }
  }
  // Any other corner kind draws nothing.
}

void UtWidgetCustomRectangle::buildSplitCorner(const TStateStyleEntry& entry, const TStateStyle& frame,
                                               const TIsoSize& s, const TIsoPos& p, uint16_t a) {
  const TIsoSize size = getSize();
  const int32_t W = size.width, H = size.height;
  const int32_t T = static_cast<int32_t>(frame.getTopWidth()), B = static_cast<int32_t>(frame.getBottomWidth());
  const int32_t L = static_cast<int32_t>(frame.getLeftWidth()), R = static_cast<int32_t>(frame.getRightWidth());
  const bool topRight = entry.mask == S::kTopRight;
  const bool kind1 = frame.kindIs(1);
  // The arc takes the lines of one side (A), a fan of short lines those of the other (B).
  uint32_t sideA, sideB;
  int32_t offset, limit;
  bool vertical;
  if (kind1 && topRight) sideA = S::kRight, sideB = S::kTop, offset = R, limit = T, vertical = false;
  else if (kind1) sideA = S::kBottom, sideB = S::kLeft, offset = B, limit = L, vertical = true;
  else if (topRight) sideA = S::kTop, sideB = S::kRight, offset = T, limit = R, vertical = true;
  else sideA = S::kLeft, sideB = S::kBottom, offset = L, limit = B, vertical = false;

  int32_t ew = s.width, eh = s.height;
  TIsoPos ep = p;
  int32_t d = limit - 1;
  bool narrow = false;
  if (d <= 2) {
    narrow = true;
    if (vertical) {
      ep.x = s16(ep.x + d);
      ew -= 2 * d;
    } else {
      ep.y = s16(ep.y + d);
      eh -= 2 * d;
    }
  } else {
    d = 3;
  }

  int32_t c = 0;
  uint16_t before = kNoId;
  for (const TStateStyleLine& l : frame.getLines(sideA)) {
    const uint16_t la = lineAttributes(1, l.colour);
    for (uint16_t i = 0; i < l.width; ++i) {
      isoobjEllipse* arc = makeObject<isoobjEllipse>(m_pool, "split corner arc", u16(ew), u16(eh), la, uint8_t{1}, a,
                                                     uint16_t(a + 90), uint16_t{0xFFFF});
      if (arc != nullptr) {
        addChild(arc->getObjectId(), ep.x, ep.y, before);
        before = arc->getObjectId();
      }
      ++c;
      if (!narrow && c > d) {
        ep = TIsoPos(s16(ep.x + 1), s16(ep.y + 1));
        ew -= 2;
        eh -= 2;
      } else if (vertical) {
        ep.y = s16(ep.y + 1);
        eh -= 2;
      } else {
        ep.x = s16(ep.x + 1);
        ew -= 2;
      }
    }
  }

  const int32_t rw = entry.size.width, rh = entry.size.height;
  d = narrow ? d + 1 : 0;
  const TIsoPos p2 = topRight ? TIsoPos(s16(W - rw), 0) : TIsoPos(0, s16(H - rh));
  ep = p2;
  int32_t n = static_cast<int16_t>(vertical ? rh : rw);
  n = narrow ? n / 4 : n - offset;
  c = 0;
  for (const TStateStyleLine& l : frame.getLines(sideB)) {
    const uint16_t la = lineAttributes(1, l.colour);
    for (uint16_t i = 0; i < l.width; ++i) {
      int32_t k;
      if (narrow) k = d > 1 ? (n * c) / (d - 1) : n;
      else k = std::max<int32_t>(0, n + (limit - 3 > c ? 0 : c - limit + 2));
      ++c;
      if (!kind1) {
        ep = vertical ? TIsoPos(s16(p2.x + rw - c), s16(p2.y + rh - k)) : TIsoPos(s16(p2.x + rw - k), s16(p2.y + rh - c));
      }
      if (vertical) line(1, u16(k), la, 1, ep.x, ep.y);
      else line(u16(k), 1, la, 0, ep.x, ep.y);
      if (kind1) {
        if (vertical) ep.x = s16(ep.x + 1);
        else ep.y = s16(ep.y + 1);
      }
    }
  }
}

void UtWidgetCustomRectangle::buildSides(const TCornerMap& corners, const TStateStyle& frame) {
  const TIsoSize size = getSize();
  const int32_t W = size.width, H = size.height;
  auto cornerOf = [&corners](uint32_t bit) {
    const auto it = corners.find(bit);
    return it != corners.end() ? it->second : TStateStyleEntry(bit, TStateStyleEntry::kSquare, TIsoSize(0, 0));
  };
  const TStateStyleEntry tl = cornerOf(S::kTopLeft), tr = cornerOf(S::kTopRight);
  const TStateStyleEntry bl = cornerOf(S::kBottomLeft), br = cornerOf(S::kBottomRight);
  if (frame.getLeftWidth() != 0) {
    TIsoPos p(0, s16(h16(tl)));
    const int32_t length = H - h16(tl) - h16(bl);
    for (const TStateStyleLine& l : frame.getLines(S::kLeft)) {
      const uint16_t la = lineAttributes(static_cast<uint8_t>(l.width), l.colour);
      line(l.width, u16(length), la, 1, p.x, p.y);
      p.x = s16(p.x + l.width);
    }
  }
  if (frame.getRightWidth() != 0) {
    TIsoPos p(s16(W), s16(h16(tr)));
    const int32_t length = H - h16(tr) - h16(br);
    for (const TStateStyleLine& l : frame.getLines(S::kRight)) {
      const uint16_t la = lineAttributes(static_cast<uint8_t>(l.width), l.colour);
      p.x = s16(p.x - l.width);
      line(l.width, u16(length), la, 1, p.x, p.y);
    }
  }
  if (frame.getTopWidth() != 0) {
    TIsoPos p(s16(w16(tl)), 0);
    const int32_t length = W - w16(tl) - w16(tr);
    for (const TStateStyleLine& l : frame.getLines(S::kTop)) {
      const uint16_t la = lineAttributes(static_cast<uint8_t>(l.width), l.colour);
      line(u16(length), l.width, la, 0, p.x, p.y);
      p.y = s16(p.y + l.width);
    }
  }
  if (frame.getBottomWidth() != 0) {
    TIsoPos p(s16(w16(bl)), s16(H));
    const int32_t length = W - w16(bl) - w16(br);
    for (const TStateStyleLine& l : frame.getLines(S::kBottom)) {
      const uint16_t la = lineAttributes(static_cast<uint8_t>(l.width), l.colour);
      p.y = s16(p.y - l.width);
      line(u16(length), l.width, la, 0, p.x, p.y);
    }
  }
}

void UtWidgetCustomRectangle::buildFills(const TCornerMap& corners, const TStateStyle& frame, uint16_t noLine) {
  const TIsoSize size = getSize();
  const int32_t W = size.width, H = size.height;
  const int32_t T = static_cast<int32_t>(frame.getTopWidth()), B = static_cast<int32_t>(frame.getBottomWidth());
  const int32_t L = static_cast<int32_t>(frame.getLeftWidth()), R = static_cast<int32_t>(frame.getRightWidth());
  auto cornerOf = [&corners](uint32_t bit) {
    const auto it = corners.find(bit);
    return it != corners.end() ? it->second : TStateStyleEntry(bit, TStateStyleEntry::kSquare, TIsoSize(0, 0));
  };
  const TStateStyleEntry tl = cornerOf(S::kTopLeft), tr = cornerOf(S::kTopRight);
  const TStateStyleEntry bl = cornerOf(S::kBottomLeft), br = cornerOf(S::kBottomRight);
  const int32_t leftW = std::max(w16(tl), w16(bl)), rightW = std::max(w16(tr), w16(br));
  const int32_t topH = std::max(h16(tl), h16(tr)), bottomH = std::max(h16(bl), h16(br));
  auto fill = [&](size_t shape, int32_t w, int32_t h, int32_t x, int32_t y) {
    if (w <= 0 || h <= 0) return;
    const uint16_t id = takeObjectId(m_pool, "rectangle fill shape");
    if (id == kNoId) return;
    registerShape(shape, id, isoobjRectangle::kType);
    makeObjectWithId<isoobjRectangle>(m_pool, id, u16(w), u16(h), noLine, uint8_t{0},
                                      static_cast<uint16_t>(m_shapes[shape].fill.get()));
    addChildObjectAt(id, s16(x), s16(y), false);
  };
  // The strips fill what a corner wider than its side leaves between the corner shapes.
  const int32_t leftStrip = leftW - L;
  fill(kLeftStrip, leftStrip, std::max(0, H - h16(tl) - h16(bl)), L, h16(tl));
  const int32_t rightStrip = rightW - R;
  fill(kRightStrip, rightStrip, std::max(0, H - h16(tr) - h16(br)), W - rightStrip - R, h16(tr));
  const int32_t topStrip = topH - T;
  fill(kTopStrip, std::max(0, W - w16(tl) - w16(tr)), topStrip, w16(tl), T);
  const int32_t bottomStrip = bottomH - B;
  fill(kBottomStrip, std::max(0, W - w16(bl) - w16(br)), bottomStrip, w16(bl), H - bottomStrip - B);
  fill(kCentre, W - leftW - rightW, H - topH - bottomH, leftW, topH);
}

void UtWidgetCustomRectangle::setShapeFills(uint16_t fillId) {
  for (TShape& shape : m_shapes) {
    if (shape.id == kNoId) continue;
    shape.fill = fillId;
    if (isoobjRectangle* r = poolObject<isoobjRectangle>(shape.id)) r->SetFillAttributes(fillId);
    else if (isoobjEllipse* e = poolObject<isoobjEllipse>(shape.id)) e->SetFillAttributes(fillId);
    else if (isoobjPolygon* g = poolObject<isoobjPolygon>(shape.id)) g->SetFillAttributes(fillId);
  }
}

void UtWidgetCustomRectangle::setHighlightColour(ISO_COLOUR colour) {
  m_currentColour = colour;
  m_fillColour = colour;
  if (m_pFill != nullptr) m_pFill->setFillColour(colour);
}

void UtWidgetCustomRectangle::clearHighlight() {
  m_currentColour = m_normalColour;
  m_fillColour = m_normalColour;
  if (m_pFill != nullptr) m_pFill->setFillColour(m_normalColour);
  // The flat flag goes back to "filled": the shapes get their fill back with it, or a later
  // setFlat (false) would find nothing to restore and the rectangle would stay hollow.
  if (m_flat != 0) setShapeFills(m_fillId);
  m_flat = 0;
}

void UtWidgetCustomRectangle::setFlat(bool on) {
  if (on && m_flat == 0) {
    m_flat = 1;
    setShapeFills(kNoId);
  } else if (!on && m_flat != 0) {
    m_flat = 0;
    setShapeFills(m_fillId);
  }
}

void UtWidgetCustomRectangle::discardChanges() {
  UtWidgetBase::discardChanges();
  m_fillColour.commit();
  for (TShape& shape : m_shapes)
    if (shape.id != kNoId) shape.fill.commit();
}

bool UtWidgetCustomRectangle::sendChanges() {
  bool result = UtWidgetBase::sendChanges();
  if (!m_fillColour.sendIfChanged()) result = false;
  for (TShape& shape : m_shapes)
    if (shape.id != kNoId && !shape.fill.sendIfChanged()) result = false;
  return result;
}

UtWidgetBackgroundLowered::UtWidgetBackgroundLowered(ObjectPool& pool, const std::string& maskName,
                                                     const std::string& name, uint16_t width, uint16_t height)
    : UtWidgetCustomRectangle(pool, maskName, name, width, height, UtObjStyleGuide::get(pool).getBackgroundColour(),
                              UtObjStyleGuide::get(pool).getLoweredCorners(),
                              UtObjStyleGuide::get(pool).getLoweredBorder(), 0) {}

UtWidgetBackgroundRaised::UtWidgetBackgroundRaised(ObjectPool& pool, const std::string& maskName,
                                                   const std::string& name, uint16_t width, uint16_t height)
    : UtWidgetCustomRectangle(pool, maskName, name, width, height, UtObjStyleGuide::get(pool).getRaisedColour(),
                              UtObjStyleGuide::get(pool).getRaisedCorners(), UtObjStyleGuide::get(pool).getRaisedBorder(),
                              0) {}

}  // namespace UtObjPool
