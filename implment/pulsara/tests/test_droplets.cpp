// Droplet classes, tip and gauge pressure, rate conversions and the droplet-class soft keys.
#include <doctest/doctest.h>

#include <string>

#include "base/tests/logCapture.h"
#include "implment/pulsara/src/calculations/dropletCalculations.h"
#include "implment/pulsara/src/calculations/dropletSelection.h"
#include "tests/support/testFolder.h"

using namespace Pulsara;

namespace {

constexpr float N = kNoBoundary;

// Classes 3 (fine) to 6 (very coarse) between 1 and 6 bar; boundaries 1 and 2 do not exist.
TNozzleData fineToVeryCoarse() {
  const float boundaries[kDropletBoundaries] = {N, N, 4.0f, 2.5f, 1.6f, 1.0f, N, N};
  return TNozzleData("T-03", 1.0f, 6.0f, 1.136f, boundaries, true);
}

TNozzleData noClass() {
  const float boundaries[kDropletBoundaries] = {N, N, N, N, N, N, N, N};
  return TNozzleData("T-none", 1.0f, 6.0f, 1.0f, boundaries, false);
}

}  // namespace

TEST_SUITE("pulsara") {

TEST_CASE("droplet classes of a nozzle and their pressures") {
  const TNozzleData nozzle = fineToVeryCoarse();
  CHECK_FALSE(dropletClassIsValid(nozzle, 1));
  CHECK_FALSE(dropletClassIsValid(nozzle, 2));
  CHECK(dropletClassPressureRange(nozzle, 3) == std::make_pair(4.0f, 6.0f));  // up to the maximum
  CHECK(dropletClassPressureRange(nozzle, 5) == std::make_pair(1.6f, 2.5f));
  CHECK_FALSE(dropletClassIsValid(nozzle, 7));
  CHECK(dropletClassValidRange(nozzle) == std::make_pair(3, 6));
  CHECK(dropletClassValidCount(nozzle) == 4);
  CHECK(dropletClassValidRange(noClass()) == std::make_pair(0, 0));
  CHECK(dropletClassValidCount(noClass()) == 0);
  for (int32_t c : {0, 9, -1}) CHECK(dropletClassPressureRange(nozzle, c) == std::make_pair(-1.0f, -1.0f));

  const struct {
    float pressure;
    int32_t dropletClass;
  } atPressure[] = {{0.9f, 0}, {1.0f, 6}, {1.6f, 5}, {2.0f, 5}, {4.0f, 3}, {3.9f, 4}, {6.0f, 3}, {6.1f, 0}};
  for (const auto& c : atPressure) {
    CAPTURE(c.pressure);
    CHECK(dropletClassAtPressure(nozzle, c.pressure) == c.dropletClass);
  }
  CHECK(nozzlePressureInRange(nozzle, 6.0f));
  CHECK_FALSE(nozzlePressureInRange(nozzle, 0.99f));
  CHECK(nozzleFlowInRange(nozzle, nozzle.getMinFlow()));
  CHECK_FALSE(nozzleFlowInRange(nozzle, nozzle.getMaxFlow() * 1.01f));

  CHECK(dropletClassName(3) == "F ");
  CHECK(dropletClassName(9) == "--");
  CHECK(dropletClassLongName(8) == "Ultra Coarse");
  CHECK(dropletClassColour(2) == TRgb{239, 65, 49});
  CHECK(dropletClassColour(10) == TRgb{0, 0, 0});
  CHECK(dropletClassColour(0) == TRgb{180, 187, 177});
}

TEST_CASE("tip and gauge pressure with both methods") {
  REQUIRE(setTipPressureMethod(0));
  CHECK(getECSTipPressure(0.0f, 3.0f) == doctest::Approx(3.0f - 0.0004f));
  const float tip = getECSTipPressure(1.5f, 3.0f);
  CHECK(tip < 3.0f);
  CHECK_FALSE(setTipPressureMethod(2));
  CHECK(getECSTipPressure(1.5f, 3.0f) == tip);  // still method 0
  // The gauge pressure found lies within the last step above the one that gives the tip pressure.
  for (uint32_t method : {0u, 1u}) {
    CAPTURE(method);
    REQUIRE(setTipPressureMethod(method));
    for (float wanted : {1.0f, 2.5f, 4.0f}) {
      const float gauge = getECSGaugePressure(1.2f, wanted);
      CHECK(getECSTipPressure(1.2f, gauge) >= wanted - 0.01f);
      CHECK(getECSTipPressure(1.2f, gauge - 0.01f) <= wanted + 0.01f);
    }
  }
  CHECK(getECSTipPressure(1.2f, 3.0f) != doctest::Approx(tip));
  REQUIRE(setTipPressureMethod(0));

  TestFolder folder;
  StdoutCapture capture(folder / "out");
  getECSGaugePressure(60.0f, 3.0f);  // the loss of so large a flow outgrows every gauge pressure
  const std::string output = capture.finish();
  CHECK(output.find(" ERROR in getECSGaugePressure i>100  nTip Pressure: 3 GaugePressure: ") == 0);
  CHECK(output.find("ERROR", 5) == std::string::npos);
}

TEST_CASE("rate and flow conversions") {
  // 2 m/s, 200 l/ha, 0.5 m spacing: 1.2 l/min per nozzle, and back.
  CHECK(flowFromRate(2.0f, 200.0f, 0.5f) == doctest::Approx(1.2f));
  CHECK(rateFromFlow(2.0f, 1.2f, 0.5f) == doctest::Approx(200.0f));
  CHECK(rateFromFlow(0.0f, 1.2f, 0.5f) == 0.0f);
  CHECK(rateFromFlow(2.0f, 1.2f, 0.0f) == 0.0f);
  CHECK(pressureFromFlow(2.0f, 1, 1.0f, 1.0f, 3.0f) == doctest::Approx(12.0f));
  CHECK(pressureFromFlow(2.0f, 0, 1.0f, 1.0f, 3.0f) == 0.0f);
  CHECK(pressureFromFlow(2.0f, 1, 1.0f, 0.0f, 3.0f) == 0.0f);
}

TEST_CASE("droplet-class soft keys") {
  std::vector<TDropletClassEntry> list;
  buildDropletClassList(list, fineToVeryCoarse(), 5, 4, 8, true);
  REQUIRE(list.size() == 5);
  const char* names[] = {"F ", "M ", "C ", "VC", "XC"};
  for (int i = 0; i < 5; ++i) {
    CAPTURE(i);
    CHECK(list[i].name == names[i]);
    CHECK(list[i].dropletClass == 3 + i);
    CHECK(list[i].inValidRange == (i < 4));
    CHECK(list[i].inAllowedRange == (i >= 1));
  }
  buildDropletClassList(list, noClass(), 5, 1, 8, true);
  CHECK(list[0].name == "--");
  CHECK(list[4].dropletClass == 4);
  buildDropletClassList(list, fineToVeryCoarse(), 8, 1, 8, false);
  CHECK(list.front().dropletClass == 6);  // valid ones inserted at the front
  CHECK(list.back().dropletClass == 9);   // capped at 9

  const struct {
    uint32_t count, current, index;
    bool add;
    uint32_t expected;
  } toggles[] = {
      {5, 0b00110, 4, true, 0b11110},  {5, 0b00110, 1, false, 0b00100}, {5, 0b00110, 2, false, 0b00010},
      {5, 0b01110, 2, false, 0b00010}, {2, 0b01, 0, false, 0b10},       {3, 0b010, 1, false, 0b010},
      {5, 0b00110, 7, true, 0b11110},  {1, 0b1, 0, false, 1},           {5, 0, 3, true, 0b01000},
      {5, 0, 3, false, 1},             {5, 0b00100, 0, true, 0b00111},  {5, 0b11000, 40, true, 0b11000},
  };
  for (const auto& t : toggles) {
    CAPTURE(t.current);
    CAPTURE(t.index);
    CHECK(dropletSelectionToggle(t.count, t.current, t.index, t.add) == t.expected);
  }
  CHECK(isContiguous(0b0111000));
  CHECK_FALSE(isContiguous(0b0101));
  CHECK_FALSE(isContiguous(0));
  CHECK(countLeadingZeros(0) == 32);
  CHECK(countTrailingZeros(0b1000) == 3);
  CHECK(withMasked(0xF0F0, 0x00FF, 0x1234) == 0xF034);
  uint32_t bits = 0xFF;
  clearBits(bits, 0x0F);
  CHECK(bits == 0xF0);

  const TNozzleData nozzle = fineToVeryCoarse();
  int32_t low = 8, high = 1;
  clampToValidRange(nozzle, low, high);
  CHECK(low == 3);
  CHECK(high == 6);
  // Class 2 is clamped to class 3, which is then the window on its own.
  CHECK(pressureWindowForClasses(nozzle, 2, 9) == std::make_pair(4.0f, 6.0f));
  CHECK(pressureWindowForClasses(nozzle, 4, 5) == std::make_pair(1.6f, 4.0f));
}
}
