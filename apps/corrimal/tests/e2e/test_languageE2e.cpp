// End to end with sim-vt: the operator's language and unit settings at the VT rewrite the
// terminal's texts (the two right-aligned ones stay right-aligned) and its unit labels.
#include <doctest/doctest.h>

#include <string>

#include "apps/corrimal/tests/e2e/corrimalE2eRig.h"

using corrimale2e::TRoad;
using corrimale2e::waitUntil;

namespace {

// A text padded on the left to exactly `width` characters, with something in it.
bool rightAligned(const std::string& text, size_t width) {
  return text.size() == width && text.front() == ' ' && text.back() != ' ';
}

}  // namespace

TEST_SUITE("e2e") {

TEST_CASE("a language change at the VT rewrites the texts and a unit change the unit labels") {
  TRoad road;
  road.startStacks();
  road.startVt({"--mask", "480", "--graphic", "256"});
  road.startDunmere("push\n");
  road.startCorrimal();
  INFO(road.out());
  REQUIRE(road.waitOut("processInit DONE", 90000));
  REQUIRE(waitUntil([&] { return road.shownMask() == corrimale2e::kHomeMask; }, 90000));

  // English first: the menu's title, the About screen's OEM name and version right-aligned,
  // the pressure unit in bar.
  CHECK(road.vtText(22003) == "Main");
  CHECK(rightAligned(road.vtText(22034), 30));
  CHECK(rightAligned(road.vtText(22036), 15));
  CHECK(road.vtValue(27028) == 11126);

  // German: the texts of the German language file, the two still right-aligned.
  REQUIRE(road.vtDo("language de"));
  CHECK(waitUntil([&] { return road.vtText(22003).compare(0, 8, "Hauptmen") == 0; }, 30000));
  CHECK(road.vtText(22004) == "Hilfe");
  CHECK(rightAligned(road.vtText(22034), 30));
  CHECK(rightAligned(road.vtText(22036), 15));

  // Imperial units: pressure in psi, speed and the rest relabelled.
  REQUIRE(road.vtDo("language de units=imperial"));
  CHECK(road.waitVtValue(27028, 11127, 30000));
  CHECK(road.vtValue(27025) == 11121);
  CHECK(road.vtText(22003).compare(0, 8, "Hauptmen") == 0);

  // Back to English and metric.
  REQUIRE(road.vtDo("language en units=metric"));
  CHECK(waitUntil([&] { return road.vtText(22003) == "Main"; }, 30000));
  CHECK(road.waitVtValue(27028, 11126, 30000));
  CHECK(road.vtValue(27025) == 11120);
  CHECK(rightAligned(road.vtText(22034), 30));
}

}  // TEST_SUITE
