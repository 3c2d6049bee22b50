// The run screen's droplet box as the test VT draws it on each look: the class swatch lies inside
// its box, clear of the box's edge, and its mark (within range, too low, outside) lies centred
// inside the swatch and stands out from it in every class colour, a monochrome VT's black
// included.
#include <doctest/doctest.h>

#include <set>
#include <string>

#include "apps/corrimal/tests/corrimalGallery.h"

namespace {

using corrimaltest::TLook;

const TLook kLooks[] = {
    {"monochrome 200", 0, 200, 60, 32, 6, false},         {"16 colours 200", 1, 200, 60, 32, 6, false},
    {"256 colours 200", 2, 200, 60, 32, 6, false},        {"256 colours 400", 2, 400, 60, 32, 6, false},
    {"256 colours 480, 64 x 64 keys", 2, 480, 64, 64, 10, true}, {"256 colours 480, 80 x 80 keys", 2, 480, 80, 80, 12, true},
};

using corrimaltest::TBox;

}  // namespace

TEST_SUITE("app") {

TEST_CASE("the droplet swatch lies inside its box and its marks centred inside the swatch on every look") {
  for (const TLook& look : kLooks) {
    const std::string name = look.name;
    CAPTURE(name);
    const SimVt::TObjectPool pool = corrimaltest::galleryPool(look);
    // The normal box and the warning box, each with its own swatch place.
    for (const auto& [box, place] : {std::pair<uint16_t, uint16_t>{3056, 3070}, {3072, 3071}}) {
      CAPTURE(place);
      const TBox b = corrimaltest::boxOf(pool, 3054, box);
      const TBox p = corrimaltest::boxOf(pool, box, place);
      // Clear of the box's lower edge (its frame on 256 colours) by the margin its texts keep
      // from the left edge.
      CHECK(p.x >= 1);
      CHECK(p.y + p.h <= b.h - p.x);
      CHECK(p.x + p.w <= b.w - p.x);
      const TBox s = corrimaltest::boxOf(pool, place, 14044);
      CHECK(s.x >= 0);
      CHECK(s.y >= 0);
      CHECK(s.x + s.w <= p.w);
      CHECK(s.y + s.h <= p.h);
      for (uint16_t mark : {20067, 20068, 20069}) {
        CAPTURE(mark);
        TBox m = corrimaltest::boxOf(pool, place, 27163);
        const SimVt::TPoolObject* picture = pool.find(mark);
        REQUIRE(picture != nullptr);
        m.w = static_cast<int>(picture->get("width"));
        m.h = static_cast<int>(picture->get("actual height") * picture->get("width") / picture->get("actual width"));
        CHECK(m.x >= s.x + 1);
        CHECK(m.y >= s.y + 1);
        CHECK(m.x + m.w <= s.x + s.w - 1);
        CHECK(m.y + m.h <= s.y + s.h - 1);
        // Centred, to a pixel.
        CHECK(std::abs((m.x - s.x) - (s.x + s.w - m.x - m.w)) <= 1);
        CHECK(std::abs((m.y - s.y) - (s.y + s.h - m.y - m.h)) <= 1);
      }
    }
  }
}

TEST_CASE("the droplet swatch's mark stands out from every class colour on every look") {
  for (const TLook& look : kLooks) {
    const std::string name = look.name;
    CAPTURE(name);
    SimVt::TObjectPool pool = corrimaltest::galleryPool(look);
    TBox area;  // the swatch place on the mask
    {
      int x = 0, y = 0;
      REQUIRE(corrimaltest::childPosition(pool, 1015, 3054, x, y));
      area.x += x;
      area.y += y;
      REQUIRE(corrimaltest::childPosition(pool, 3054, 3056, x, y));
      area.x += x;
      area.y += y;
      REQUIRE(corrimaltest::childPosition(pool, 3056, 3070, x, y));
      area.x += x;
      area.y += y;
    }
    const TBox swatch = corrimaltest::boxOf(pool, 3070, 14044);
    // Classes 1 to 8 and no class (no fill: the box shows through).
    for (uint16_t fill : {25050, 25051, 25052, 25053, 25054, 25055, 25056, 25057, 65535}) {
      for (uint16_t mark : {20067, 20068, 20069}) {
        CAPTURE(fill);
        CAPTURE(mark);
        REQUIRE(pool.find(14044)->set("fill attributes", fill));
        REQUIRE(pool.find(27163)->set("value", mark));
        const SimVt::TImage image = corrimaltest::drawMask(pool, look, 1015);
        const int left = image.layout.maskX + area.x + swatch.x;
        const int top = image.layout.maskY + area.y + swatch.y;
        // What the swatch shows where no mark is (its corner inside the outline), and what the
        // middle of the mark shows: the mark's own colours, not only the swatch's.
        const uint32_t ground = image.at(left + 1, top + swatch.h - 2);
        TBox m = corrimaltest::boxOf(pool, 3070, 27163);
        const SimVt::TPoolObject* picture = pool.find(mark);
        m.w = static_cast<int>(picture->get("width"));
        m.h = static_cast<int>(picture->get("actual height") * picture->get("width") / picture->get("actual width"));
        std::set<uint32_t> colours;
        bool other = false;
        for (int y = m.y + m.h / 4; y < m.y + m.h * 3 / 4; ++y)
          for (int x = m.x + m.w / 4; x < m.x + m.w * 3 / 4; ++x) {
            const uint32_t c = image.at(image.layout.maskX + area.x + x, image.layout.maskY + area.y + y);
            colours.insert(c);
            other = other || c != ground;
          }
        CHECK(colours.size() >= 2);
        CHECK(other);
      }
    }
  }
}

}  // TEST_SUITE
