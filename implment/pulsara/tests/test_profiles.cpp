// Rate, flow and PWM profiles: the building operations, merges, tails, limits and averages.
#include <doctest/doctest.h>

#include <sstream>
#include <string>

#include "implment/pulsara/src/profiles/pulsaraApplicationRateProfile.h"
#include "implment/pulsara/src/profiles/pulsaraFlowRateProfile.h"
#include "implment/pulsara/src/profiles/pulsaraPwmRangeProfile.h"

using namespace Pulsara;

namespace {

std::string text(const TApplicationRateProfile& profile) {
  std::ostringstream out;
  for (const auto& s : profile.segments())
    out << "[" << s.getFirst() << ".." << s.getLast() << " " << s.getFirstRate() << " " << s.getLastRate() << "]";
  return out.str();
}

std::string text(const TFlowRateProfile& profile) {
  std::ostringstream out;
  for (const auto& s : profile.segments()) out << "[" << s.getFirst() << ".." << s.getLast() << " " << s.getRate() << "]";
  return out.str();
}

std::string text(const TPwmRangeProfile& profile) {
  std::ostringstream out;
  for (const auto& s : profile.segments())
    out << "[" << s.getFirst() << ".." << s.getLast() << " " << s.getExactFirstPwm() << " " << s.getExactLastPwm()
        << " s" << s.getLimitState() << "]";
  return out.str();
}

BitArray activeNozzles(std::initializer_list<uint32_t> nozzles, uint32_t size = 0) {
  BitArray mask;
  for (uint32_t n : nozzles) mask.set(n - 1, true);
  mask.setSize(size);
  return mask;
}

}  // namespace

TEST_SUITE("pulsara") {

TEST_CASE("application rates: setApplRate keeps one segment per range and no holes") {
  struct Step {
    uint16_t first, last;
    uint32_t firstRate, lastRate;
  };
  const struct {
    const char* what;
    std::vector<Step> steps;
    const char* expected;
  } cases[] = {
      {"hole before the range", {{3, 5, 70, 70}}, "[1..2 0 0][3..5 70 70]"},
      {"inside one segment", {{1, 10, 100, 100}, {4, 6, 50, 80}}, "[1..3 100 100][4..6 50 80][7..10 100 100]"},
      {"inside and past the end", {{1, 10, 100, 190}, {4, 15, 5, 6}}, "[1..3 100 120][4..15 5 6]"},
      {"over several segments", {{1, 4, 1, 1}, {5, 8, 2, 2}, {9, 12, 3, 3}, {3, 10, 7, 7}},
       "[1..2 1 1][3..10 7 7][11..12 3 3]"},
      {"from the first nozzle of a segment", {{1, 4, 1, 1}, {5, 8, 2, 2}, {5, 6, 9, 9}},
       "[1..4 1 1][5..6 9 9][7..8 2 2]"},
      {"right after the end", {{1, 4, 1, 1}, {5, 6, 2, 2}}, "[1..4 1 1][5..6 2 2]"},
      {"first 0 changes nothing", {{1, 4, 1, 1}, {0, 5, 2, 2}}, "[1..4 1 1]"},
      {"reversed range changes nothing", {{1, 4, 1, 1}, {6, 5, 2, 2}}, "[1..4 1 1]"},
  };
  for (const auto& c : cases) {
    CAPTURE(c.what);
    TApplicationRateProfile profile;
    for (const Step& s : c.steps) profile.setApplRate(s.first, s.last, s.firstRate, s.lastRate);
    CHECK(text(profile) == c.expected);
  }
}

TEST_CASE("application rates: lines and averages and flows") {
  const TApplicationRateProfileSegment rising(1, 11, 100, 200);
  CHECK(rising.getRateAt(6) == 150);
  CHECK(rising.getRateAt(21) == 300);  // extrapolated
  CHECK(rising.getRateAt(0) == 0);
  CHECK(TApplicationRateProfileSegment(1, 11, 200, 100).getRateAt(40) == 0);
  CHECK(TApplicationRateProfileSegment(5, 4, 1, 1).getRateAt(5) == 0);

  TApplicationRateProfile profile;
  profile.setApplRate(1, 4, 100, 100);
  profile.setApplRate(5, 8, 200, 400);
  CHECK(profile.getRate(0) == 0);
  CHECK(profile.getRate(9) == 0);
  CHECK(profile.getRate(6) == 266);
  CHECK(profile.getMaxRate() == 400);
  CHECK(profile.getAverageRate(5, 4) == 0);
  CHECK(profile.getAverageRate(1, 8) == (400 + 1200) / 8);
  CHECK(profile.getAverageRate(3, 5) == (100 + 100 + 200) / 3);
  CHECK(profile.getAverageRate(1, 8, activeNozzles({1, 8})) == 250);
  CHECK(profile.getAverageRate(1, 8, BitArray()) == 0);
  // Mid rates weighted by active nozzles: (100 x 2 + 300 x 1) / 3.
  CHECK(profile.getAverageRate(activeNozzles({1, 2, 6})) == 166);
  CHECK(profile.getTotalFlow(1.0f, activeNozzles({1, 2, 6})) == 5);

  const TApplicationRateProfile masked(profile, activeNozzles({2, 3, 6, 7}));
  CHECK(text(masked) == "[1..1 0 0][2..3 100 100][4..4 0 0][5..5 0 0][6..7 266 333][8..8 0 0]");
}

TEST_CASE("application rates: merging and tails") {
  TApplicationRateProfile flat;
  flat.setApplRate(1, 5, 100, 100);
  flat.setApplRate(6, 8, 100, 100);
  flat.mergeSegments(0);
  CHECK(text(flat) == "[1..8 100 100]");

  auto oneAndLine = [](bool strict) {
    TApplicationRateProfile p;
    p.setApplRate(1, 1, 100, 100);
    p.setApplRate(2, 5, 110, 140);
    p.strictMerge = strict;
    p.mergeSegments(0);
    return text(p);
  };
  CHECK(oneAndLine(false) == "[1..5 100 140]");
  CHECK(oneAndLine(true) == "[1..1 100 100][2..5 110 140]");

  TApplicationRateProfile apart;
  apart.setApplRate(1, 4, 100, 100);
  apart.setApplRate(5, 8, 110, 110);
  apart.mergeSegments(5);
  CHECK(apart.getSegmentCount() == 2);
  apart.mergeSegments(10);
  CHECK(text(apart) == "[1..8 100 110]");

  TApplicationRateProfile source;
  source.setApplRate(1, 10, 100, 190);
  const TApplicationRateProfile tail = TApplicationRateProfile::tailFrom(source, 4);
  CHECK(text(source) == "[1..3 100 120]");
  CHECK(text(tail) == "[1..7 130 190]");
  CHECK_FALSE(TApplicationRateProfile::tailFrom(source, 1).hasSegments());
  CHECK_FALSE(TApplicationRateProfile::tailFrom(source, 9).hasSegments());
  CHECK(text(source) == "[1..3 100 120]");

  TApplicationRateProfile cut;
  cut.setApplRate(1, 10, 0, 90);
  CHECK(cut.splitAtNozzles({1, 4, 4, 8, 20}) == 3);
  CHECK(text(cut) == "[1..3 0 20][4..7 30 60][8..10 70 90]");
  CHECK(cut.getSegmentStarts() == std::vector<uint16_t>{1, 4, 8});
  CHECK(cut.appendSegment(TApplicationRateProfileSegment(40, 41, 5, 5)));
  CHECK_FALSE(cut.appendSegment(TApplicationRateProfileSegment()));
  CHECK(cut.getSegment(3) == TApplicationRateProfileSegment(11, 12, 5, 5));
  CHECK_FALSE(cut.getSegment(4).isValid());
}

TEST_CASE("flow rates: holes at the standard rate and equal rates never cut") {
  struct Step {
    uint16_t first, last;
    uint32_t rate;
  };
  const struct {
    const char* what;
    std::vector<Step> steps;
    const char* expected;
  } cases[] = {
      {"constructed", {}, "[1..24 1000]"},
      {"past the end with a hole", {{30, 32, 500}}, "[1..24 1000][25..29 1000][30..32 500]"},
      {"same rate", {{5, 8, 1000}}, "[1..24 1000]"},
      {"inside", {{5, 8, 700}}, "[1..4 1000][5..8 700][9..24 1000]"},
      {"over the end", {{20, 26, 7}}, "[1..19 1000][20..24 7][25..26 7]"},
      {"reversed range changes nothing", {{9, 5, 700}}, "[1..24 1000]"},
      {"first 0 changes nothing", {{0, 5, 700}}, "[1..24 1000]"},
  };
  for (const auto& c : cases) {
    CAPTURE(c.what);
    TFlowRateProfile profile(1000, 24, false);
    for (const Step& s : c.steps) profile.setFlowRate(s.first, s.last, s.rate);
    CHECK(text(profile) == c.expected);
  }
  TFlowRateProfile profile(1000, 24, false);
  profile.setFlowRate(30, 32, 500);
  CHECK(profile.getRate(100) == 1000);
  CHECK(profile.getRate(31) == 500);
  CHECK(profile.countNonStandard() == 1);
  CHECK(profile.getTotalFlow(activeNozzles({1, 31})) == 1500);
  CHECK(profile.getAverageRate(activeNozzles({1, 31, 40})) == 750);  // nozzle 40 is not in the profile
  CHECK(profile.getAverageRate(activeNozzles({40})) == 0);
  TFlowRateProfile first(0, 0, false);
  first.setFlowRate(1, 4, 300);
  CHECK(first.getRate(0) == 300);
  CHECK_FALSE(TFlowRateProfile().hasSegments());
}

TEST_CASE("flow rates: merging relative to the smaller rate and the standard rate and tails") {
  auto merged = [](uint32_t a, uint32_t b, int tolerance) {
    TFlowRateProfile p(a, 4, false);
    p.setFlowRate(5, 8, b);
    p.mergeSegments(tolerance);
    return text(p);
  };
  CHECK(merged(1000, 1090, 10) == "[1..8 1045]");
  CHECK(merged(1000, 1110, 10) == "[1..4 1000][5..8 1110]");
  CHECK(merged(0, 5, 9999) == "[1..4 0][5..8 5]");
  CHECK(merged(0, 5, 10000) == "[1..8 2]");
  CHECK(merged(0, 0, 0) == "[1..8 0]");

  TFlowRateProfile mixed(100, 0, true);
  for (uint32_t rate : {500u, 700u, 500u, 700u}) mixed.appendSegment(TFlowRateProfileSegment(1, 2, rate));
  mixed.updateStdRate();
  CHECK(mixed.getStdRate() == 500);
  TFlowRateProfile tail = TFlowRateProfile::tailFrom(mixed, 4);
  CHECK(text(mixed) == "[1..2 500][3..3 700]");
  CHECK(text(tail) == "[1..1 700][2..3 500][4..5 700]");
  CHECK(tail.getStdRate() == 500);
  CHECK(tail.getApplyInManual());
}

TEST_CASE("PWM ranges: lines and setPwm and averages") {
  const TPwmRangeSegment line(1, 11, 100, 200);
  CHECK(line.getPwmAt(6) == 150);
  CHECK(line.getExactPwmAt(21) == 300);
  CHECK(line.findNozzleForPwm(155) == 7);
  CHECK(line.findNozzleForPwm(100) == 1);
  CHECK(line.findNozzleForPwm(300) == 0);

  TPwmRangeProfile profile;
  profile.setPwm(5, 6, 300, 300);
  CHECK(text(profile) == "[1..4 0 0 s0][5..6 300 300 s0]");
  profile.setPwm(3, 5, 10, 30);
  CHECK(text(profile) == "[1..2 0 0 s0][3..5 10 30 s0][6..6 300 300 s0]");
  profile.setPwm(6, 9, 40, 70);
  CHECK(text(profile) == "[1..2 0 0 s0][3..5 10 30 s0][6..9 40 70 s0]");

  // A range that starts at 0 or ends before it starts changes nothing, also beyond the last nozzle.
  const struct {
    uint16_t first, last;
  } bad[] = {{20, 10}, {6, 5}, {3, 2}, {0, 4}, {0, 0}};
  for (const auto& b : bad) {
    CAPTURE(b.first);
    CAPTURE(b.last);
    TPwmRangeProfile boom;
    boom.setPwm(1, 8, 0, 0);
    boom.setPwm(b.first, b.last, 500, 500);
    CHECK(text(boom) == "[1..8 0 0 s0]");
  }
  TPwmRangeProfile single;
  single.setPwm(1, 11, 100, 200);
  CHECK(single.getAveragePwm(BitArray()) == 0);
  CHECK(single.getAveragePwm(activeNozzles({1, 11})) == 150);
  CHECK(single.getAveragePwm(activeNozzles({2})) == 110);

  TPwmRangeProfile shifted;
  shifted.setPwm(1, 5, 20, 100);
  shifted.offsetPwm(-50);
  CHECK(shifted.getSegment(0).getExactFirstPwm() == -30);
  CHECK(shifted.getSegment(0).getExactLastPwm() == 50);
  CHECK(shifted.getFirstPwm() == 0);
  CHECK(shifted.getPwm(1) == 0);
  shifted.scalePwm(2);
  CHECK(shifted.getLastPwm() == 100);
}

TEST_CASE("PWM ranges: limits and merging and copies of active nozzles") {
  const struct {
    const char* what;
    double pwmFirst, pwmLast;
    const char* expected;
  } cases[] = {
      {"rising from below", 100, 300, "[1..5 200 200 s1][6..11 200 300 s0]"},
      {"wholly below", 100, 100, "[1..11 200 200 s1]"},
      {"inside", 300, 700, "[1..11 300 700 s0]"},
      {"rising above", 600, 1000, "[1..5 600 760 s0][6..11 800 800 s2]"},
      {"falling from above", 1000, 600, "[1..6 800 800 s2][7..11 760 600 s0]"},
  };
  for (const auto& c : cases) {
    CAPTURE(c.what);
    TPwmRangeProfile profile;
    profile.appendSegment(TPwmRangeSegment(1, 11, c.pwmFirst, c.pwmLast));
    profile.applyLimits(200, 800);
    CHECK(text(profile) == c.expected);
  }

  TPwmRangeProfile lines;
  lines.setPwm(1, 5, 100, 140);
  lines.setPwm(6, 10, 150, 190);
  lines.mergeSegments();
  CHECK(text(lines) == "[1..10 100 190 s0]");
  TPwmRangeProfile zero;
  zero.setPwm(1, 5, 0, 0);
  zero.setPwm(6, 10, 0, 0);
  zero.mergeSegments();
  CHECK(zero.getSegmentCount() == 2);
  TPwmRangeProfile forced;
  forced.setPwm(1, 1, 0, 0);
  forced.setPwm(2, 5, 100, 100);
  forced.mergeSegments();
  CHECK(forced.getSegmentCount() == 2);  // the forced side passes, the other compares 0 with 100

  TPwmRangeProfile source;
  source.setPwm(1, 10, 100, 190);
  TPwmRangeProfile target;
  target.setPwm(1, 10, 0, 0);
  target.setActiveFrom(source, activeNozzles({2, 3, 10}, 10));
  // The one-nozzle run at the last mask bit is written as well.
  CHECK(text(target) == "[1..1 0 0 s0][2..3 110 120 s0][4..9 0 0 s0][10..10 190 190 s0]");
  TPwmRangeProfile untouched;
  untouched.setActiveFrom(source, activeNozzles({1}, 10));
  CHECK_FALSE(untouched.hasSegments());

  TPwmRangeProfile limited;
  limited.setPwm(1, 11, 100, 300);
  limited.applyLimits(200, 800);
  const TPwmRangeProfile tail = TPwmRangeProfile::tailFrom(limited, 3);
  CHECK(text(limited) == "[1..2 200 200 s1]");
  CHECK(text(tail) == "[1..3 200 200 s1][4..9 200 300 s0]");
}
}
