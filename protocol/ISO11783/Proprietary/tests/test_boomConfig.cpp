// The boom configuration record: ranges, derived starts and totals, and its comparison.
#include <doctest/doctest.h>

#include "protocol/ISO11783/Proprietary/src/boomconfig/boomConfig.h"

using BoomConfig::TBoomConfig;

TEST_SUITE("pulsara") {

TEST_CASE("a range triplet overrides sections and the starts and total follow") {
  TBoomConfig boom(1);
  boom.setSections(3, 4);
  boom.setRange(2, 3, 6);
  CHECK(boom.getSectionCount() == 3);
  CHECK(boom.getSectionNozzles(0) == 4);
  CHECK(boom.getSectionNozzles(1) == 6);
  CHECK(boom.getSectionNozzles(2) == 6);
  CHECK(boom.getSectionNozzles(3) == 0);
  CHECK(boom.getSectionStart(0) == 0);
  CHECK(boom.getSectionStart(1) == 4);
  CHECK(boom.getSectionStart(2) == 10);
  CHECK(boom.getSectionStart(3) == 16);
  CHECK(boom.getNozzleCount() == 16);
  CHECK(boom.getRanges().size() == 1);
}

TEST_CASE("triplets outside the sections change nothing and a reversed one is kept but touches nothing") {
  TBoomConfig boom;
  boom.setSections(3, 4);
  const TBoomConfig before = boom;
  boom.setRange(0, 2, 5);
  boom.setRange(1, 4, 5);
  CHECK(boom == before);
  boom.setRange(3, 2, 5);
  CHECK(boom.getNozzleCount() == 12);
  CHECK(boom.getRanges().size() == 1);
  CHECK(boom != before);
  boom.setRange(200, 2, 5);  // far past the last: still no section outside the list
  CHECK(boom.getNozzleCount() == 12);
}

TEST_CASE("section starts wrap at 256 while the first nozzles and the total do not") {
  TBoomConfig boom;
  boom.setSections(3, 100);
  boom.setRange(1, 1, 200);
  CHECK(boom.getSectionStart(1) == 200);
  CHECK(boom.getSectionStart(2) == 44);
  CHECK(boom.getSectionFirstNozzle(0) == 0);
  CHECK(boom.getSectionFirstNozzle(1) == 200);
  CHECK(boom.getSectionFirstNozzle(2) == 300);
  CHECK(boom.getSectionFirstNozzle(3) == 400);  // past the end: the total
  CHECK(boom.getNozzleCount() == 400);
}

TEST_CASE("the same sections written with other triplets or for another boom compare unequal") {
  TBoomConfig a(1), b(1), c(2);
  a.setSections(2, 4);
  a.setRange(1, 2, 6);
  b.setSections(2, 6);
  c.setSections(2, 6);
  CHECK(a.getSectionNozzles(0) == b.getSectionNozzles(0));
  CHECK(a != b);
  CHECK(b != c);
  TBoomConfig d(1);
  d.setSections(2, 6);
  CHECK(b == d);
  CHECK(TBoomConfig() == TBoomConfig(255));
}

}  // TEST_SUITE
