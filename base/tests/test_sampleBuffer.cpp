// Tests of the sample buffer: size checks, the window mean, the spread and the limits.
#include <doctest/doctest.h>

#include <cmath>
#include <limits>

#include "base/src/values/sampleBuffer.h"

TEST_SUITE("base") {
  TEST_CASE("sample buffer sizes are corrected into a valid window") {
    struct Case {
      uint32_t n, avg, first;
      uint32_t wantN, wantAvg, wantFirst;
    };
    const Case cases[] = {
        {0, 0, 0, 1, 1, 0},       // no samples: one
        {40, 0, 0, 40, 40, 0},    // no window: the whole history
        {40, 50, 0, 40, 40, 0},   // window larger than the history
        {40, 20, 30, 40, 20, 20}, // window past the end: moved back
        {40, 20, 10, 40, 20, 10}, // valid
        {10, 5, 0xFFFFFFFFu, 10, 5, 5},  // an index that would wrap a sum
    };
    for (const Case& c : cases) {
      CAPTURE(c.n);
      CAPTURE(c.avg);
      CAPTURE(c.first);
      SampleBuffer buffer(c.n, c.avg, c.first);
      CHECK(buffer.getSampleCount() == c.wantN);
      CHECK(buffer.getAverageCount() == c.wantAvg);
      CHECK(buffer.getFirstAverageIndex() == c.wantFirst);
    }
  }

  TEST_CASE("the window mean leaves out the newest samples") {
    SampleBuffer buffer(40, 20, 10);
    for (int i = 1; i <= 10; ++i) buffer.addSample(i);
    CHECK(buffer.getMean() == 0.0);  // nothing has reached the window yet
    buffer.addSample(11);
    CHECK(buffer.getMean() == doctest::Approx(1.0 / 20.0));  // the first sample entered
    for (int i = 12; i <= 45; ++i) buffer.addSample(i);
    // Newest 45; the window holds indices 10..29: the values 35 down to 16.
    CHECK(buffer.getMean() == doctest::Approx((35.0 + 16.0) / 2.0));
    // The spread is over the whole history (45 down to 6).
    CHECK(buffer.getDeviation() == doctest::Approx(std::max(45.0 - 25.5, 25.5 - 6.0)));
    CHECK(buffer.getDeviationPercent() == doctest::Approx(buffer.getDeviation() * 100.0 / 25.5));
  }

  TEST_CASE("sample buffer limits hold only for a full history") {
    using libbase::TParam;
    SampleBuffer buffer(40, 20, 10);
    buffer.setLimits(TParam<double>(2.0), TParam<double>(false), TParam<double>(750.0), TParam<double>(false));
    for (int i = 0; i < 39; ++i) buffer.addSample(1000.0);
    CHECK_FALSE(buffer.isFull());
    CHECK_FALSE(buffer.isWithinLimits());
    buffer.addSample(1000.0);
    CHECK(buffer.isWithinLimits());
    CHECK(buffer.getDeviationPercent() == 0.0);

    buffer.addSample(1100.0);  // 10 % off the mean
    CHECK_FALSE(buffer.isWithinLimits());

    buffer.clear();  // limits and sizes stay, the history goes
    CHECK(buffer.getSampleCount() == 40);
    for (int i = 0; i < 40; ++i) buffer.addSample(700.0);
    CHECK_FALSE(buffer.isWithinLimits());  // mean below the minimum

    // A constant 0: the percent spread is 100, so a percent limit below 100 fails.
    buffer.clear();
    for (int i = 0; i < 40; ++i) buffer.addSample(0.0);
    CHECK(buffer.getDeviationPercent() == 100.0);
    buffer.setLimits(TParam<double>(2.0), TParam<double>(false), TParam<double>(false), TParam<double>(false));
    CHECK_FALSE(buffer.isWithinLimits());
    buffer.setLimits(TParam<double>(false), TParam<double>(0.2), TParam<double>(false), TParam<double>(1.0));
    CHECK(buffer.isWithinLimits());

    // A NaN sample fails every limit that is set.
    buffer.addSample(std::numeric_limits<double>::quiet_NaN());
    CHECK_FALSE(buffer.isWithinLimits());
  }

  TEST_CASE("resizing a sample buffer empties it") {
    SampleBuffer buffer(4, 2, 1);
    for (int i = 0; i < 4; ++i) buffer.addSample(5.0);
    CHECK(buffer.isFull());
    CHECK(buffer.getMean() == 5.0);
    buffer.setSampleBufferSize(8, 4, 2);
    CHECK_FALSE(buffer.isFull());
    CHECK(buffer.getMean() == 0.0);
    CHECK(buffer.getDeviation() == 0.0);
  }
}
