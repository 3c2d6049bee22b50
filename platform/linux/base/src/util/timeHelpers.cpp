// Seconds since start on the monotonic clock, wall-clock records, packed decimal time forms and stopwatches.
#include "platform/linux/base/src/util/timeHelpers.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>

namespace {
timeval& startTime() {
  static timeval start = {0, 0};
  return start;
}

std::atomic<bool> frozen{false};

std::mutex& frozenLock() {
  static std::mutex lock;
  return lock;
}

timeval& frozenTime() {
  static timeval record = {0, 0};
  return record;
}

timeval frozenCopy() {
  std::lock_guard<std::mutex> guard(frozenLock());
  return frozenTime();
}

timeval monotonicNow() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  timeval record;
  record.tv_sec = now.tv_sec;
  record.tv_usec = static_cast<suseconds_t>(now.tv_nsec / 1000);
  return record;
}

// The start is the program's start: taken during static initialisation.
const bool startRecorded = timeInitStart();
}  // namespace

bool timeInitStart() {
  startTime() = monotonicNow();
  return true;
}

double timeGetSeconds() {
  const timeval now = frozen ? frozenCopy() : monotonicNow();
  const timeval& start = startTime();
  return static_cast<double>(static_cast<long long>(now.tv_sec) - static_cast<long long>(start.tv_sec)) +
         static_cast<double>(static_cast<long long>(now.tv_usec) - static_cast<long long>(start.tv_usec)) / 1e6;
}

timeval& timeGetTimeOfDay(timeval& record) {
  if (frozen) record = frozenCopy();
  else gettimeofday(&record, nullptr);
  return record;
}

timeval timeGetTimeOfDay() {
  timeval record;
  return timeGetTimeOfDay(record);
}

timeval timeNow() { return timeGetTimeOfDay(); }

void timeSetFixedTime(const timeval& record) {
  {
    std::lock_guard<std::mutex> guard(frozenLock());
    frozenTime() = record;
  }
  frozen = true;
}

void timeSetFixedTime(double offsetSeconds) {
  timeval record;
  timevalFromSeconds(record, timeNow(), offsetSeconds);
  timeSetFixedTime(record);
}

void timeClearFixedTime() { frozen = false; }

bool timevalEqual(const timeval& a, const timeval& b) { return a.tv_sec == b.tv_sec && a.tv_usec == b.tv_usec; }
bool timevalNotEqual(const timeval& a, const timeval& b) { return !timevalEqual(a, b); }
bool timevalLess(const timeval& a, const timeval& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_usec < b.tv_usec);
}
bool timevalGreater(const timeval& a, const timeval& b) { return !timevalLess(a, b) && !timevalEqual(a, b); }

timeval& timevalFromSeconds(timeval& out, const timeval& base, double seconds) {
  double integral = 0.0;
  const double fraction = std::modf(seconds, &integral);
  out = base;
  out.tv_usec += static_cast<suseconds_t>(fraction * 1e6);
  if (out.tv_usec < 0) {
    out.tv_usec += 1000000;
    out.tv_sec -= 1;
  } else if (out.tv_usec > 999999) {
    out.tv_usec -= 1000000;
    out.tv_sec += 1;
  }
  out.tv_sec += static_cast<time_t>(integral);
  return out;
}

double timevalDiffSeconds(const timeval& a, const timeval& b) {
  return (static_cast<double>(a.tv_sec) + static_cast<double>(a.tv_usec) / 1e6) -
         (static_cast<double>(b.tv_sec) + static_cast<double>(b.tv_usec) / 1e6);
}

timeval timevalFromMs(int milliseconds) {
  timeval record;
  record.tv_sec = milliseconds / 1000;
  record.tv_usec = static_cast<suseconds_t>((milliseconds % 1000) * 1000);
  return record;
}

uint32_t timevalToMsOfDay(const timeval& record) {
  return static_cast<uint32_t>((record.tv_sec % 86400) * 1000 + record.tv_usec / 1000);
}

double timeToHhmmss(const timeval& record) {
  const long long s = static_cast<long long>(record.tv_sec) + record.tv_usec / 1000000;
  const double fraction = static_cast<double>(record.tv_usec % 1000000) / 1e6;
  return static_cast<double>(((s / 3600) % 24) * 10000 + ((s / 60) % 60) * 100 + (s % 60)) + fraction;
}

double hhmmssFromMs(int millisecondsOfDay) { return timeToHhmmss(timevalFromMs(millisecondsOfDay)); }

namespace {
struct TimeOfDay {
  int hours;
  int minutes;
  int seconds;
  int milliseconds;
};

TimeOfDay splitHhmmss(double x) {
  TimeOfDay t;
  t.hours = static_cast<int>(x / 10000);
  double rest = x - t.hours * 10000.0;
  t.minutes = static_cast<int>(rest / 100);
  rest -= t.minutes * 100.0;
  t.seconds = static_cast<int>(rest);
  // The cut is to whole milliseconds; 0.0005 only absorbs the representation error of a double.
  t.milliseconds = static_cast<int>((rest - t.seconds) / 0.001 + 0.0005);
  return t;
}
}  // namespace

timeval timeFromHhmmss(double hhmmss) {
  const TimeOfDay t = splitHhmmss(hhmmss);
  timeval record;
  record.tv_sec = t.hours * 3600 + t.minutes * 60 + t.seconds;
  record.tv_usec = static_cast<suseconds_t>(t.milliseconds * 1000);
  return record;
}

uint32_t msOfDayFromHhmmss(double hhmmss) { return timevalToMsOfDay(timeFromHhmmss(hhmmss)); }

int timeDateYyddd(const time_t* seconds) {
  if (seconds == nullptr) return 0;
  tm broken;
  if (gmtime_r(seconds, &broken) == nullptr) return 0;
  return (broken.tm_year % 100) * 1000 + broken.tm_yday + 1;
}

timeval timeFromYydddHhmmss(int yyddd, double hhmmss, bool utc) {
  const TimeOfDay t = splitHhmmss(hhmmss);
  tm broken;
  std::memset(&broken, 0, sizeof broken);
  broken.tm_sec = t.seconds;
  broken.tm_min = t.minutes;
  broken.tm_hour = t.hours;
  broken.tm_mday = yyddd % 1000;  // days beyond January carry into the following months
  broken.tm_mon = 0;
  broken.tm_year = yyddd / 1000 + 100;
  broken.tm_isdst = -1;
  timeval record;
  record.tv_sec = utc ? timegm(&broken) : mktime(&broken);
  record.tv_usec = static_cast<suseconds_t>(t.milliseconds * 1000);
  return record;
}

double tmToYymmddhhmmss(const tm& broken, int milliseconds) {
  return (broken.tm_year % 100) * 1e10 + (broken.tm_mon + 1) * 1e8 + broken.tm_mday * 1e6 + broken.tm_hour * 1e4 +
         broken.tm_min * 100.0 + broken.tm_sec + milliseconds / 1000.0;
}

double timeToYymmddhhmmss(const timeval& record) {
  return tmToYymmddhhmmss(timeToTm(record), static_cast<int>(record.tv_usec / 1000));
}

double timeCombineDateMs(int date, int millisecondsOfDay) {
  return date * 1e6 + hhmmssFromMs(millisecondsOfDay);
}

timeval timeMake(int year, int month, int day, int hour, int minute, int second, int microseconds) {
  tm broken;
  std::memset(&broken, 0, sizeof broken);
  broken.tm_year = year - 1900;
  broken.tm_mon = month - 1;
  broken.tm_mday = day;
  broken.tm_hour = hour;
  broken.tm_min = minute;
  broken.tm_sec = second;
  broken.tm_isdst = -1;
  timeval record;
  record.tv_sec = timegm(&broken);
  record.tv_usec = static_cast<suseconds_t>(microseconds);
  return record;
}

timeval timeMakeDate(int year, int month, int day) { return timeMake(year, month, day, 0, 0, 0, 0); }

timeval timeFromLocalTm(tm& broken, int microseconds) {
  timeval record;
  record.tv_sec = mktime(&broken);
  record.tv_usec = static_cast<suseconds_t>(microseconds);
  return record;
}

time_t timeMakeUtc(tm* broken) { return broken != nullptr ? timegm(broken) : static_cast<time_t>(-1); }

tm timeToTm(time_t seconds) {
  tm broken;
  std::memset(&broken, 0, sizeof broken);
  gmtime_r(&seconds, &broken);
  return broken;
}

tm timeToTm(const timeval& record) { return timeToTm(static_cast<time_t>(record.tv_sec)); }

TStopWatch::TStopWatch(bool startNow) {
  if (startNow) start();
}

void TStopWatch::start() {
  start_ = timeGetSeconds();
  running_ = true;
}

void TStopWatch::resume() {
  if (running_) return;
  start_ = timeGetSeconds() - elapsed();
  running_ = true;
}

void TStopWatch::stop() {
  stop_ = timeGetSeconds();
  running_ = false;
}

double TStopWatch::elapsed() const { return running_ ? timeGetSeconds() - start_ : stop_ - start_; }

int TStopWatch::elapsedMs() const { return static_cast<int>(elapsed() * 1000); }

TCpuWatch::TCpuWatch() {
  std::memset(&startUsage_, 0, sizeof startUsage_);
  std::memset(&stopUsage_, 0, sizeof stopUsage_);
  start();
}

void TCpuWatch::start() {
  running_ = true;
  getrusage(RUSAGE_SELF, &startUsage_);
}

void TCpuWatch::stop() {
  getrusage(RUSAGE_SELF, &stopUsage_);
  running_ = false;
}

double TCpuWatch::seconds(int kind) const {
  rusage end;
  if (running_) getrusage(RUSAGE_SELF, &end);
  else end = stopUsage_;
  const double user = timevalDiffSeconds(end.ru_utime, startUsage_.ru_utime);
  const double system = timevalDiffSeconds(end.ru_stime, startUsage_.ru_stime);
  switch (kind) {
    case 0: return user;
    case 1: return system;
    case 2: return user + system;
    default: return -1.0;
  }
}

int TCpuWatch::ms(int kind) const { return static_cast<int>(seconds(kind) * 1000); }
