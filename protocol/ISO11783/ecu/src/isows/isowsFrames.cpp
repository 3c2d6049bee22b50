// Chart and panel frames: the plain and three-dimensional edge lines, grid grooves at the tick positions and the shared corner pictures.
#include "protocol/ISO11783/ecu/src/isows/isowsFrames.h"

#include <vector>

#include "protocol/ISO11783/ecu/src/isows/isowsBitmaps.h"
#include "protocol/ISO11783/ecu/src/isows/isowsObjFunctions.h"
#include "protocol/ISO11783/ecu/src/isows/isowsPlacement.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjPictureGraphic.h"

namespace {

constexpr uint16_t kMaxTick = 1000;
constexpr uint32_t kChartPictures = 5;   // four corners and the tick head
constexpr uint32_t kPanelPictures = 16;  // four corners of each of the four panels

struct TFrameIds {
  uint16_t chart[kChartPictures];
  uint16_t panel[kPanelPictures];
  TFrameIds() {
    for (uint16_t& id : chart) id = kIsoNoObject;
    for (uint16_t& id : panel) id = kIsoNoObject;
  }
};

TFrameIds& frameIds() {
  static TFrameIds ids;
  return ids;
}

std::vector<int16_t> positions(const uint16_t* ticks, uint16_t size) {
  std::vector<int16_t> out;
  for (const uint16_t* v = ticks; v != nullptr && *v != 0; ++v)
    if (*v <= kMaxTick) out.push_back(isowsTickPosition(*v, size));
  return out;
}

// A length that the container leaves after the frame's ends; never below 0.
uint16_t span(int32_t length) { return static_cast<uint16_t>(length > 0 ? (length > 0xFFFF ? 0xFFFF : length) : 0); }

bool makePicture(ObjectPool* pool, uint16_t& id, const TIsoBitmapRecord* record, ISO_COLOUR transparency) {
  if (id != kIsoNoObject) return true;
  if (record == nullptr || !isowsplace::takeId(pool, id)) {
    id = kIsoNoObject;
    return false;
  }
  const uint8_t options = static_cast<uint8_t>(1 | (record->runLength ? isoobjPictureGraphic::kRunLength : 0));
  auto* picture = new isoobjPictureGraphic(pool, id, record->width, record->height, record->size, record->data,
                                           record->format, options, transparency, 0);
  if (isoobjAddObject(false, pool, picture)) return true;
  id = kIsoNoObject;  // no later frame may point at a picture that is not there
  return false;
}

// One frame's drawing in its container; ok is the result of the last add operation.
class TFrame {
public:
  TFrame(ObjectPool* p, uint16_t id) : pool(p), container(id) {
    const isobaseObj* c = isoobjGetObject(p, id, kIsoAnyType);
    found = c != nullptr;
    if (found) {
      W = c->GetWidth();
      H = c->GetHeight();
      const TIsoVtInfo& vt = p->getVtInfo();
      plain = vt.dataMaskHeight < 480 || vt.graphicType < 2;
    }
  }

  void line(int32_t x, int32_t y, int32_t w, int32_t h, ISO_COLOUR colour, uint8_t lineWidth = 1) {
    ok = IsoWsObjFunctions::addLine(pool, static_cast<int16_t>(x), static_cast<int16_t>(y), span(w), span(h), container,
                                    false, kIsoNoObject, kIsoNoObject, lineWidth, colour);
  }
  void rectangle(bool front, uint8_t suppression, uint16_t fill) {
    ok = IsoWsObjFunctions::addRectangle(pool, 0, 0, W, H, container, front, kIsoNoObject, kIsoNoObject, 1,
                                         suppression, fill);
  }
  // A shared picture as a child; nothing when the picture could not be made.
  void shared(uint16_t pictureId, int32_t x, int32_t y) {
    if (pictureId == kIsoNoObject) {
      ok = false;
      return;
    }
    ok = isoobjAddChild(pool, container, pictureId, static_cast<int16_t>(x), static_cast<int16_t>(y), kIsoNoObject);
  }
  void ownPicture(uint32_t record, int32_t x, int32_t y, ISO_COLOUR transparency) {
    ok = IsoWsObjFunctions::addPicture(pool, isowsGetFrameBitmap(record), static_cast<int16_t>(x),
                                       static_cast<int16_t>(y), container, false, kIsoNoObject, transparency);
  }
  void plainGrid(const uint16_t* xTicks, const uint16_t* yTicks) {
    for (int16_t x : positions(xTicks, W)) line(x, 1, 1, H, 0);
    for (int16_t y : positions(yTicks, H)) line(1, y, W, 1, 0);
  }

  ObjectPool* pool;
  uint16_t container;
  bool found = false;
  bool plain = true;
  int32_t W = 0, H = 0;
  bool ok = false;
};

struct TPanelStyle {
  uint32_t corners[4];  // symbol records: bottom left, bottom right, top left, top right
  ISO_COLOUR transparency;
  int32_t tickTop;
  uint32_t index;  // the panel's group of shared pictures
};

// The edge lines of the three panel kinds, each W - 24 or H - 24 long from 12.
void panelEdges(TFrame& f, char kind) {
  const int32_t across = f.W - 24, down = f.H - 24;
  auto top = [&](int32_t y, int32_t thick, ISO_COLOUR c) { f.line(12, y, across, thick, c, static_cast<uint8_t>(thick)); };
  auto side = [&](int32_t x, int32_t thick, ISO_COLOUR c) { f.line(x, 12, thick, down, c, static_cast<uint8_t>(thick)); };
  if (kind == 'B') {
    top(0, 2, 1);
    top(f.H - 4, 2, 0);
    top(f.H - 2, 2, 8);
    side(0, 2, 1);
    side(f.W - 4, 2, 0);
    side(f.W - 2, 2, 8);
    return;
  }
  top(0, 2, 8);
  top(2, 1, 0);
  if (kind == 'D') top(f.H - 3, 1, 8);
  top(f.H - 2, 1, 146);
  top(f.H - 1, 1, 1);
  side(0, 2, 8);
  side(2, 1, 0);
  if (kind == 'D') side(f.W - 3, 1, 8);
  side(f.W - 2, 1, 146);
  side(f.W - 1, 1, 1);
}

bool panel(ObjectPool* pool, uint16_t containerId, const uint16_t* xTicks, const uint16_t* yTicks, uint16_t fill,
           char kind, const TPanelStyle& style) {
  TFrame f(pool, containerId);
  if (!f.found) return false;
  if (f.plain) {
    f.rectangle(true, 0, fill);
    f.plainGrid(xTicks, yTicks);
    return f.ok;
  }
  f.rectangle(true, 15, fill);
  panelEdges(f, kind);
  uint16_t* ids = frameIds().panel + 4 * style.index;
  for (uint32_t i = 0; i < 4; ++i) isowsMakePanelPicture(pool, ids[i], style.corners[i], style.transparency);
  f.shared(ids[0], 0, f.H - 12);
  f.shared(ids[1], f.W - 12, f.H - 12);
  f.shared(ids[2], 0, 0);
  f.shared(ids[3], f.W - 12, 0);
  const std::vector<int16_t> xs = positions(xTicks, static_cast<uint16_t>(f.W));
  const std::vector<int16_t> ys = positions(yTicks, static_cast<uint16_t>(f.H));
  const int32_t t = style.tickTop;
  for (int16_t x : xs) f.line(x + 2, t, 1, f.H - t - 2, 1);
  for (int16_t y : ys) f.line(2, y + 2, f.W - 4, 1, 1);
  for (int16_t x : xs) {
    f.line(x, t, 1, f.H - t - 2, 59);
    f.line(x + 1, t, 1, f.H - t - 2, 102);
  }
  for (int16_t y : ys) {
    f.line(2, y, f.W - 4, 1, 59);
    f.line(2, y + 1, f.W - 4, 1, 102);
  }
  return f.ok;
}

}  // namespace

int16_t isowsTickPosition(uint16_t value, uint16_t size) {
  const uint32_t v = value <= kMaxTick ? value : kMaxTick;
  return static_cast<int16_t>(size - ((kMaxTick - v) * size) / kMaxTick);
}

bool isowsMakeChartPicture(ObjectPool* pool, uint16_t& pictureId, uint32_t record, ISO_COLOUR transparency) {
  return makePicture(pool, pictureId, isowsGetFrameBitmap(record), transparency);
}

bool isowsMakePanelPicture(ObjectPool* pool, uint16_t& pictureId, uint32_t record, ISO_COLOUR transparency) {
  return makePicture(pool, pictureId, isowsGetSymbolBitmap(record), transparency);
}

void isowsResetChartFrameIds() {
  for (uint16_t& id : frameIds().chart) id = kIsoNoObject;
}

void isowsResetPanelFrameIds() {
  for (uint16_t& id : frameIds().panel) id = kIsoNoObject;
}

bool isowsBuildChartFrame(ObjectPool* pool, uint16_t containerId, const uint16_t* xTicks, const uint16_t* yTicks) {
  TFrame f(pool, containerId);
  if (!f.found) return false;
  if (f.plain) {
    f.rectangle(false, 0, kIsoNoObject);
    f.plainGrid(xTicks, yTicks);
    return f.ok;
  }
  const int32_t W = f.W, H = f.H;
  // Top, bottom, left and right edges.
  f.line(10, 0, W - 21, 1, 1);
  f.line(10, 1, W - 21, 2, 189, 2);
  f.line(10, 3, W - 21, 1, 102);
  f.line(10, 4, W - 21, 1, 103);
  f.line(10, 5, W - 21, 1, 8);
  f.line(10, 6, W - 21, 1, 146);
  f.line(10, H - 8, W - 21, 1, 1);
  f.line(10, H - 7, W - 21, 3, 189, 3);
  f.line(10, H - 4, W - 21, 1, 102);
  f.line(10, H - 3, W - 21, 1, 103);
  f.line(10, H - 2, W - 21, 1, 8);
  f.line(10, H - 1, W - 21, 1, 146);
  f.line(0, 10, 1, H - 21, 1);
  f.line(1, 10, 2, H - 21, 189, 2);
  f.line(3, 10, 1, H - 21, 146);
  f.line(4, 10, 1, H - 21, 102);
  f.line(5, 10, 1, H - 21, 8);
  f.line(6, 10, 2, H - 21, 146, 2);
  f.line(W - 9, 10, 1, H - 21, 1);
  f.line(W - 8, 10, 3, H - 21, 189, 3);
  f.line(W - 5, 10, 1, H - 21, 103);
  f.line(W - 4, 10, 1, H - 21, 102);
  f.line(W - 3, 10, 1, H - 21, 103);
  f.line(W - 2, 10, 1, H - 21, 8);
  f.line(W - 1, 10, 1, H - 21, 146);
  // Corners.
  uint16_t* ids = frameIds().chart;
  for (uint32_t i = 0; i < 4; ++i) isowsMakeChartPicture(pool, ids[i], i, 189);
  f.shared(ids[0], 0, H - 11);
  f.shared(ids[1], W - 11, H - 11);
  f.shared(ids[2], 0, 0);
  f.shared(ids[3], W - 11, 0);
  // Grooves: highlights first, then the dark, mid and light lines with the tick head on top.
  const std::vector<int16_t> xs = positions(xTicks, static_cast<uint16_t>(W));
  const std::vector<int16_t> ys = positions(yTicks, static_cast<uint16_t>(H));
  for (int16_t x : xs) {
    f.line(x + 3, 8, 1, H - 12, 1);
    isowsMakeChartPicture(pool, ids[4], 4, 189);
    f.shared(ids[4], x, 0);
  }
  for (int16_t y : ys) f.line(2, y + 3, W - 5, 1, 1);
  for (int16_t x : xs) {
    f.line(x, 8, 1, H - 13, 146);
    f.line(x + 1, 8, 1, H - 12, 59);
    f.line(x + 2, 8, 1, H - 12, 102);
    f.shared(ids[4], x, 0);
  }
  for (int16_t y : ys) {
    f.line(2, y, W - 5, 1, 146);
    f.line(2, y + 1, W - 5, 1, 59);
    f.line(2, y + 2, W - 5, 1, 102);
  }
  return f.ok;
}

bool isowsBuildChartFrameAlt(ObjectPool* pool, uint16_t containerId, const uint16_t* xTicks, const uint16_t* yTicks) {
  TFrame f(pool, containerId);
  if (!f.found) return false;
  if (f.plain) {
    f.rectangle(false, 0, kIsoNoObject);
    f.plainGrid(xTicks, yTicks);
    return f.ok;
  }
  const int32_t W = f.W, H = f.H;
  f.line(11, 0, W - 18, 1, 1);
  f.line(11, 1, W - 18, 3, 189, 3);
  f.line(11, 4, W - 18, 1, 102);
  f.line(11, 5, W - 18, 1, 8);
  f.line(11, 6, W - 17, 2, 146, 2);
  f.line(10, H - 5, W - 17, 1, 146);
  f.line(10, H - 4, W - 17, 1, 1);
  f.line(10, H - 3, W - 17, 2, 189, 2);
  f.line(10, H - 1, W - 17, 1, 8);
  f.line(0, 12, 1, H - 18, 102);
  f.line(1, 12, 1, H - 18, 1);
  f.line(2, 12, 2, H - 18, 189, 2);
  f.line(4, 12, 1, H - 18, 146);
  f.line(5, 12, 1, H - 18, 102);
  f.line(6, 12, 1, H - 18, 8);
  f.line(7, 12, 2, H - 18, 146, 2);
  f.line(W - 6, 5, 1, H - 11, 146);
  f.line(W - 5, 5, 1, H - 11, 1);
  f.line(W - 4, 5, 3, H - 11, 189, 3);
  f.line(W - 1, 5, 1, H - 11, 102);
  f.ownPicture(5, 0, H - 6, 189);
  f.ownPicture(6, W - 7, H - 6, 189);
  f.ownPicture(7, 0, 0, 189);
  f.ownPicture(8, W - 7, 0, 189);
  const std::vector<int16_t> xs = positions(xTicks, static_cast<uint16_t>(W));
  const std::vector<int16_t> ys = positions(yTicks, static_cast<uint16_t>(H));
  for (int16_t y : ys) f.line(2, y + 3, W - 5, 1, 1);
  for (int16_t x : xs) {
    f.line(x, 8, 1, H - 13, 146);
    f.line(x + 1, 8, 1, H - 12, 59);
    f.line(x + 2, 8, 1, H - 12, 102);
    f.line(x + 3, 8, 1, H - 12, 1);
    f.ownPicture(10, x, 0, 12);
    f.ownPicture(9, x, H - 5, 12);
  }
  for (int16_t y : ys) {
    f.line(2, y, W - 5, 1, 146);
    f.line(2, y + 1, W - 5, 1, 59);
    f.line(2, y + 2, W - 5, 1, 102);
  }
  return f.ok;
}

bool isowsBuildPanelFrameA(ObjectPool* pool, uint16_t containerId, const uint16_t* xTicks, const uint16_t* yTicks,
                           uint16_t fillAttributes) {
  return panel(pool, containerId, xTicks, yTicks, fillAttributes, 'A', TPanelStyle{{2, 6, 12, 16}, 7, 3, 0});
}

bool isowsBuildPanelFrameB(ObjectPool* pool, uint16_t containerId, const uint16_t* xTicks, const uint16_t* yTicks,
                           uint16_t fillAttributes) {
  return panel(pool, containerId, xTicks, yTicks, fillAttributes, 'B', TPanelStyle{{0, 4, 10, 14}, 147, 2, 1});
}

bool isowsBuildPanelFrameC(ObjectPool* pool, uint16_t containerId, const uint16_t* xTicks, const uint16_t* yTicks,
                           uint16_t fillAttributes) {
  return panel(pool, containerId, xTicks, yTicks, fillAttributes, 'C', TPanelStyle{{1, 5, 11, 15}, 160, 3, 2});
}

bool isowsBuildPanelFrameD(ObjectPool* pool, uint16_t containerId, const uint16_t* xTicks, const uint16_t* yTicks,
                           uint16_t fillAttributes) {
  return panel(pool, containerId, xTicks, yTicks, fillAttributes, 'D', TPanelStyle{{3, 7, 13, 17}, 189, 3, 3});
}
