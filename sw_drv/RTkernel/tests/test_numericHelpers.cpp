// Tests of the numeric helpers.
#include <doctest/doctest.h>

#include <cmath>
#include <limits>

#include "sw_drv/RTkernel/linux/src/numericHelpers.h"

TEST_SUITE("threads") {

TEST_CASE("rounding to a step and digit counts") {
  CHECK(roundToStep(0.26, 0.5) == doctest::Approx(0.5));
  CHECK(floorToStep(0.74, 0.5) == doctest::Approx(0.5));
  CHECK(ceilToStep(0.26, 0.5) == doctest::Approx(0.5));
  CHECK(roundToStep(-0.3, 0.5) == doctest::Approx(-0.5));
  CHECK(equalAtStep(1.1, 1.2, 0.5));
  CHECK_FALSE(equalAtStep(1.2, 1.3, 0.5));

  struct Case {
    double x;
    int32_t digits;
  };
  const Case cases[] = {{0.3, 1}, {9.6, 2}, {123.4, 3}, {-99.5, 3}, {0.0, 1}, {1e6, 7}};
  for (const Case& c : cases) {
    CAPTURE(c.x);
    CHECK(decimalDigits(c.x) == c.digits);
  }
  CHECK(decimalDigits(std::numeric_limits<double>::infinity()) == 1);  // returns, does not loop
  CHECK(decimalDigits(std::nan("")) == 1);
}

TEST_CASE("minimum maximum and clamping") {
  CHECK(maxInt(-3, 2) == 2);
  CHECK(minInt(-3, 2) == -3);
  CHECK(maxDouble(1.5, -1.0) == 1.5);
  CHECK(minDouble(1.5, -1.0) == -1.0);
  CHECK(clampInt(7, 10, 5) == 5);  // low above high yields high
  CHECK(clampInt(-4, 0, 10) == 0);
  CHECK(clampInt(4, 0, 10) == 4);
  CHECK(clampDouble(12.5, 0.0, 10.0) == 10.0);
}

TEST_CASE("memory wrappers and bounded memory probes") {
  unsigned char bytes[4] = {1, 2, 3, 4};
  unsigned char copy[4] = {0, 0, 0, 0};
  CHECK(memCopy(copy, bytes, 4) == copy);
  CHECK(copy[3] == 4);
  CHECK(memSet(bytes, 0x1FF, 4) == bytes);
  CHECK(bytes[0] == 0xFF);
  CHECK(bytes[3] == 0xFF);

  const uint32_t largest = largestAllocatable(1000);
  CHECK(largest >= 1000u);
  CHECK(largest <= kAllocationProbeLimit);
  const uint32_t blocks = countAllocatable(1024 * 1024);
  CHECK(blocks >= 1u);
  CHECK(static_cast<uint64_t>(blocks) * 1024 * 1024 <= kAllocationProbeLimit);
}

}  // TEST_SUITE
