// Chart and panel frames: tick positions, the plain and three-dimensional forms, shared corner pictures and their reset, and the failures.
#include <doctest/doctest.h>

#include <functional>

#include "protocol/ISO11783/ecu/src/isows/isowsFrames.h"
#include "protocol/ISO11783/ecu/tests/isowsTestSupport.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjLine.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjRectangle.h"

using namespace isowstest;

namespace {

// A frame pool: the VT of the rig and a 200 x 100 container 3001 that already shows one child.
struct TFrameRig : TPoolRig {
  explicit TFrameRig(uint8_t graphicType = 2, uint16_t maskHeight = 480) : TPoolRig(graphicType, maskHeight) {
    new isoobjContainer(get(), 3001, 200, 100, false);
    REQUIRE(isoobjAddChild(get(), 3001, 3000, 5, 5, kIsoNoObject));
    isowsResetChartFrameIds();
    isowsResetPanelFrameIds();
  }
  template <typename T>
  std::vector<std::vector<int>> childrenOf(uint16_t id = 3001) const {
    std::vector<std::vector<int>> out;
    for (const auto& c : children(id))
      if (object<T>(static_cast<uint16_t>(c[0])) != nullptr) out.push_back(c);
    return out;
  }
  std::vector<int> pictureIds(uint16_t id = 3001) const {
    std::vector<int> out;
    for (const auto& c : childrenOf<isoobjPictureGraphic>(id)) out.push_back(c[0]);
    return out;
  }
};

using TBuilder = std::function<bool(ObjectPool*, uint16_t, const uint16_t*, const uint16_t*)>;

struct TNamedBuilder {
  const char* name;
  TBuilder build;
};

const std::vector<TNamedBuilder>& builders() {
  static const std::vector<TNamedBuilder> all = {
      {"chart", isowsBuildChartFrame},
      {"chart alt", isowsBuildChartFrameAlt},
      {"panel A", [](ObjectPool* p, uint16_t c, const uint16_t* x, const uint16_t* y) { return isowsBuildPanelFrameA(p, c, x, y, kIsoNoObject); }},
      {"panel B", [](ObjectPool* p, uint16_t c, const uint16_t* x, const uint16_t* y) { return isowsBuildPanelFrameB(p, c, x, y, kIsoNoObject); }},
      {"panel C", [](ObjectPool* p, uint16_t c, const uint16_t* x, const uint16_t* y) { return isowsBuildPanelFrameC(p, c, x, y, kIsoNoObject); }},
      {"panel D", [](ObjectPool* p, uint16_t c, const uint16_t* x, const uint16_t* y) { return isowsBuildPanelFrameD(p, c, x, y, kIsoNoObject); }},
  };
  return all;
}

}  // namespace

TEST_SUITE("vtclient") {
  TEST_CASE("tick positions: per mille of the side, rounded up, 1000 on the far edge") {
    struct TCase {
      uint16_t value, size;
      int16_t at;
    };
    const TCase cases[] = {{1000, 200, 200}, {500, 101, 51}, {500, 100, 50}, {1, 100, 1}, {999, 100, 100}, {333, 60, 20}};
    for (const TCase& c : cases) {
      CAPTURE(c.value);
      CHECK(isowsTickPosition(c.value, c.size) == c.at);
    }
  }

  TEST_CASE("plain frames on a mask under 480 high or under 256 colours: a black rectangle and grid lines") {
    const uint16_t xs[] = {500, 1000, 0};
    const uint16_t ys[] = {250, 1200, 0};  // values above 1000 are skipped
    struct TVt {
      uint8_t graphicType;
      uint16_t maskHeight;
    };
    for (const TVt vt : {TVt{2, 479}, TVt{1, 480}, TVt{0, 600}}) {
      for (const TNamedBuilder& b : builders()) {
        CAPTURE(b.name);
        CAPTURE(vt.maskHeight);
        TFrameRig rig(vt.graphicType, vt.maskHeight);
        REQUIRE(b.build(rig.get(), 3001, xs, ys));
        CHECK(rig.pictureIds().empty());
        const auto rectangles = rig.childrenOf<isoobjRectangle>();
        REQUIRE(rectangles.size() == 1);
        CHECK(rectangles[0][1] == 0);
        CHECK(rectangles[0][2] == 0);
        const auto* r = rig.object<isoobjRectangle>(static_cast<uint16_t>(rectangles[0][0]));
        CHECK(r->GetWidth() == 200);
        CHECK(r->GetHeight() == 100);
        std::vector<std::vector<int>> lines;
        for (const auto& l : rig.childrenOf<isoobjLine>()) {
          const auto* line = rig.object<isoobjLine>(static_cast<uint16_t>(l[0]));
          lines.push_back({l[1], l[2], line->GetWidth(), line->GetHeight()});
        }
        CHECK(lines == std::vector<std::vector<int>>{{100, 1, 1, 100}, {200, 1, 1, 100}, {1, 25, 200, 1}});
      }
    }
  }

  TEST_CASE("panels: the rectangle first, below what the container had, plain ones with the fill given") {
    TFrameRig plain(2, 479);
    REQUIRE(isowsBuildPanelFrameB(plain.get(), 3001, nullptr, nullptr, 4567));
    auto c = plain.children(3001);
    REQUIRE(c.size() == 2);
    CHECK(c[1][0] == 3000);
    const auto* r = plain.object<isoobjRectangle>(static_cast<uint16_t>(c[0][0]));
    REQUIRE(r != nullptr);
    CHECK(r->GetFillAttributes() == 4567);

    TFrameRig deep;
    const uint16_t none[] = {0};
    REQUIRE(isowsBuildPanelFrameC(deep.get(), 3001, none, none, kIsoNoObject));
    c = deep.children(3001);
    REQUIRE(deep.object<isoobjRectangle>(static_cast<uint16_t>(c[0][0])) != nullptr);
    CHECK(c[1][0] == 3000);
    // Lone 0 lists: the frame alone, its edge lines and four corners of 12 x 12.
    CHECK(deep.childrenOf<isoobjLine>().size() == 8);
    const auto corners = deep.childrenOf<isoobjPictureGraphic>();
    REQUIRE(corners.size() == 4);
    std::vector<std::vector<int>> at;
    for (const auto& p : corners) {
      at.push_back({p[1], p[2]});
      CHECK(deep.object<isoobjPictureGraphic>(static_cast<uint16_t>(p[0]))->GetActualWidth() == 12);
      CHECK(deep.object<isoobjPictureGraphic>(static_cast<uint16_t>(p[0]))->GetTransparencyColour() == 160);
    }
    CHECK(at == std::vector<std::vector<int>>{{0, 88}, {188, 88}, {0, 0}, {188, 0}});
  }

  TEST_CASE("three-dimensional frames share their corner pictures until the reset, the alternative chart makes its own") {
    const uint16_t xs[] = {250, 750, 0};
    const uint16_t ys[] = {500, 0};
    SUBCASE("chart: four corners and a tick head at each x tick, shared by the next chart") {
      TFrameRig rig;
      new isoobjContainer(rig.get(), 3002, 120, 80, false);
      REQUIRE(isowsBuildChartFrame(rig.get(), 3001, xs, ys));
      const auto first = rig.childrenOf<isoobjPictureGraphic>();
      std::vector<std::vector<int>> at;
      for (const auto& p : first) at.push_back({p[1], p[2]});
      // Corners, then the head over each tick twice (under and over the groove's lines).
      CHECK(at == std::vector<std::vector<int>>{{0, 89}, {189, 89}, {0, 0}, {189, 0}, {50, 0}, {150, 0}, {50, 0}, {150, 0}});
      REQUIRE(isowsBuildChartFrame(rig.get(), 3002, xs, ys));
      CHECK(rig.pictureIds(3002) == std::vector<int>{first[0][0], first[1][0], first[2][0], first[3][0], first[4][0],
                                                     first[4][0], first[4][0], first[4][0]});
      isowsResetChartFrameIds();
      new isoobjContainer(rig.get(), 3003, 120, 80, false);
      REQUIRE(isowsBuildChartFrame(rig.get(), 3003, xs, ys));
      CHECK(rig.pictureIds(3003)[0] != first[0][0]);
    }
    SUBCASE("alternative chart: new pictures each time") {
      TFrameRig rig;
      new isoobjContainer(rig.get(), 3002, 200, 100, false);
      REQUIRE(isowsBuildChartFrameAlt(rig.get(), 3001, xs, ys));
      REQUIRE(isowsBuildChartFrameAlt(rig.get(), 3002, xs, ys));
      const auto a = rig.pictureIds(3001), b = rig.pictureIds(3002);
      CHECK(a.size() == 8);  // four corners, a head and a foot at each tick
      REQUIRE(b.size() == a.size());
      for (size_t i = 0; i < a.size(); ++i) CHECK(a[i] != b[i]);
    }
    SUBCASE("panels: one set of four corners per variant") {
      TFrameRig rig;
      new isoobjContainer(rig.get(), 3002, 50, 50, false);
      new isoobjContainer(rig.get(), 3003, 50, 50, false);
      new isoobjContainer(rig.get(), 3004, 50, 50, false);
      REQUIRE(isowsBuildPanelFrameA(rig.get(), 3001, xs, ys, kIsoNoObject));
      REQUIRE(isowsBuildPanelFrameA(rig.get(), 3002, nullptr, nullptr, kIsoNoObject));
      REQUIRE(isowsBuildPanelFrameD(rig.get(), 3003, nullptr, nullptr, kIsoNoObject));
      CHECK(rig.pictureIds(3001).size() == 4);
      CHECK(rig.pictureIds(3002) == rig.pictureIds(3001));
      CHECK(rig.pictureIds(3003) != rig.pictureIds(3001));
      isowsResetPanelFrameIds();
      REQUIRE(isowsBuildPanelFrameA(rig.get(), 3004, nullptr, nullptr, kIsoNoObject));
      for (int id : rig.pictureIds(3004)) CHECK(id != rig.pictureIds(3001)[0]);
      // Eight edge lines, and three lines a tick (highlight, dark, mid) across the inside.
      CHECK(rig.childrenOf<isoobjLine>(3001).size() == 8 + 3 * 3);
    }
  }

  TEST_CASE("a container that is not there gives false at once, a refused corner is made again by the next frame") {
    TFrameRig rig;
    const size_t before = rig.pool->GetNewObjectTotal();
    for (const TNamedBuilder& b : builders()) {
      CAPTURE(b.name);
      CHECK_FALSE(b.build(rig.get(), 3999, nullptr, nullptr));
    }
    CHECK(rig.pool->GetNewObjectTotal() == before);

    // The pool takes nothing while it has no new-object list: the panel's pictures are refused.
    rig.pool->MergeNewObjects();
    CHECK_FALSE(isowsBuildPanelFrameB(rig.get(), 3001, nullptr, nullptr, kIsoNoObject));
    uint16_t id = kIsoNoObject;
    CHECK_FALSE(isowsMakePanelPicture(rig.get(), id, 0, 147));
    CHECK(id == kIsoNoObject);
    rig.pool->CreateNewObjectList(50);
    new isoobjContainer(rig.get(), 3002, 50, 50, false);
    REQUIRE(isowsBuildPanelFrameB(rig.get(), 3002, nullptr, nullptr, kIsoNoObject));
    const auto corners = rig.pictureIds(3002);
    REQUIRE(corners.size() == 4);
    for (int c : corners) CHECK(rig.object<isoobjPictureGraphic>(static_cast<uint16_t>(c)) != nullptr);
    // A variable that holds an id is taken as it is.
    uint16_t held = 1234;
    CHECK(isowsMakeChartPicture(rig.get(), held, 0, 189));
    CHECK(held == 1234);
  }
}
