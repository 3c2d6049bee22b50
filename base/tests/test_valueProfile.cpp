// Value profiles: renumbered sections, rounding, range overwrites, clamping, merging and masked averages.
#include "base/src/values/valueProfile.h"

#include <doctest/doctest.h>

#include <iostream>
#include <sstream>

namespace {
using Section = TValueProfile::TSection;
using libbase::TParam;

TValueProfile profileOf(std::initializer_list<Section> sections) {
  TValueProfile profile;
  for (const Section& section : sections) profile.addSection(section);
  return profile;
}

struct Expected {
  int32_t start;
  int32_t end;
  double startValue;
  double endValue;
  uint32_t limitState;
};

void checkSections(const TValueProfile& profile, std::initializer_list<Expected> expected) {
  REQUIRE(profile.sectionCount() == expected.size());
  std::size_t i = 0;
  for (const Expected& e : expected) {
    CAPTURE(i);
    const Section s = profile.sectionByIndex(i++);
    CHECK(s.getStart() == e.start);
    CHECK(s.getEnd() == e.end);
    CHECK(s.getStartValue() == doctest::Approx(e.startValue));
    CHECK(s.getEndValue() == doctest::Approx(e.endValue));
    CHECK(s.getLimitState() == e.limitState);
  }
}

// Captures standard output for the lines that some operations write.
struct CoutCapture {
  std::ostringstream text;
  std::streambuf* previous = std::cout.rdbuf(text.rdbuf());
  ~CoutCapture() { std::cout.rdbuf(previous); }
};
}  // namespace

TEST_SUITE("base") {
TEST_CASE("added sections are renumbered from position 1 and keep their length") {
  TValueProfile profile = profileOf({Section(5, 9, 10, 20), Section(0, 2, 20, 20)});
  checkSections(profile, {{1, 5, 10, 20, 0}, {6, 8, 20, 20, 0}});
  CHECK(profile.valueAt(3) == doctest::Approx(15));
  CHECK(profile.lastPosition() == 8);
  CHECK(profile.valueAt(9) == 0);
  CHECK(profile.valueAt(0) == doctest::Approx(7.5));  // before the first reads its line
  CHECK_FALSE(profile.addSection(Section()));
  CHECK_FALSE(profile.addSection(Section(4, 3, 0, 0)));
  CHECK(profile.minValue() == 10);
  CHECK(profile.maxValue() == 20);
  CHECK(profile.contains(8));
  CHECK_FALSE(profile.contains(9));
  CHECK_FALSE(profile.sectionAt(9).isValid());
  CHECK(profile.averageValue(1, 5) == doctest::Approx(15));
  CHECK(profile.averageValue(7, 10) == doctest::Approx(10));  // positions beyond count as 0
  CHECK(profile.averageValue(5, 4) == 0);
  CHECK(TValueProfile().firstValue() == 0);
}

TEST_CASE("values are rounded half away from zero to the set decimals") {
  TValueProfile profile = profileOf({Section(0, 1, 2.25, -2.25)});
  CHECK(profile.firstValue() == doctest::Approx(2.25));
  profile.setDecimals(TParam<int32_t>(1));
  CHECK(profile.firstValue() == doctest::Approx(2.3));
  CHECK(profile.lastValue() == doctest::Approx(-2.3));
  CHECK(profile.roundValue(0.05) == doctest::Approx(0.1));
}

TEST_CASE("setRange overwrites a range with one straight section") {
  TValueProfile profile = profileOf({Section(1, 6, 0, 50)});
  profile.setRange(3, 4, TParam<double>(), TParam<double>(0.0));
  checkSections(profile, {{1, 2, 0, 10, 0}, {3, 4, 20, 0, 0}, {5, 6, 40, 50, 0}});

  TValueProfile spanning = profileOf({Section(1, 3, 1, 1), Section(1, 3, 2, 2), Section(1, 3, 3, 3)});
  spanning.setRange(2, 8, TParam<double>(5.0), TParam<double>(6.0));
  checkSections(spanning, {{1, 1, 1, 1, 0}, {2, 8, 5, 6, 0}, {9, 9, 3, 3, 0}});

  TValueProfile beyond = profileOf({Section(1, 2, 1, 1)});
  beyond.setRange(5, 6, TParam<double>(7.0), TParam<double>(8.0));
  checkSections(beyond, {{1, 2, 1, 1, 0}, {3, 4, 0, 0, 0}, {5, 6, 7, 8, 0}});
  beyond.setRange(5, 9, TParam<double>(1.0), TParam<double>(2.0));
  checkSections(beyond, {{1, 2, 1, 1, 0}, {3, 4, 0, 0, 0}, {5, 9, 1, 2, 0}});
  beyond.setRange(4, 3, TParam<double>(1.0), TParam<double>(2.0));  // no such range: nothing changes
  CHECK(beyond.sectionCount() == 3);
}

TEST_CASE("clamping holds the parts outside the limits flat at the limit") {
  TValueProfile rising = profileOf({Section(1, 11, 0, 50)});
  rising.clampToLimits(10, 40);
  checkSections(rising, {{1, 2, 10, 10, 1}, {3, 8, 10, 35, 0}, {9, 11, 40, 40, 2}});

  TValueProfile falling = profileOf({Section(1, 5, 10, 0)});
  falling.clampToLimits(10, 100);
  checkSections(falling, {{1, 5, 10, 10, 1}});

  TValueProfile inside = profileOf({Section(1, 5, 20, 30)});
  inside.setLimitState(1, 5, 2);
  inside.clampToLimits(10, 40);
  checkSections(inside, {{1, 5, 20, 30, 0}});
}

TEST_CASE("mergeSimilar joins neighbours on one line") {
  TValueProfile line = profileOf({Section(1, 3, 10, 12), Section(1, 3, 13, 15)});
  line.mergeSimilar(1);
  checkSections(line, {{1, 6, 10, 15, 0}});

  TValueProfile zeros = profileOf({Section(1, 3, 0, 0), Section(1, 3, 0, 0)});
  zeros.mergeSimilar(99);
  CHECK(zeros.sectionCount() == 2);
  zeros.mergeSimilar(100);
  CHECK(zeros.sectionCount() == 1);

  TValueProfile single = profileOf({Section(1, 1, 10, 10), Section(1, 3, 20, 30)});
  single.setLimitState(2, 4, 2);
  single.mergeSimilar(0);
  REQUIRE(single.sectionCount() == 2);  // a single position is forced on one side only
}

TEST_CASE("setLimitState marks every touched section and reports mismatches") {
  TValueProfile profile = profileOf({Section(1, 3, 1, 1), Section(1, 3, 2, 2)});
  CoutCapture capture;
  profile.setLimitState(2, 4, 2);
  CHECK(profile.sectionByIndex(0).getLimitState() == 2);
  CHECK(profile.sectionByIndex(1).getLimitState() == 2);
  CHECK(capture.text.str() ==
        "WARNING: TValueProfile::setLimitState() section mismatch 2..4 != 1..3\n"
        "WARNING: TValueProfile::setLimitState() section mismatch 2..4 != 4..6\n");
}

TEST_CASE("masked averages sum the selected positions of each line") {
  TValueProfile profile = profileOf({Section(1, 5, 10, 50), Section(1, 1, 7, 7)});
  BitArray mask;
  mask.set(1, true);
  mask.set(5, true);
  CHECK(profile.maskedAverage(mask) == doctest::Approx(30));
  mask.set(6, true);
  CHECK(profile.maskedAverage(mask) == doctest::Approx((10.0 + 50.0 + 7.0) / 3));
  CHECK(profile.maskedAverage(BitArray()) == 0);
  CHECK(profile.maskedAverage(BitArray(true)) == doctest::Approx((10 + 20 + 30 + 40 + 50 + 7) / 6.0));
}

TEST_CASE("the split constructor moves the tail into a new profile") {
  TValueProfile source = profileOf({Section(1, 4, 0, 30), Section(1, 2, 5, 5)});
  source.setDecimals(TParam<int32_t>(2));
  TValueProfile tail(source, 3);
  checkSections(source, {{1, 2, 0, 10, 0}});
  checkSections(tail, {{1, 2, 20, 30, 0}, {3, 4, 5, 5, 0}});
  TValueProfile none(source, 1);
  CHECK_FALSE(none.hasSections());
  CHECK(source.sectionCount() == 1);
  TValueProfile copy = source;
  CHECK(copy == source);
  copy.setDecimals(TParam<int32_t>(3));
  CHECK(copy != source);
}

TEST_CASE("section helpers") {
  Section s(2, 6, 10, 30);
  CHECK(s.getSlope() == doctest::Approx(5));
  CHECK(s.findCrossing(10) == 2);
  CHECK(s.findCrossing(21) == 5);
  CHECK(s.findCrossing(99) == -1);
  CHECK(Section(2, 6, 30, 10).findCrossing(21) == 4);
  CHECK(s.moveTo(10));
  CHECK(s.getEnd() == 14);
  CHECK_FALSE(s.split(10).isValid());
  CHECK_FALSE(s.split(20).isValid());
  CHECK(s.isFlat(20));
  CHECK_FALSE(s.isFlat(19));
  TValueProfile::TPercentMatch match(100, 99);
  CHECK(match.withinPercent(1));
  CHECK_FALSE(match.withinPercent(0.5));
  TValueProfile::TPercentMatch opposite(-1, 1);
  CHECK_FALSE(opposite.withinPercent(99));
  opposite.force();
  CHECK(opposite.withinPercent(0));
}
}
