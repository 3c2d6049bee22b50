// Time helpers: packed decimal forms, record arithmetic, the frozen clock and the stopwatches.
#include "platform/linux/base/src/util/timeHelpers.h"

#include <doctest/doctest.h>

namespace {
timeval tv(long seconds, long microseconds) {
  timeval record;
  record.tv_sec = seconds;
  record.tv_usec = microseconds;
  return record;
}

// Lets the clocks run again at the end of a case that froze them: the freeze is process-wide and
// the cases after it in this process measure real time.
struct ClockThawer {
  ClockThawer() = default;
  ClockThawer(const ClockThawer&) = delete;
  ClockThawer& operator=(const ClockThawer&) = delete;
  ~ClockThawer() { timeClearFixedTime(); }
};
}  // namespace

TEST_SUITE("base") {
TEST_CASE("hhmmss forms convert both ways and cut the fraction to milliseconds") {
  const timeval afternoon = timeMake(2024, 5, 17, 13, 5, 9, 250000);
  CHECK(timeToHhmmss(afternoon) == doctest::Approx(130509.25));
  timeval back = timeFromHhmmss(130509.25);
  CHECK(back.tv_sec == 47109);
  CHECK(back.tv_usec == 250000);
  back = timeFromHhmmss(130509.2496);
  CHECK(back.tv_sec == 47109);
  CHECK(back.tv_usec == 249000);
  CHECK(msOfDayFromHhmmss(130509.25) == 47109250u);
  CHECK(hhmmssFromMs(47109250) == doctest::Approx(130509.25));
  CHECK(timeCombineDateMs(240517, 47109250) == doctest::Approx(240517130509.25));
}

TEST_CASE("day-of-year and yymmddhhmmss forms") {
  const time_t feb1 = timeMakeDate(2024, 2, 1).tv_sec;
  CHECK(timeDateYyddd(&feb1) == 24032);
  const timeval fromYyddd = timeFromYydddHhmmss(24032, 0.0, true);
  CHECK(fromYyddd.tv_sec == feb1);
  CHECK(timeFromYydddHhmmss(24366, 235959.5, true).tv_sec == timeMake(2024, 12, 31, 23, 59, 59, 0).tv_sec);
  CHECK(timeToYymmddhhmmss(timeMake(2024, 3, 2, 9, 5, 7, 123000)) == doctest::Approx(240302090507.123));
  const tm broken = timeToTm(timeMake(2001, 7, 8, 1, 2, 3, 0));
  CHECK(broken.tm_year == 101);
  CHECK(broken.tm_mon == 6);
  CHECK(broken.tm_mday == 8);
  tm copy = broken;
  CHECK(timeMakeUtc(&copy) == timeMake(2001, 7, 8, 1, 2, 3, 0).tv_sec);
}

TEST_CASE("record arithmetic and comparisons") {
  timeval out;
  CHECK(timevalEqual(timevalFromSeconds(out, tv(10, 900000), 0.2), tv(11, 100000)));
  CHECK(timevalEqual(timevalFromSeconds(out, tv(10, 900000), -0.95), tv(9, 950000)));
  CHECK(timevalEqual(timevalFromSeconds(out, tv(10, 0), 2.5), tv(12, 500000)));
  CHECK(timevalEqual(timevalFromMs(1500), tv(1, 500000)));
  CHECK(timevalEqual(timevalFromMs(-1500), tv(-1, -500000)));
  CHECK(timevalToMsOfDay(tv(86401, 2000)) == 1002u);
  CHECK(timevalLess(tv(5, 10), tv(5, 20)));
  CHECK_FALSE(timevalLess(tv(6, 0), tv(5, 999999)));
  CHECK_FALSE(timevalGreater(tv(5, 5), tv(5, 5)));
  CHECK(timevalGreater(tv(6, 0), tv(5, 999999)));
  CHECK(timevalNotEqual(tv(1, 0), tv(1, 1)));
  CHECK(timevalDiffSeconds(tv(3, 250000), tv(1, 500000)) == doctest::Approx(1.75));
}

TEST_CASE_FIXTURE(ClockThawer, "a frozen clock returns the frozen record every time") {
  const double before = timeGetSeconds();
  CHECK(before >= 0.0);
  timeSetFixedTime(tv(1700000000, 123456));
  timeval a;
  timeval b;
  timeGetTimeOfDay(a);
  timeGetTimeOfDay(b);
  CHECK(timevalEqual(a, tv(1700000000, 123456)));
  CHECK(timevalEqual(a, b));
  CHECK(timeGetSeconds() == timeGetSeconds());
  timeSetFixedTime(1.5);
  CHECK(timevalEqual(timeNow(), tv(1700000001, 623456)));
  timeClearFixedTime();
  CHECK(timeGetSeconds() >= before);
  CHECK(timeGetTimeOfDay().tv_sec != 1700000001);
}

TEST_CASE_FIXTURE(ClockThawer, "the stopwatch keeps its time across stop and resume") {
  TStopWatch idle;
  CHECK(idle.elapsed() == 0.0);
  // A frozen clock moved by hand makes the measurement exact.
  timeSetFixedTime(tv(1000, 0));
  TStopWatch watch(true);
  timeSetFixedTime(tv(1002, 0));
  watch.stop();
  CHECK(watch.elapsed() == doctest::Approx(2.0));
  timeSetFixedTime(tv(1010, 0));
  CHECK(watch.elapsedMs() == 2000);
  watch.resume();
  timeSetFixedTime(tv(1011, 500000));
  CHECK(watch.elapsed() == doctest::Approx(3.5));
  watch.resume();  // running: nothing changes
  CHECK(watch.elapsed() == doctest::Approx(3.5));
}

TEST_CASE("the CPU meter measures its own process") {
  TCpuWatch cpu;
  volatile double sink = 0;
  for (int i = 0; i < 2000000; ++i) sink = sink + i * 0.5;
  cpu.stop();
  CHECK(cpu.seconds(2) >= cpu.seconds(0));
  CHECK(cpu.seconds(0) >= 0.0);
  CHECK(cpu.seconds(3) == -1.0);
  CHECK(cpu.ms(3) == -1000);
}
}
