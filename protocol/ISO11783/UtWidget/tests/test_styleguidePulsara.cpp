// The nozzle-control style guide: the menus' colours per graphic type, corners from the mask width, its own fill object, and a setup that runs once.
#include <doctest/doctest.h>

#include <algorithm>
#include <cmath>

#include "protocol/ISO11783/UtWidget/src/styleguidePulsara/UtObjStyleGuidePulsara.h"
#include "protocol/ISO11783/UtWidget/tests/widgetUnit.h"
#include "protocol/ISO11783/objpool/src/helpers/isoColourPalette.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjFillAttrib.h"

using namespace UtObjPool;
using widgetunit::TUnitVt;

namespace {

// The contrast ratio of two palette colours by their relative luminance (1 for the same colour,
// 21 for black and white).
double contrast(ISO_COLOUR a, ISO_COLOUR b) {
  const auto luminance = [](ISO_COLOUR c) {
    const auto linear = [](uint8_t v) {
      const double x = v / 255.0;
      return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(isoColourRed(c)) + 0.7152 * linear(isoColourGreen(c)) + 0.0722 * linear(isoColourBlue(c));
  };
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace

TEST_SUITE("widgets") {
  TEST_CASE("the nozzle-control menus take their colours by graphic type") {
    const struct {
      uint8_t graphic;
      ISO_COLOUR background, alt, line, line2, line3, headline, pageNumber, font0, font1;
    } cases[] = {
        {0, 0, 1, 1, 0, 0, 0, 1, 1, 0},
        {1, 8, 7, 7, 8, 0, 0, 7, 7, 8},
        {2, 59, 7, 102, 102, 0, 0, 7, 7, 59},
    };
    for (const auto& c : cases) {
      CAPTURE(unsigned{c.graphic});
      TUnitVt vt(4, c.graphic, 480);
      UtObjStyleGuidePulsara& g = *new UtObjStyleGuidePulsara(vt.pool);  // the pool owns it
      REQUIRE(g.setup());
      CHECK(&UtObjStyleGuide::get(vt.pool) == &g);
      CHECK(g.getMenuColour() == c.background);
      CHECK(g.getMenuAltColour() == c.alt);
      CHECK(g.getMenuItemColour() == c.line);
      CHECK(g.getMenuLineColour2() == c.line2);
      CHECK(g.getMenuLineColour3() == c.line3);
      CHECK(g.getHeadlineColour() == c.headline);
      CHECK(g.getPageNumberColour() == c.pageNumber);
      CHECK(g.getFontColour(g.getMenuFontId(0)) == c.font0);
      CHECK(g.getFontColour(g.getMenuFontId(1)) == c.font1);
      CHECK(g.getBlockColour() == c.background);
      // No border lines in any state; one round corner of 10 pixels for every state.
      CHECK(g.getMenuBorder().getTopWidth() + g.getMenuBorder().getBottomWidth() == 0);
      CHECK(g.getMenuBorder().getLines(TStateStyle::kBottom).empty());
      REQUIRE(g.getMenuCorners().size() == 1);
      CHECK(g.getMenuCorners()[0].mask == TStateStyle::kAll);
      CHECK(g.getMenuCorners()[0].kind == TStateStyleEntry::kRound);
      CHECK(g.getMenuCorners()[0].size == TIsoSize(10, 10));
      CHECK(g.getBlockCorners().empty());
      // A fill object of its own in the menu background colour; the base's stays in the pool.
      const isoobjFillAttrib* fill = vt.pool.getObject<isoobjFillAttrib>(g.getFillId());
      REQUIRE(fill != nullptr);
      CHECK(fill->getFillType() == 2);
      CHECK(fill->getFillColour() == c.background);
      CHECK(fill->getFillPattern() == 0xFFFF);
      size_t fills = 0;
      for (const isobaseObj* o : vt.pool.NewObjects()) fills += dynamic_cast<const isoobjFillAttrib*>(o) ? 1 : 0;
      CHECK(fills == 2);
      // What the base sets apart from the menus stays the base's.
      CHECK(g.getMaskColour() == (c.graphic == 0 ? 1u : c.graphic == 1 ? 7u : 189u));
    }
  }

  TEST_CASE("what the menu rows draw stands out from the menu background on every graphic type") {
    for (const uint8_t graphic : {0, 1, 2}) {
      CAPTURE(unsigned{graphic});
      TUnitVt vt(4, graphic, 480);
      UtObjStyleGuidePulsara& g = *new UtObjStyleGuidePulsara(vt.pool);
      REQUIRE(g.setup());
      const ISO_COLOUR background = g.getMenuColour();
      const struct {
        const char* what;
        ISO_COLOUR colour;
      } drawn[] = {{"caption", g.getCaptionColour()},
                   {"caption font", g.getFontColour(g.getMenuFontId(0))},
                   {"value font", g.getFontColour(g.getMenuFontId(2))},
                   {"tick", g.getActiveIconColour()},
                   {"lines", g.getMenuItemColour()}};
      for (const auto& d : drawn) {
        CAPTURE(d.what);
        CAPTURE(d.colour);
        // The 16-colour look's silver on grey is the faintest the design has (1.8 : 1); the same
        // colour as the background (black on black) is 1.
        CHECK(contrast(d.colour, background) >= 1.5);
      }
    }
  }

  TEST_CASE("another graphic type keeps the base colours but takes the corners and its own fill") {
    TUnitVt vt(4, 3, 480);
    UtObjStyleGuidePulsara& g = *new UtObjStyleGuidePulsara(vt.pool);
    REQUIRE(g.setup());
    CHECK(g.getMenuColour() == 1);
    CHECK(g.getMenuAltColour() == 0);
    CHECK(g.getMenuItemColour() == 0);
    CHECK(g.getPageNumberColour() == 0);
    CHECK(g.getBlockColour() == 1);
    CHECK(g.getFontColour(g.getMenuFontId(1)) == 0);
    REQUIRE(g.getMenuCorners().size() == 1);
    CHECK(g.getMenuCorners()[0].size == TIsoSize(10, 10));
    const isoobjFillAttrib* fill = vt.pool.getObject<isoobjFillAttrib>(g.getFillId());
    REQUIRE(fill != nullptr);
    CHECK(fill->getFillColour() == 1);
  }

  TEST_CASE("the corner radius is 2.1 percent of the mask width and a second setup changes nothing") {
    const struct {
      uint16_t mask, radius;
    } cases[] = {{200, 4}, {240, 5}, {480, 10}, {800, 16}};
    for (const auto& c : cases) {
      CAPTURE(c.mask);
      TUnitVt vt(4, 2, c.mask);
      UtObjStyleGuidePulsara& g = *new UtObjStyleGuidePulsara(vt.pool);
      REQUIRE(g.setup());
      REQUIRE(g.getMenuCorners().size() == 1);
      CHECK(g.getMenuCorners()[0].size == TIsoSize(c.radius, c.radius));
      const size_t objects = vt.pool.GetNewObjectTotal();
      const uint16_t fill = g.getFillId();
      CHECK_FALSE(g.setup());
      CHECK(vt.pool.GetNewObjectTotal() == objects);
      CHECK(g.getFillId() == fill);
      CHECK(g.getMenuColour() == 59);
      CHECK(g.getMenuCorners().size() == 1);
    }
  }

  TEST_CASE("without a free id the menu fill object is 65535") {
    TUnitVt vt(4, 2, 480);
    UtObjStyleGuidePulsara& g = *new UtObjStyleGuidePulsara(vt.pool);
    while (vt.pool.GetFreeObjectId() != 0xFFFF) {
    }
    REQUIRE(g.setup());
    CHECK(g.getFillId() == 0xFFFF);
    CHECK(g.getMenuColour() == 59);
    CHECK(vt.pool.getObject<isobaseObj>(0xFFFF) == nullptr);
  }
}
