// The real-time-kernel call interface (rtk*): clock, calendar, critical section, tasks,
// semaphores, mailboxes, byte queues, timers and block pools, on top of the thread layer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

// ---------------------------------------------------------------------------------------------
// Clock
//
// The clock counts from the first reading of the monotonic clock in the process. Inside it is
// 64 bits wide; rtkTimeMs hands out the low 32 bits, which wrap after 24.8 days (2^31 ms) of run
// time. Compare two such values only through their difference (rtkTimeMsDiff), never directly.

// The monotonic clock now minus the clock base, field by field (the nanoseconds may be negative).
void rtkClockSinceStart(int64_t* seconds, int64_t* nanoseconds);

// Milliseconds since the first clock reading, as a signed 32-bit count (wraps modulo 2^32).
int32_t rtkTimeMs();
// The same count without the 32-bit wrap.
int64_t rtkTimeMs64();
// Microseconds since the first clock reading, unsigned 32-bit (wraps after 71.6 minutes).
uint32_t rtkTimeUs();
// Microseconds since the first clock reading without any wrap.
int64_t rtkTimeUs64();
// The monotonic clock itself in microseconds.
int64_t rtkTimeUsAbsolute();

// later - earlier for two rtkTimeMs values, correct across the 32-bit wrap as long as the two
// are less than 2^31 ms apart.
inline int32_t rtkTimeMsDiff(int32_t later, int32_t earlier) {
  return static_cast<int32_t>(static_cast<uint32_t>(later) - static_cast<uint32_t>(earlier));
}

int32_t rtkGetTime();
int32_t rtkGetTicks();
int32_t rtkMsToTicks(int32_t ms);

// Shifts every reading of this clock by offsetMs. Only tests use it, to run timers and time-outs
// across the 32-bit wrap without waiting 24.8 days; set it before any timer is armed.
void rtkClockSetTestOffset(int64_t offsetMs);

// ---------------------------------------------------------------------------------------------
// Calendar (local time of day and date)

struct TRtkTime {
  uint8_t hour;    // 0-23
  uint8_t minute;  // 0-59
  uint8_t second;  // 0-59
};
static_assert(sizeof(TRtkTime) == 3, "time-of-day record is 3 bytes");

struct TRtkDate {
  uint8_t day;      // 1-31
  uint8_t month;    // 1-12
  uint16_t year;    // full year, e.g. 2024
  uint8_t weekday;  // 0 = Sunday
  uint8_t spare;
};
static_assert(sizeof(TRtkDate) == 6, "date record is 6 bytes");

// The function through which rtkSetTimeOfDay and rtkSetDate set the system clock (wall-clock
// time, seconds and nanoseconds since the epoch); returns 0 on success. The default calls
// clock_settime(CLOCK_REALTIME). Tests install their own so that they never change the machine's
// clock. Passing null restores the default; the previous setter is returned.
typedef int (*TRtkClockSetter)(const struct timespec* wallClock);
TRtkClockSetter rtkSetClockSetter(TRtkClockSetter setter);

TRtkTime rtkGetTimeOfDay();
// Sets the clock to that local time of the current local day, keeping the sub-second part.
// Returns the setter's result, or -1 for a time out of range.
int32_t rtkSetTimeOfDay(TRtkTime time);
TRtkDate* rtkGetDate(TRtkDate* date);
// Sets the local date, keeping the local time of day and the sub-second part. Returns the
// setter's result, or -1 for a date that does not exist.
int32_t rtkSetDate(TRtkDate date);

// Formatting: 'h', 'm', 's' (time) and 'c', 'y', 'm', 'd' (date: century, year in the century,
// month, day) become two-digit numbers; every other character is copied. The text always ends
// with a zero byte inside the buffer. A null format means "h:m:s" for times and "d.m.cy" for
// dates. Returns 1 when the whole text fitted, 0 for a null or empty buffer or a cut text.
int32_t rtkFormatTime(char* buffer, size_t bufferSize, TRtkTime time, const char* format);
int32_t rtkFormatTimeNow(char* buffer, size_t bufferSize, const char* format);
int32_t rtkFormatDate(char* buffer, size_t bufferSize, TRtkDate date, const char* format);
int32_t rtkFormatDateNow(char* buffer, size_t bufferSize, const char* format);
