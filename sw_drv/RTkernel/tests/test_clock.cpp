// Tests of the process clock, the calendar functions and the optional value.
#include <doctest/doctest.h>

#include "tests/support/testChild.h"

#include <cstring>
#include <ctime>
#include <cstdlib>
#include <string>

#include "sw_drv/RTkernel/linux/src/libbaseParam.h"
#include "sw_drv/RTkernel/linux/src/rtkernel.h"

namespace {

timespec g_lastSet;
int g_setCalls = 0;

int captureClock(const struct timespec* wallClock) {
  g_lastSet = *wallClock;
  ++g_setCalls;
  return 0;
}

struct tm localOf(const timespec& ts) {
  struct tm result;
  const time_t seconds = ts.tv_sec;
  localtime_r(&seconds, &result);
  return result;
}

}  // namespace

TEST_CHILD_BODY(firstClockReading, "first clock reading") { return rtkTimeMs() == 0 && rtkTimeUs64() < 1000 ? 0 : 1; }

TEST_SUITE("threads") {

TEST_CASE("the clock starts at 0 and never goes back") {
  // The first reading of a fresh process, however long it took to get there.
  CHECK(runTestChild("first clock reading") == 0);
  int32_t previous = rtkTimeMs();
  int64_t previousUs = rtkTimeUs64();
  for (int i = 0; i < 20000; ++i) {
    const int32_t now = rtkTimeMs();
    const int64_t nowUs = rtkTimeUs64();
    CHECK(rtkTimeMsDiff(now, previous) >= 0);
    CHECK(nowUs >= previousUs);
    previous = now;
    previousUs = nowUs;
  }
  CHECK(rtkMsToTicks(250) == 250);
  CHECK(rtkGetTicks() - rtkTimeMs() <= 0);
  CHECK(rtkTimeUsAbsolute() > rtkTimeUs64());
}

TEST_CASE("the 32-bit millisecond value wraps and differences stay right") {
  // 100 ms before the wrap, however long this process has run.
  rtkClockSetTestOffset(int64_t(INT32_MAX) - 100 - rtkTimeMs64());
  const int32_t before = rtkTimeMs();
  const int64_t before64 = rtkTimeMs64();
  struct timespec pause = {0, 150 * 1000000};
  nanosleep(&pause, nullptr);
  const int32_t after = rtkTimeMs();
  CHECK(before > 0);
  CHECK(after < 0);  // wrapped
  CHECK(rtkTimeMsDiff(after, before) >= 150);
  CHECK(rtkTimeMsDiff(after, before) < 5000);
  CHECK(rtkTimeMs64() > before64);
  CHECK(rtkTimeMsDiff(INT32_MIN, INT32_MAX) == 1);
  rtkClockSetTestOffset(0);
}

TEST_CASE("time and date formatting") {
  char text[32];
  CHECK(rtkFormatTime(text, sizeof text, TRtkTime{7, 5, 9}, nullptr) == 1);
  CHECK(std::string(text) == "07:05:09");
  CHECK(rtkFormatTime(text, sizeof text, TRtkTime{23, 59, 1}, "h-m") == 1);
  CHECK(std::string(text) == "23-59");

  const TRtkDate march{3, 3, 2024, 0, 0};
  CHECK(rtkFormatDate(text, sizeof text, march, "d.m.cy") == 1);
  CHECK(std::string(text) == "03.03.2024");
  CHECK(rtkFormatDate(text, sizeof text, march, "y") == 1);
  CHECK(std::string(text) == "24");
  CHECK(rtkFormatDate(text, sizeof text, march, nullptr) == 1);
  CHECK(std::string(text) == "03.03.2024");

  CHECK(rtkFormatTime(nullptr, 10, TRtkTime{1, 2, 3}, nullptr) == 0);
  CHECK(rtkFormatDate(nullptr, 10, march, nullptr) == 0);
  // A buffer too small for the text keeps a terminated prefix and reports it.
  char small[6];
  std::memset(small, 'x', sizeof small);
  CHECK(rtkFormatTime(small, sizeof small, TRtkTime{7, 5, 9}, nullptr) == 0);
  CHECK(std::string(small) == "07:05");
  CHECK(rtkFormatDate(small, 0, march, nullptr) == 0);
  CHECK(small[0] == '0');

  CHECK(rtkFormatTimeNow(text, sizeof text, nullptr) == 1);
  CHECK(std::strlen(text) == 8);
}

TEST_CASE("setting the time of day and the date goes through the clock setter in local time") {
  rtkSetClockSetter(&captureClock);

  REQUIRE(rtkSetTimeOfDay(TRtkTime{6, 30, 15}) == 0);
  const struct tm setTime = localOf(g_lastSet);
  TRtkDate today;
  rtkGetDate(&today);
  CHECK(setTime.tm_hour == 6);
  CHECK(setTime.tm_min == 30);
  CHECK(setTime.tm_sec == 15);
  CHECK(setTime.tm_mday == today.day);  // the same local day
  CHECK(setTime.tm_year + 1900 == today.year);

  REQUIRE(rtkSetDate(TRtkDate{29, 2, 2028, 0, 0}) == 0);
  const struct tm setDate = localOf(g_lastSet);
  const TRtkTime now = rtkGetTimeOfDay();
  CHECK(setDate.tm_mday == 29);
  CHECK(setDate.tm_mon == 1);
  CHECK(setDate.tm_year + 1900 == 2028);
  CHECK(std::abs((setDate.tm_hour * 3600 + setDate.tm_min * 60 + setDate.tm_sec) -
                 (now.hour * 3600 + now.minute * 60 + now.second)) <= 2);

  // Times and days that do not exist are refused without touching the clock.
  const int calls = g_setCalls;
  CHECK(rtkSetTimeOfDay(TRtkTime{24, 0, 0}) == -1);
  CHECK(rtkSetTimeOfDay(TRtkTime{1, 60, 0}) == -1);
  CHECK(rtkSetDate(TRtkDate{31, 4, 2025, 0, 0}) == -1);
  CHECK(rtkSetDate(TRtkDate{29, 2, 2025, 0, 0}) == -1);
  CHECK(rtkSetDate(TRtkDate{1, 13, 2025, 0, 0}) == -1);
  CHECK(g_setCalls == calls);
  rtkSetClockSetter(nullptr);
}

TEST_CASE("the reading of today is a plausible calendar date") {
  TRtkDate date;
  CHECK(rtkGetDate(&date) == &date);
  CHECK(date.year >= 2024);
  CHECK(date.month >= 1);
  CHECK(date.month <= 12);
  CHECK(date.day >= 1);
  CHECK(date.day <= 31);
  CHECK(date.weekday <= 6);
  CHECK(rtkGetDate(nullptr) == nullptr);
}

TEST_CASE("TParam holds an optional value") {
  const libbase::TParam<unsigned short> unset;
  CHECK_FALSE(unset.isSet());
  CHECK(unset.get() == 0);
  const libbase::TParam<unsigned int> flagOnly(true);
  CHECK(flagOnly.isSet());
  CHECK(flagOnly.get() == 0u);
  const libbase::TParam<double> fromInt(3);  // an integer is a value, never the flag
  CHECK(fromInt.isSet());
  CHECK(fromInt.get() == 3.0);
  libbase::TParam<int32_t> decimals(2, false);
  CHECK_FALSE(decimals.isSet());
  CHECK(decimals.valueOr(7) == 7);
  decimals.value() = 5;
  CHECK(decimals.get() == 5);
  decimals.set(4);
  CHECK(decimals == libbase::TParam<int32_t>(4));
  CHECK(decimals != libbase::TParam<int32_t>(4, false));
  decimals.reset();
  CHECK(decimals == libbase::TParam<int32_t>());
}

}  // TEST_SUITE
