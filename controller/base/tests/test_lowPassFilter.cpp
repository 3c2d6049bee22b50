// Tests of the first-order low-pass filter and the clamp helper.
#include <doctest/doctest.h>

#include <cmath>
#include <limits>

#include "controller/base/src/clamp.h"
#include "controller/base/src/lowPassFilter.h"

TEST_SUITE("ctrl") {
  TEST_CASE("low-pass filter parameters follow the stored two-pi constant") {
    libbase::LowPassFilter filter(100.0, 1.0);
    CHECK(filter.getTimeConstant() == doctest::Approx(1.0 / 6.2831854).epsilon(1e-12));
    const double gain = 1.0 / (100.0 / 6.2831854 + 1.0);
    CHECK(filter.getGain() == doctest::Approx(0.0591174).epsilon(1e-6));
    CHECK(filter.process(1.0) == doctest::Approx(gain).epsilon(1e-12));
    CHECK(filter.process(1.0) == doctest::Approx(gain + gain * (1.0 - gain)).epsilon(1e-12));

    // The sensors' settings: 20 Hz, 0.3 Hz.
    libbase::LowPassFilter sensor(20.0, 0.3);
    CHECK(sensor.getGain() == doctest::Approx(0.0861).epsilon(1e-3));
  }

  TEST_CASE("low-pass filter with frequencies that are not positive") {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
      double sample, cutOff, gain;
    };
    // No cut-off: the output holds; no sample frequency: the output follows the input.
    const Case cases[] = {{100.0, 0.0, 0.0}, {100.0, -1.0, 0.0}, {100.0, nan, 0.0}, {0.0, 1.0, 1.0}, {-5.0, 1.0, 1.0},
                          {nan, 1.0, 1.0}};
    for (const Case& c : cases) {
      CAPTURE(c.sample);
      CAPTURE(c.cutOff);
      libbase::LowPassFilter filter(c.sample, c.cutOff);
      CHECK(filter.getGain() == c.gain);
      CHECK(filter.process(3.0) == 3.0 * c.gain);
      CHECK_FALSE(std::isnan(filter.getSampleFrequency()));
      CHECK_FALSE(std::isnan(filter.getCutOffFrequency()));
    }
  }

  TEST_CASE("new low-pass parameters keep the running output") {
    libbase::LowPassFilter filter(10.0, 0.0);
    filter.setParameters(0.0, 1.0);  // gain 1
    CHECK(filter.process(4.0) == 4.0);
    filter.setParameters(10.0, 1.0);
    const double gain = filter.getGain();
    CHECK(filter.process(4.0) == 4.0);  // no jump back to 0
    CHECK(filter.process(5.0) == doctest::Approx(4.0 + gain));
  }

  TEST_CASE("clamp keeps values in range and lets high win when the range is inverted") {
    CHECK(libbase::clamp<int>(30, 50, 500) == 50);
    CHECK(libbase::clamp<int>(700, 50, 500) == 500);
    CHECK(libbase::clamp<int>(70, 50, 500) == 70);
    CHECK(libbase::clamp<int>(0, 10, 5) == 5);
    CHECK(libbase::clamp<double>(-0.5, 0.0, 1000.0) == 0.0);
    CHECK(libbase::clamp<double>(1000.5, 0.0, 1000.0) == 1000.0);
  }
}
