// Seconds since start on the monotonic clock, wall-clock records, packed decimal time forms and stopwatches.
//
// A process-wide freeze (timeSetFixedTime) serves tests: once set, both clock readings return
// the frozen value until timeClearFixedTime lets the clocks run again.
#pragma once

#include <cstdint>
#include <ctime>
#include <sys/resource.h>
#include <sys/time.h>

// ---- Clock readings ----
bool timeInitStart();
double timeGetSeconds();
timeval& timeGetTimeOfDay(timeval& record);
timeval timeGetTimeOfDay();
timeval timeNow();
void timeSetFixedTime(const timeval& record);
void timeSetFixedTime(double offsetSeconds);
void timeClearFixedTime();

// ---- Record arithmetic and comparison ----
bool timevalEqual(const timeval& a, const timeval& b);
bool timevalNotEqual(const timeval& a, const timeval& b);
bool timevalLess(const timeval& a, const timeval& b);
bool timevalGreater(const timeval& a, const timeval& b);
timeval& timevalFromSeconds(timeval& out, const timeval& base, double seconds);
double timevalDiffSeconds(const timeval& a, const timeval& b);
timeval timevalFromMs(int milliseconds);
uint32_t timevalToMsOfDay(const timeval& record);  // milliseconds since midnight UTC

// ---- Packed decimal forms ----
double timeToHhmmss(const timeval& record);  // hhmmss.ffffff of the UTC time of day
double hhmmssFromMs(int millisecondsOfDay);
timeval timeFromHhmmss(double hhmmss);  // the fraction cut to whole milliseconds
uint32_t msOfDayFromHhmmss(double hhmmss);
int timeDateYyddd(const time_t* seconds);
timeval timeFromYydddHhmmss(int yyddd, double hhmmss, bool utc);
double tmToYymmddhhmmss(const tm& broken, int milliseconds);
double timeToYymmddhhmmss(const timeval& record);
double timeCombineDateMs(int date, int millisecondsOfDay);

// ---- Calendar conversions (month 1..12) ----
timeval timeMake(int year, int month, int day, int hour, int minute, int second, int microseconds);
timeval timeMakeDate(int year, int month, int day);
timeval timeFromLocalTm(tm& broken, int microseconds);
time_t timeMakeUtc(tm* broken);
tm timeToTm(time_t seconds);
tm timeToTm(const timeval& record);

// Elapsed time on the timeGetSeconds scale.
class TStopWatch {
public:
  explicit TStopWatch(bool startNow = false);
  void start();
  void resume();  // keeps the time measured so far; nothing while running
  void stop();
  double elapsed() const;
  int elapsedMs() const;

private:
  bool running_ = false;
  double start_ = 0.0;
  double stop_ = 0.0;
};

// CPU time of the own process; runs from construction.
class TCpuWatch {
public:
  TCpuWatch();
  void start();
  void stop();
  // 0: user, 1: system, 2: both; -1.0 for any other kind.
  double seconds(int kind) const;
  int ms(int kind) const;

private:
  bool running_ = false;
  rusage startUsage_;
  rusage stopUsage_;
};
