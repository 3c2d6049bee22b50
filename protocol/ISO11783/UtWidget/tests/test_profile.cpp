// Value profiles at the pool: positions and values to pixels, the sections drawn into the segments, the simplification, the refused profiles, and the swap that shows a chart only once it was sent.
#include <doctest/doctest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/tests/logCapture.h"
#include "protocol/ISO11783/UtWidget/src/profile/UtWidgetCustomValueProfile.h"
#include "protocol/ISO11783/UtWidget/tests/widgetUnit.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjContainer.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjObjPointer.h"

using namespace UtObjPool;
using namespace widgetunit;

namespace {

struct TPiece {
  int32_t length;
  double first, last;
};

// Sections one after the other from position 1.
TValueProfile profileOf(std::initializer_list<TPiece> pieces) {
  TValueProfile p;
  for (const TPiece& piece : pieces) REQUIRE(p.addSection(TValueProfile::TSection(0, piece.length - 1, piece.first, piece.last)));
  return p;
}

// Flat sections of these values, two positions each (sections of one position merge whatever
// their values).
TValueProfile flats(const std::vector<double>& values) {
  TValueProfile p;
  for (double v : values) p.addSection(TValueProfile::TSection(0, 1, v, v));
  return p;
}

// The segment's line as drawn: its two upper points of the polygon.
struct TLine {
  TIsoPos left, right;
  bool operator==(const TLine& o) const { return left == o.left && right == o.right; }
};
TLine lineOf(const UtWidgetCustomSlope& s) { return TLine{s.getPoint(3), s.getPoint(2)}; }

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

}  // namespace

namespace doctest {
template <>
struct StringMaker<TLine> {
  static String convert(const TLine& l) {
    return ("(" + std::to_string(l.left.x) + "," + std::to_string(l.left.y) + ")-(" + std::to_string(l.right.x) + "," +
            std::to_string(l.right.y) + ")")
        .c_str();
  }
};
}  // namespace doctest

TEST_SUITE("widgets") {
  TEST_CASE("rows of values and columns of positions, far values one row outside, wide ranges in 64 bits") {
    TUnitVt vt;
    UtWidgetCustomValueProfile chart(vt.pool, "M", "Chart", 180, 50, 2, 4, true, false);
    struct TRow {
      double value;
      short row;
    };
    for (const TRow c : {TRow{100, 0}, TRow{0, 50}, TRow{50, 25}, TRow{150, -1}, TRow{-20, 51}, TRow{1e9, -1},
                         TRow{-1e9, 51}, TRow{kInf, -1}, TRow{-kInf, 51}, TRow{kNaN, 51}}) {
      CAPTURE(c.value);
      CHECK(chart.toPixelY(c.value) == c.row);
    }
    chart.setPositionRange(1, 10);
    struct TColumn {
      int position;
      short column;
    };
    for (const TColumn c : {TColumn{1, 0}, TColumn{10, 180}, TColumn{5, 80}, TColumn{0, -20}, TColumn{INT_MAX, 32767},
                            TColumn{INT_MIN, -32768}}) {
      CAPTURE(c.position);
      CHECK(chart.toPixelX(c.position) == c.column);
    }
    chart.setPositionRange(INT_MIN, INT_MAX);
    CHECK(chart.toPixelX(INT_MIN) == 0);
    CHECK(chart.toPixelX(0) == 90);
    CHECK(chart.toPixelX(INT_MAX) == 180);
    chart.setPositionRange(7, 7);
    CHECK(chart.toPixelX(100) == 0);
    chart.setValueRange(3, 3);
    CHECK(chart.toPixelY(1000) == 0);
  }

  TEST_CASE("a profile drawn into the segments: one strip per section, the rest hidden") {
    TUnitVt vt;
    vt.pool.SetPolygonSupport(true);
    UtWidgetCustomValueProfile chart(vt.pool, "M", "Chart", 180, 50, 4, 4, true, false);
    REQUIRE(chart.getSegmentCount() == 4);
    CHECK(chart.getSegment(0).getName() == "Chart_Segment00");
    CHECK(chart.getSegment(3).getName() == "Chart_Segment03");
    for (size_t i = 0; i < 4; ++i) CHECK_FALSE(chart.getSegment(i).isVisible());
    chart.setPositionRange(1, 10);
    chart.showProfile(profileOf({{9, 100, 0}, {1, 50, 50}}));
    CHECK(chart.getDrawnCount() == 2);
    // 1..9 spans columns 0 to 180, 10..10 starts at 180.
    CHECK(lineOf(chart.getSegment(0)) == TLine{TIsoPos(0, 0), TIsoPos(180, 50)});
    CHECK(lineOf(chart.getSegment(1)) == TLine{TIsoPos(180, 25), TIsoPos(200, 25)});
    CHECK(chart.getSegment(0).isVisible());
    CHECK(chart.getSegment(1).isVisible());
    CHECK_FALSE(chart.getSegment(2).isVisible());

    chart.refresh(true);
    vt.upload();
    // An empty profile hides every segment: two Hide Object commands.
    size_t from = vt.mark();
    chart.showProfile(TValueProfile());
    CHECK(chart.refresh(true));
    CHECK(vt.since(from) == std::vector<Bytes>{hideShow(chart.getSegment(0).getObjectId(), false),
                                               hideShow(chart.getSegment(1).getObjectId(), false)});
    CHECK(chart.getProfile() == TValueProfile());
  }

  TEST_CASE("simplification: a profile that fits is drawn as it is, one section more merges from 0.75 %") {
    struct TCase {
      const char* what;
      std::vector<double> values;
      unsigned limit;
      size_t drawn;
    };
    const std::vector<TCase> cases = {
        {"fits", {10, 20, 30, 100.5}, 4, 4},
        {"0.6 % apart: the first round merges", {10, 20, 30, 100, 100.6}, 4, 4},
        {"1 % apart: the second round (1.125 %) merges", {10, 20, 30, 100, 101}, 4, 4},
        {"4 % apart: several rounds", {10, 20, 30, 100, 104}, 4, 4},
        {"opposite signs: merged only past 100 %", {-1, 1, -1, 1}, 1, 1},
        {"limit 1 on sections far apart", {1, 50, 1000, 7}, 1, 1},
    };
    TUnitVt vt;
    vt.pool.SetPolygonSupport(true);
    UtWidgetCustomValueProfile chart(vt.pool, "M", "Chart", 100, 50, 6, 4, true, false);
    chart.setValueRange(-10, 120);
    chart.setPositionRange(1, 10);
    for (const TCase& c : cases) {
      CAPTURE(c.what);
      chart.setMaxSegments(c.limit);
      const TValueProfile given = flats(c.values);
      chart.showProfile(given);
      CHECK(chart.getDrawnCount() == c.drawn);
      CHECK(chart.getProfile() == given);  // the stored profile is the given one
      for (size_t i = 0; i < chart.getSegmentCount(); ++i) CHECK(chart.getSegment(i).isVisible() == (i < c.drawn));
    }
    // The first round used 0.75 %: 100.7 against 100 (0.695 %) merged, 100.8 (0.79 %) not yet.
    chart.setMaxSegments(4);
    TValueProfile p = flats({10, 20, 30, 100, 100.8});
    TValueProfile once = p;
    once.mergeSimilar(0.75);
    CHECK(once.sectionCount() == 5);
    chart.showProfile(p);
    CHECK(chart.getDrawnCount() == 4);
    // The merged section: positions 7 to 10, up to where position 11 would begin.
    CHECK(chart.getSegment(3).getPoint(3).x == 67);
    CHECK(chart.getSegment(3).getPoint(2).x == 111);
    // More than the segments built is no limit.
    chart.setMaxSegments(100);
    CHECK(chart.getMaxSegments() == 6);
  }

  TEST_CASE("refused: a limit of 0 hides everything, values that are not finite and empty ranges change nothing") {
    TUnitVt vt;
    UtWidgetCustomValueProfile chart(vt.pool, "M", "Chart", 100, 50, 3, 4, true, false);
    chart.setPositionRange(1, 10);
    const TValueProfile good = flats({10, 60});
    chart.showProfile(good);
    REQUIRE(chart.getDrawnCount() == 2);

    for (const double bad : {kNaN, kInf, -kInf}) {
      CAPTURE(bad);
      TestFolder folder;
      StdoutCapture capture(folder.file("log.txt"));
      chart.showProfile(profileOf({{2, 10, 20}, {3, 5, bad}}));
      const std::string log = capture.finish();
      CHECK(log.find("Chart: section 1 has a value that is not a number; the profile is not shown") != std::string::npos);
      CHECK(chart.getProfile() == good);
      CHECK(chart.getSegment(1).isVisible());
    }
    const TLine before = lineOf(chart.getSegment(0));
    for (const auto& range : std::vector<std::pair<double, double>>{{5, 5}, {0, kNaN}, {-kInf, 100}}) {
      chart.setValueRange(range.first, range.second);
      chart.showProfile(flats({1, 2, 3}));
      CHECK(chart.getProfile() == good);
    }
    chart.setValueRange(0, 100);
    for (const auto& range : std::vector<std::pair<int, int>>{{4, 4}, {10, 1}}) {
      chart.setPositionRange(range.first, range.second);
      chart.showProfile(flats({1, 2, 3}));
      CHECK(chart.getProfile() == good);
    }
    CHECK(lineOf(chart.getSegment(0)) == before);

    chart.setPositionRange(1, 10);
    chart.setMaxSegments(0);
    chart.showProfile(flats({10, 20, 30, 40}));
    CHECK(chart.getDrawnCount() == 0);
    for (size_t i = 0; i < 3; ++i) CHECK_FALSE(chart.getSegment(i).isVisible());
  }

  TEST_CASE("the swap draws into the hidden chart, sends it, then points at it; the same profile sends nothing") {
    TUnitVt vt;
    vt.pool.SetPolygonSupport(true);
    UtWidgetCustomValueProfileSwap swap(vt.pool, "M", "Chart", 100, 50, 3, 4, true, false);
    swap.setPositionRange(1, 10);
    UtWidgetCustomValueProfile& first = swap.getProfile(0);
    UtWidgetCustomValueProfile& second = swap.getProfile(1);
    CHECK(first.getName() == "Chart_Profile0");
    CHECK(second.getName() == "Chart_Profile1");
    CHECK(first.getSegment(0).getName() == "Chart_Profile0_Segment00");
    CHECK(&swap.shownProfile() == &first);
    CHECK(&swap.hiddenProfile() == &second);
    // A profile given while the pool is built goes up in the shown chart.
    const TValueProfile a = flats({20, 40});
    swap.setProfile(a);
    swap.refresh(true);
    CHECK(first.getProfile() == a);
    CHECK(first.getSegment(1).isVisible());
    vt.upload();
    const auto shownId = [&] { return vt.pool.getObject<isoobjObjPointer>(swap.getPointerId())->GetValue(); };
    CHECK(shownId() == first.getObjectId());

    size_t from = vt.mark();
    swap.setProfile(a);
    CHECK(swap.refresh(true));
    CHECK(vt.since(from).empty());

    // A new profile: the hidden chart's commands, the pointer's change last.
    const TValueProfile b = flats({70, 70, 10});
    swap.setProfile(b);
    CHECK(swap.refresh(true));
    std::vector<Bytes> sent = vt.since(from);
    REQUIRE_FALSE(sent.empty());
    CHECK(sent.back() == numericValue(swap.getPointerId(), second.getObjectId()));
    for (size_t i = 0; i + 1 < sent.size(); ++i) CHECK(sent[i][0] != 168);
    CHECK(&swap.shownProfile() == &second);
    CHECK(shownId() == second.getObjectId());
    from = vt.mark();
    CHECK(swap.refresh(true));
    CHECK(vt.since(from).empty());

    // The next one goes to the first chart again.
    swap.setProfile(flats({5}));
    CHECK(swap.refresh(true));
    CHECK(vt.since(from).back() == numericValue(swap.getPointerId(), first.getObjectId()));
    CHECK(&swap.shownProfile() == &first);

    // A profile the charts refuse: nothing sent, nothing switched, forgotten.
    from = vt.mark();
    swap.setProfile(flats({5, kNaN}));
    CHECK(swap.refresh(true));
    CHECK(vt.since(from).empty());
    CHECK(&swap.shownProfile() == &first);
    CHECK(swap.getPendingProfile() == first.getProfile());

    // The VT behind (more than 99 commands waiting): the hidden chart is not sent, nothing switches.
    swap.setProfile(flats({90, 10}));
    vt.link->lowCount = 150;
    ++vt.link->lowDrains;
    from = vt.mark();
    CHECK_FALSE(swap.refresh(true));
    CHECK(vt.since(from).empty());
    CHECK(&swap.shownProfile() == &first);
    vt.link->lowCount = 0;
    CHECK(swap.refresh(true));
    CHECK(&swap.shownProfile() == &second);
    CHECK(second.getProfile() == flats({90, 10}));
  }
}
