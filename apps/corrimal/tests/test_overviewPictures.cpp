// The System Overview as the test VT draws it on each look: the driver page's title can be read on
// its title bar, a boom interface module's picture and its version panel keep apart, each end of
// the network shows one terminator, and the row of a driver module that does not answer shows no
// value of its own.
#include <doctest/doctest.h>

#include <set>
#include <string>

#include "apps/corrimal/applscr/applscrAlarmMasks.h"
#include "apps/corrimal/applscr/applscrAlarms.h"
#include "apps/corrimal/applscr/applscrInput.h"
#include "apps/corrimal/applscr/applscrResponse.h"
#include "apps/corrimal/applscr/applscrSeams.h"
#include "apps/corrimal/applscr/applscrState.h"
#include "apps/corrimal/process/dsvcappl.h"
#include "apps/corrimal/tests/corrimalAppRig.h"
#include "apps/corrimal/tests/corrimalGallery.h"
#include "base/src/datastore/datastore.h"
#include "implment/pulsara/src/dunmere/dunmereMessages.h"

namespace {

using corrimaltest::TLook;

const TLook kLooks[] = {
    {"monochrome 200", 0, 200, 60, 32, 6, false},
    {"256 colours 200", 2, 200, 60, 32, 6, false},
    {"256 colours 480, 64 x 64 keys", 2, 480, 64, 64, 10, true},
    {"256 colours 480, 80 x 80 keys", 2, 480, 80, 80, 12, true},
};

using corrimaltest::boxOf;
using corrimaltest::TBox;

}  // namespace

TEST_SUITE("app") {

TEST_CASE("the driver page's title shows its words and numbers on the title bar of every look") {
  for (const TLook& look : kLooks) {
    const std::string name = look.name;
    CAPTURE(name);
    SimVt::TObjectPool pool = corrimaltest::galleryPool(look);
    // A driver page: "Driver: 1 of 4".
    REQUIRE(pool.find(27150) != nullptr);
    REQUIRE(pool.find(27150)->set("value", 3510));
    REQUIRE(pool.find(21312)->set("value", 1));
    REQUIRE(pool.find(21047)->set("value", 4));
    const SimVt::TImage image = corrimaltest::drawMask(pool, look, 1005);
    int titleX = 0, titleY = 0;
    REQUIRE(corrimaltest::childPosition(pool, 1005, 27150, titleX, titleY));
    for (uint16_t field : {11530, 12312, 11531, 12313}) {
      CAPTURE(field);
      const TBox b = boxOf(pool, 3510, field);
      // Text and what it stands on: one colour alone is a text that cannot be seen.
      std::set<uint32_t> colours;
      for (int y = 0; y < b.h; ++y)
        for (int x = 0; x < b.w; ++x)
          colours.insert(image.at(image.layout.maskX + titleX + b.x + x, image.layout.maskY + titleY + b.y + y));
      CHECK(colours.size() >= 2);
    }
  }
}

TEST_CASE("a boom interface module's picture and its version panels keep apart inside its place on every look") {
  struct TModule {
    uint16_t container, picture, marker;
  };
  for (const TLook& look : kLooks) {
    const std::string name = look.name;
    CAPTURE(name);
    const SimVt::TObjectPool pool = corrimaltest::galleryPool(look);
    CHECK_FALSE(boxOf(pool, 3400, 3420).overlaps(boxOf(pool, 3400, 3421)));
    for (const TModule& m : {TModule{3420, 20078, 3422}, TModule{3421, 20079, 3423}}) {
      CAPTURE(m.container);
      const TBox place = boxOf(pool, 3400, m.container);
      CHECK(place.inside(look.mask, look.mask));
      const TBox picture = boxOf(pool, m.container, m.picture);
      CHECK(picture.inside(place.w, place.h));
      // The version (or, for a module that does not answer, the question mark) and the error sign.
      const uint16_t version = static_cast<uint16_t>(m.container == 3420 ? 3406 : 3407);
      for (uint16_t panel : {version, static_cast<uint16_t>(version + 100)}) {
        CAPTURE(panel);
        const TBox b = boxOf(pool, m.container, panel);
        CHECK(b.inside(place.w, place.h));
        CHECK_FALSE(b.overlaps(picture));
      }
      // The version text within its panel.
      const TBox text = boxOf(pool, version, static_cast<uint16_t>(m.container == 3420 ? 11406 : 11407));
      const TBox panel = boxOf(pool, m.container, version);
      CHECK(text.inside(panel.w, panel.h));
      // The error sign marks the picture.
      CHECK(boxOf(pool, m.container, m.marker).overlaps(picture));
    }
  }
}

TEST_CASE("a boom interface module's version keeps inside the rounded ends of its panel and draws no box of its own") {
  for (const TLook& look : kLooks) {
    const std::string name = look.name;
    CAPTURE(name);
    const SimVt::TObjectPool pool = corrimaltest::galleryPool(look);
    for (const auto& [panel, version] : {std::pair<uint16_t, uint16_t>{3406, 11406}, {3407, 11407}}) {
      CAPTURE(version);
      // Transparent: the text's own box drew a second right end inside the panel's rounded one.
      CHECK((pool.find(version)->get("options") & 1) == 1);
      if (look.mask < 480) continue;
      // The large design's panels have rounded corners of 12 pixels: from the panel's edge the
      // corner covered the "v" of the version.
      const TBox text = boxOf(pool, panel, version);
      const uint32_t width = pool.find(panel)->get("width");
      CHECK(text.x >= 6);
      CHECK(text.x + text.w <= static_cast<int>(width) - 6);
    }
  }
}

TEST_CASE("a driver's line keeps its number, the dash and its software apart on every look") {
  for (const TLook& look : kLooks) {
    const std::string name = look.name;
    CAPTURE(name);
    const SimVt::TObjectPool pool = corrimaltest::galleryPool(look);
    // "Driver: 1 - 2.05": run together ("1-2.05") they read as a range.
    const TBox number = boxOf(pool, 3511, 12300), dash = boxOf(pool, 3511, 11400), software = boxOf(pool, 3511, 11401);
    CHECK(dash.x - (number.x + number.w) >= 1 + look.mask / 100);
    CHECK(software.x - (dash.x + dash.w) >= 1 + look.mask / 200);
  }
}

TEST_CASE("each end of the overview's network shows one terminator on every look") {
  for (const TLook& look : kLooks) {
    const std::string name = look.name;
    CAPTURE(name);
    const SimVt::TObjectPool pool = corrimaltest::galleryPool(look);
    const SimVt::TPoolObject* main = pool.find(3400);
    REQUIRE(main != nullptr);
    // The start and the end terminator; an error's warning takes a terminator's place only while
    // the terminator itself is hidden.
    for (uint16_t terminator : {3518, 3519}) {
      CAPTURE(terminator);
      const TBox end = boxOf(pool, 3400, terminator);
      for (uint32_t i = 0; i < main->listCount("children"); ++i) {
        const uint8_t* c = main->element("children", i);
        const uint16_t child = static_cast<uint16_t>(c[0] | c[1] << 8);
        const SimVt::TPoolObject* o = pool.find(child);
        if (child == terminator || o == nullptr || o->type() != 3 || o->get("hidden") != 0) continue;
        CAPTURE(child);
        CHECK_FALSE(boxOf(pool, 3400, child).overlaps(end));
      }
    }
  }
}

TEST_CASE("the row of a driver module that does not answer shows its question mark and no voltage on every look") {
  corrimaltest::TAppRig rig;
  corrimaltest::controller();
  processInitAlarms();
  applscrState().mainScreenShown = true;
  datastoreSetUint16(117, 0);
  datastoreSetUint16(120, 1);
  applscrShowDiagnosticPage();
  // Module 3 stops answering; its alarm leads to the System Overview, on that error.
  Dunmere::TAlarmStatus report;
  report.alarm = 11;
  report.flags = 3;
  report.id = 3;
  corrimaltest::feed(Dunmere::Msg::AlarmStatus, report.encode());
  rig.pump();
  applscrEnteredFromAlarm() = true;
  TApplscrResponse enter;
  enter.kind = kApplscrMaskHook;
  enter.phase = kApplscrPhaseEnter;
  enter.maskId = 1005;
  REQUIRE(applscrResponseDispatcher(1005, enter));
  for (const TLook& look : kLooks) {
    const std::string name = look.name;
    CAPTURE(name);
    // The pool as the VT holds it once it took the program's Hide/Show commands.
    SimVt::TObjectPool pool = corrimaltest::galleryPool(look);
    for (const corrimaltest::TVtCommand& c : rig.link().commands)
      if (c.code == IsoVtCode::kHideShowObject)
        if (SimVt::TPoolObject* o = pool.find(c.object)) o->set("hidden", c.value != 0 ? 0 : 1);
    const auto shown = [&](uint16_t id) { return pool.find(id) != nullptr && pool.find(id)->get("hidden") == 0; };
    CHECK(shown(3413));          // the module's error row
    CHECK(shown(3508));          // its question mark
    CHECK_FALSE(shown(3513));    // not a voltage: the module does not answer
    CHECK_FALSE(shown(3402));    // nor the plain count row under it
  }
  applscrHideDiagnosticPage();
}

}  // TEST_SUITE
