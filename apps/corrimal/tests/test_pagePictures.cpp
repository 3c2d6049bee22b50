// Pages as the test VT draws them on each look: the page indicators without a line between their
// fields, OEM Settings 3 without the gap of its hidden row, and the demo-mode warnings in the
// warning colour rather than the green of "all is well".
#include <doctest/doctest.h>

#include <algorithm>
#include <string>

#include "apps/corrimal/tests/corrimalGallery.h"

namespace {

using corrimaltest::TLook;

const TLook kPageLooks[] = {
    {"monochrome 200", 0, 200, 60, 32, 6, false},
    {"16 colours 200", 1, 200, 60, 32, 6, false},
    {"256 colours 200", 2, 200, 60, 32, 6, false},
    {"256 colours 480, 64 x 64 keys", 2, 480, 64, 64, 10, true},
    {"256 colours 480, 80 x 80 keys", 2, 480, 80, 80, 12, true},
};

struct TPageSpan {
  int x = 0, y = 0, w = 0, h = 0;
};

TPageSpan pageSpanOf(const SimVt::TObjectPool& pool, uint16_t parent, uint16_t child) {
  TPageSpan s;
  REQUIRE_MESSAGE(corrimaltest::childPosition(pool, parent, child, s.x, s.y), child, " in ", parent);
  const SimVt::TPoolObject* o = pool.find(child);
  REQUIRE(o != nullptr);
  s.w = static_cast<int>(o->get("width"));
  s.h = static_cast<int>(o->get("height"));
  return s;
}

uint16_t pageChildId(const SimVt::TPoolObject& parent, uint32_t index) {
  const uint8_t* c = parent.element("children", index);
  return static_cast<uint16_t>(c[0] | c[1] << 8);
}

}  // namespace

TEST_SUITE("app") {

TEST_CASE("every page indicator's slash meets the numbers beside it on every look") {
  for (const TLook& look : kPageLooks) {
    const std::string name = look.name;
    CAPTURE(name);
    const SimVt::TObjectPool pool = corrimaltest::galleryPool(look);
    int indicators = 0;
    for (const SimVt::TPoolObject& parent : pool.objects()) {
      if (!parent.has("children")) continue;
      for (uint32_t i = 0; i < parent.listCount("children"); ++i) {
        if (pageChildId(parent, i) != 11233) continue;
        CAPTURE(parent.id());
        ++indicators;
        const TPageSpan slash = pageSpanOf(pool, parent.id(), 11233);
        // The page count right of the slash: scaled, a box of the mask's colour between the two
        // fields drew a stray line ("1/|3").
        bool found = false;
        for (uint32_t j = 0; j < parent.listCount("children"); ++j) {
          const uint16_t id = pageChildId(parent, j);
          if (id == 11233 || pool.find(id) == nullptr || pool.find(id)->type() != 12) continue;
          const TPageSpan number = pageSpanOf(pool, parent.id(), id);
          if (number.x < slash.x || number.y != slash.y) continue;
          found = true;
          CHECK(slash.x + slash.w >= number.x);
        }
        CHECK(found);
      }
    }
    CHECK(indicators >= 3);
  }
}

TEST_CASE("OEM Settings 3 keeps its rows together: the hidden Nozzle Mode row stands below them all") {
  for (const TLook& look : kPageLooks) {
    const std::string name = look.name;
    CAPTURE(name);
    const SimVt::TObjectPool pool = corrimaltest::galleryPool(look);
    const SimVt::TPoolObject* mask = pool.find(1011);
    REQUIRE(mask != nullptr);
    REQUIRE(pool.find(3080)->get("hidden") == 1);
    const TPageSpan hidden = pageSpanOf(pool, 1011, 3080);
    int lowest = 0;
    for (uint32_t i = 0; i < mask->listCount("children"); ++i) {
      const uint16_t id = pageChildId(*mask, i);
      if (id == 3080) continue;
      const TPageSpan row = pageSpanOf(pool, 1011, id);
      lowest = std::max(lowest, row.y + row.h);
    }
    CHECK(hidden.y >= lowest - look.mask / 100);
  }
}

TEST_CASE("the demo-mode warning and the sign of held alarms are drawn in the warning colour") {
  for (const TLook& look : kPageLooks) {
    const std::string name = look.name;
    CAPTURE(name);
    const SimVt::TObjectPool pool = corrimaltest::galleryPool(look);
    for (uint16_t box : {14100, 14107}) {
      CAPTURE(box);
      const uint16_t fill = static_cast<uint16_t>(pool.find(box)->get("fill attributes"));
      const uint32_t colour = pool.find(fill)->get("fill colour");
      if (look.graphic == 0) {
        CHECK(colour == 1);  // white: the bold frame tells it on monochrome
        continue;
      }
      CHECK(colour != 2);  // green says all is well
      // The colour of the warning values; on 256 colours the face of the run screen's warning
      // panels (the same red).
      CHECK(colour == (look.graphic == 1 ? pool.find(23002)->get("font colour") : 160u));
    }
  }
}

}  // TEST_SUITE
