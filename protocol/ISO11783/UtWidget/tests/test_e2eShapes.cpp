// Rectangles in every frame and corner form, containers, ratios, exclusive groups and pointers, and the style guide's schemes, drawn by sim-vt with its shadow equal to the local objects.
#include <doctest/doctest.h>

#include "protocol/ISO11783/UtWidget/src/container/UtWidgetCustomContainer.h"
#include "protocol/ISO11783/UtWidget/src/exclusive/UtWidgetMutualExclusive.h"
#include "protocol/ISO11783/UtWidget/src/ratio/UtWidgetCustomRatio.h"
#include "protocol/ISO11783/UtWidget/src/rectangle/UtWidgetCustomRectangle.h"
#include "protocol/ISO11783/UtWidget/src/styleguide/UtObjStyleGuide.h"
#include "protocol/ISO11783/UtWidget/tests/widgetRig.h"

using namespace UtObjPool;
using widgetrig::TWidgetRig;
using S = TStateStyle;

namespace {

template <typename W>
W& place(W& w, int16_t x, int16_t y) {
  w.addToParentById(widgetrig::kDataMask, x, y, kNoId);
  w.refresh(true);
  return w;
}

// A row of the style guide's rectangles: lowered, raised, the released and pressed button
// frames, a pop-up and a menu, each 100 x 60.
void styleRow(TWidgetRig& rig, ObjectPool& pool, int16_t y) {
  const UtObjStyleGuide& g = UtObjStyleGuide::get(pool);
  place(rig.make<UtWidgetBackgroundLowered>(pool, "Style", "lowered", 100, 60), 10, y);
  place(rig.make<UtWidgetBackgroundRaised>(pool, "Style", "raised", 100, 60), 120, y);
  const auto& button = g.getButtonStyle();
  place(rig.make<UtWidgetCustomRectangle>(pool, "Style", "released", 100, 60, button.colour[0], button.corners,
                                          button.releasedBorder, 0),
        230, y);
  place(rig.make<UtWidgetCustomRectangle>(pool, "Style", "pressed", 100, 60, button.colour[1], button.corners,
                                          button.pressedBorder, 0),
        340, y);
  place(rig.make<UtWidgetCustomRectangle>(pool, "Style", "popup", 210, 80, g.getPopupColour(), g.getPopupCorners(),
                                          g.getPopupBorder(), 0),
        10, static_cast<int16_t>(y + 80));
  place(rig.make<UtWidgetCustomRectangle>(pool, "Style", "menu", 210, 80, g.getMenuColour(), g.getMenuCorners(),
                                          g.getMenuBorder(), 0),
        230, static_cast<int16_t>(y + 80));
}

}  // namespace

TEST_SUITE("e2e") {
  TEST_CASE("rectangles of every form with a ratio and a container on the VT follow their changes") {
    std::vector<UtWidgetCustomRectangle*> shapes;
    UtWidgetCustomRatio* ratio = nullptr;
    TWidgetRig* self = nullptr;
    TWidgetRig rig([&](ObjectPool& pool) {
      (new UtObjStyleGuide(pool))->setup();
      TStateStyle twoLines(0);
      twoLines.add(S::kAll, 2, 12);
      twoLines.add(S::kAll, 2, 0);
      TStateStyle raised(1);
      raised.add(21, 3, 1);
      raised.add(234, 3, 8);
      TStateStyle sunken(2);
      sunken.add(117, 3, 8);
      sunken.add(138, 3, 1);
      const TCornerList round = {TStateStyleEntry(S::kAll, TStateStyleEntry::kRound, TIsoSize(12, 12))};
      const TCornerList chamfer = {TStateStyleEntry(S::kAll, TStateStyleEntry::kChamfer, TIsoSize(10, 10))};
      const TCornerList square = {TStateStyleEntry(S::kAll, TStateStyleEntry::kSquare, TIsoSize(1, 1))};
      const TCornerList mixed = {TStateStyleEntry(S::kTopLeft | S::kBottomRight, TStateStyleEntry::kRound, TIsoSize(10, 10)),
                                 TStateStyleEntry(S::kTopRight | S::kBottomLeft, TStateStyleEntry::kChamfer, TIsoSize(10, 10))};
      const struct {
        const TCornerList* corners;
        const TStateStyle* frame;
      } forms[] = {{nullptr, nullptr}, {nullptr, &twoLines}, {&square, &twoLines}, {&round, &twoLines},
                   {&round, &raised},  {&round, &sunken},    {&chamfer, &raised}, {&mixed, &twoLines}};
      int i = 0;
      for (const auto& f : forms) {
        const TCornerList corners = f.corners != nullptr ? *f.corners : TCornerList();
        const TStateStyle frame = f.frame != nullptr ? *f.frame : TStateStyle(0, S::kAll, 1, 0);
        auto& r = self->make<UtWidgetCustomRectangle>(pool, "Shapes", "form" + std::to_string(i), 100, 60,
                                                      ISO_COLOUR{static_cast<ISO_COLOUR>(7 + i)}, corners, frame, 0);
        place(r, static_cast<int16_t>(10 + 115 * (i % 4)), static_cast<int16_t>(10 + 75 * (i / 4)));
        shapes.push_back(&r);
        ++i;
      }
      ratio = &place(self->make<UtWidgetCustomRatio>(pool, "Shapes", "pages", 120, 30, 0, 4, 0), 10, 170);
      ratio->setFirstValue(3);
      ratio->setSecondValue(7);
      auto& box = place(self->make<UtWidgetCustomContainer>(pool, "Shapes", "box", 100, 40, 1), 150, 170);
      auto& inside = self->make<UtWidgetCustomRectangle>(pool, "Shapes", "inside", 60, 20, ISO_COLOUR{4}, TCornerList(),
                                                         TStateStyle(), 1);
      box.addChildAt(inside, 20, 10, kNoId);
      inside.refresh(true);
    });
    self = &rig;
    rig.waitOnVt();
    CHECK(rig.syncedDiff() == "");
    CHECK(rig.picture("shapes-built") != "");

    for (size_t i = 0; i < shapes.size(); ++i) {
      if (i % 2 == 0) shapes[i]->setHighlightColour(12);
      else shapes[i]->setFlat(true);
      shapes[i]->refresh(true);
    }
    CHECK(ratio->setFirstValue(12));
    CHECK(ratio->setSecondValue(-4));
    CHECK(rig.syncedDiff() == "");
    CHECK(rig.picture("shapes-changed") != "");

    for (UtWidgetCustomRectangle* s : shapes) {
      s->clearHighlight();
      s->refresh(true);
    }
    CHECK(rig.syncedDiff() == "");
  }

  TEST_CASE("an exclusive group of three shows one client at a time through the pool's macros") {
    UtWidgetMutualExclusive* group = nullptr;
    std::vector<UtWidgetBase*> clients;
    UtWidgetMutualExclusivePtr* pointer = nullptr;
    TWidgetRig* self = nullptr;
    TWidgetRig rig([&](ObjectPool& pool) {
      (new UtObjStyleGuide(pool))->setup();
      group = &place(self->make<UtWidgetMutualExclusive>(pool, "Modes", "mode", 150, 60), 10, 10);
      for (int i = 0; i < 3; ++i) {
        auto& c = self->make<UtWidgetCustomRectangle>(pool, "Modes", "client" + std::to_string(i), 150, 60,
                                                      ISO_COLOUR{static_cast<ISO_COLOUR>(9 + i)}, TCornerList(),
                                                      TStateStyle(0, S::kAll, 1, 0), 1);
        if (i != 0) c.hide();
        c.refresh(true);
        REQUIRE(group->addClient(&c));
        clients.push_back(&c);
      }
      group->select(0);
      group->refresh(true);
      // A pointer switched between two of the clients' colours as plain rectangles.
      pointer = &place(self->make<UtWidgetMutualExclusivePtr>(pool, "Modes", "pointer", 150, 60), 10, 100);
      for (int i = 0; i < 2; ++i) {
        auto& alt = self->make<UtWidgetCustomRectangle>(pool, "Modes", "alt" + std::to_string(i), 150, 60,
                                                        ISO_COLOUR{static_cast<ISO_COLOUR>(4 + i)}, TCornerList(),
                                                        TStateStyle(), 1);
        alt.refresh(true);
        pointer->addClientWidget(&alt);
      }
      pointer->select(0);
      pointer->refresh(true);
    });
    self = &rig;
    rig.waitOnVt();
    CHECK(rig.syncedDiff() == "");
    for (uint32_t index : {1u, 2u, 2u, 0u, 1u}) {
      CAPTURE(index);
      const size_t before = rig.vt->output().size();
      group->select(index);
      CHECK(group->refresh(true));
      pointer->selectNext();
      CHECK(pointer->refresh(true));
      CHECK(rig.syncedDiff() == "");
      // One command from the working set; the macro hid the others on the VT.
      const std::string log = rig.vt->output().substr(before);
      size_t hides = 0;
      for (size_t at = log.find("rx 80 fc=160 "); at != std::string::npos; at = log.find("rx 80 fc=160 ", at + 1)) ++hides;
      CHECK(hides == 1);
      for (size_t i = 0; i < clients.size(); ++i) CHECK(clients[i]->isVisible() == (i == index));
    }
    CHECK(rig.picture("exclusive") != "");
  }

  TEST_CASE("the style guide's schemes of graphic types 0 to 3") {
    const struct {
      const char* vtGraphic;
      uint8_t schemeType;
      const char* name;
    } schemes[] = {{"mono", 0, "scheme-mono"}, {"16", 1, "scheme-16"}, {"256", 2, "scheme-256"},
                   {"256", 3, "scheme-other"}};
    for (const auto& s : schemes) {
      CAPTURE(std::string(s.name));
      TWidgetRig* self = nullptr;
      TWidgetRig rig(
          [&](ObjectPool& pool) {
            // A type of no scheme: the style guide is made for it and keeps its construction colours.
            const TIsoVtInfo vt = pool.getVtInfo();
            TIsoVtInfo asked = vt;
            asked.graphicType = s.schemeType;
            pool.SetVtInfo(asked);
            (new UtObjStyleGuide(pool))->setup();
            pool.SetVtInfo(vt);
            styleRow(*self, pool, 10);
          },
          {"--graphic", s.vtGraphic});
      self = &rig;
      rig.waitOnVt();
      CHECK(rig.syncedDiff() == "");
      CHECK(rig.picture(s.name) != "");
    }
  }
}
