// The terminal's pool as it goes to one VT (made for the VT's shape, finalised for its colours,
// keys and mask), loaded by the test VT's own check, and its screens drawn as that VT draws them.
#pragma once

#include <doctest/doctest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "apps/corrimal/pool/tools/galleryPool.h"
#include "sim/vt/pool/vtPoolCheck.h"
#include "sim/vt/render/vtRender.h"

namespace corrimaltest {

struct TLook {
  const char* name;
  uint8_t graphic;
  uint16_t mask;
  uint8_t keyWidth;
  uint8_t keyHeight;
  uint8_t keys;
  bool touch;
};

inline SimVt::TObjectPool galleryPool(const TLook& look) {
  PoolGallery::TGalleryVt vt;
  vt.shape = {look.mask, look.keyWidth, look.keyHeight, look.keys, 4, look.graphic};
  vt.touch = look.touch;
  std::vector<uint8_t> packed;
  std::string error;
  REQUIRE_MESSAGE(PoolGallery::makeGalleryPool(vt, packed, error), error);
  SimVt::TCheckOptions options;
  SimVt::TObjectPool pool;
  const SimVt::TPoolVerdict verdict = SimVt::loadPool(packed.data() + 1, packed.size() - 1, options, pool);
  REQUIRE_MESSAGE(verdict.ok(), SimVt::verdictText(verdict));
  return pool;
}

// The mask as the VT shows it, with the soft keys beside it.
inline SimVt::TImage drawMask(const SimVt::TObjectPool& pool, const TLook& look, uint16_t mask) {
  SimVt::TScreen screen;
  screen.maskWidth = screen.maskHeight = look.mask;
  screen.softKeyWidth = look.keyWidth;
  screen.softKeyHeight = look.keyHeight;
  screen.physicalSoftKeys = look.keys;
  screen.graphicType = look.graphic;
  SimVt::TShownState shown;
  shown.mask = mask;
  SimVt::TImage image;
  std::string error;
  REQUIRE_MESSAGE(SimVt::renderScreen(pool, screen, shown, image, error), error);
  return image;
}

// Where a parent (mask or container) places one of its children; false when it holds none such.
inline bool childPosition(const SimVt::TObjectPool& pool, uint16_t parent, uint16_t child, int& x, int& y) {
  const SimVt::TPoolObject* p = pool.find(parent);
  if (p == nullptr || !p->has("children")) return false;
  for (uint32_t i = 0; i < p->listCount("children"); ++i) {
    const uint8_t* c = p->element("children", i);
    if ((c[0] | c[1] << 8) != child) continue;
    x = static_cast<int16_t>(c[2] | c[3] << 8);
    y = static_cast<int16_t>(c[4] | c[5] << 8);
    return true;
  }
  return false;
}

// The area a child takes in its parent: its place and its size (a picture's shown height follows
// its shown width).
struct TBox {
  int x = 0, y = 0, w = 0, h = 0;
  bool overlaps(const TBox& o) const { return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h; }
  bool inside(int width, int height) const { return x >= 0 && y >= 0 && x + w <= width && y + h <= height; }
};
inline TBox boxOf(const SimVt::TObjectPool& pool, uint16_t parent, uint16_t child) {
  TBox b;
  REQUIRE_MESSAGE(childPosition(pool, parent, child, b.x, b.y), child, " in ", parent);
  const SimVt::TPoolObject* o = pool.find(child);
  REQUIRE(o != nullptr);
  b.w = static_cast<int>(o->get("width"));
  if (o->has("actual width")) {
    const uint32_t actual = o->get("actual width");
    b.h = actual == 0 ? 0 : static_cast<int>(o->get("actual height") * o->get("width") / actual);
  } else {
    b.h = static_cast<int>(o->get("height"));
  }
  return b;
}

}  // namespace corrimaltest
