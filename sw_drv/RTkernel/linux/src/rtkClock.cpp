// The process clock (milliseconds and microseconds since the first reading) and the local
// calendar functions of the real-time-kernel interface.
#include "sw_drv/RTkernel/linux/src/rtkernel.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <time.h>

namespace {

constexpr int64_t kNsPerSec = 1000000000;

timespec readMonotonic() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts;
}

// Taken once, on the first reading of any clock function (thread-safe static initialisation).
const timespec& clockBase() {
  static const timespec base = readMonotonic();
  return base;
}

std::atomic<int64_t> g_testOffsetNs{0};

int64_t floorDiv(int64_t value, int64_t divisor) {
  int64_t q = value / divisor;
  if ((value % divisor) != 0 && ((value < 0) != (divisor < 0))) --q;
  return q;
}

// Nanoseconds since the clock base, test offset included.
int64_t sinceStartNs() {
  const timespec& base = clockBase();
  const timespec now = readMonotonic();
  return (static_cast<int64_t>(now.tv_sec) - base.tv_sec) * kNsPerSec + (now.tv_nsec - base.tv_nsec) +
         g_testOffsetNs.load(std::memory_order_relaxed);
}

int defaultClockSetter(const struct timespec* wallClock) { return clock_settime(CLOCK_REALTIME, wallClock); }

std::atomic<TRtkClockSetter> g_clockSetter{&defaultClockSetter};

// Appends text to a bounded buffer; false once something did not fit.
class BoundedWriter {
public:
  BoundedWriter(char* buffer, size_t size) : m_buffer(buffer), m_size(size) { m_buffer[0] = '\0'; }
  void put(char c) {
    if (m_used + 1 < m_size) {
      m_buffer[m_used++] = c;
      m_buffer[m_used] = '\0';
    } else {
      m_complete = false;
    }
  }
  void putTwoDigits(unsigned value) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%02u", value);
    for (const char* p = digits; *p != '\0'; ++p) put(*p);
  }
  bool complete() const { return m_complete; }

private:
  char* m_buffer;
  size_t m_size;
  size_t m_used = 0;
  bool m_complete = true;
};

bool localNow(struct tm* out, timespec* wallClock) {
  clock_gettime(CLOCK_REALTIME, wallClock);
  const time_t seconds = wallClock->tv_sec;
  return localtime_r(&seconds, out) != nullptr;
}

}  // namespace

void rtkClockSinceStart(int64_t* seconds, int64_t* nanoseconds) {
  const timespec& base = clockBase();
  const timespec now = readMonotonic();
  int64_t sec = static_cast<int64_t>(now.tv_sec) - base.tv_sec;
  int64_t nsec = static_cast<int64_t>(now.tv_nsec) - base.tv_nsec;
  const int64_t offset = g_testOffsetNs.load(std::memory_order_relaxed);
  sec += offset / kNsPerSec;
  nsec += offset % kNsPerSec;
  if (seconds != nullptr) *seconds = sec;
  if (nanoseconds != nullptr) *nanoseconds = nsec;
}

int64_t rtkTimeMs64() { return floorDiv(sinceStartNs(), 1000000); }

int32_t rtkTimeMs() { return static_cast<int32_t>(static_cast<uint32_t>(rtkTimeMs64())); }

int64_t rtkTimeUs64() { return floorDiv(sinceStartNs(), 1000); }

uint32_t rtkTimeUs() { return static_cast<uint32_t>(rtkTimeUs64()); }

int64_t rtkTimeUsAbsolute() {
  const timespec now = readMonotonic();
  return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

int32_t rtkGetTime() { return rtkTimeMs(); }
int32_t rtkGetTicks() { return rtkTimeMs(); }
int32_t rtkMsToTicks(int32_t ms) { return ms; }

void rtkClockSetTestOffset(int64_t offsetMs) {
  clockBase();
  g_testOffsetNs.store(offsetMs * 1000000, std::memory_order_relaxed);
}

TRtkClockSetter rtkSetClockSetter(TRtkClockSetter setter) {
  return g_clockSetter.exchange(setter != nullptr ? setter : &defaultClockSetter);
}

TRtkTime rtkGetTimeOfDay() {
  TRtkTime result{0, 0, 0};
  struct tm local;
  timespec wallClock;
  if (localNow(&local, &wallClock)) {
    result.hour = static_cast<uint8_t>(local.tm_hour);
    result.minute = static_cast<uint8_t>(local.tm_min);
    result.second = static_cast<uint8_t>(local.tm_sec);
  }
  return result;
}

int32_t rtkSetTimeOfDay(TRtkTime time) {
  if (time.hour > 23 || time.minute > 59 || time.second > 59) {
    errno = EINVAL;
    return -1;
  }
  struct tm local;
  timespec wallClock;
  if (!localNow(&local, &wallClock)) return -1;
  // Local time throughout, as rtkGetTimeOfDay reads it; the calendar conversion resolves the
  // daylight-saving state of the new time itself.
  local.tm_hour = time.hour;
  local.tm_min = time.minute;
  local.tm_sec = time.second;
  local.tm_isdst = -1;
  const time_t seconds = mktime(&local);
  if (seconds == static_cast<time_t>(-1)) return -1;
  timespec target;
  target.tv_sec = seconds;
  target.tv_nsec = wallClock.tv_nsec;
  return g_clockSetter.load()(&target);
}

TRtkDate* rtkGetDate(TRtkDate* date) {
  if (date == nullptr) return nullptr;
  struct tm local;
  timespec wallClock;
  std::memset(date, 0, sizeof *date);
  if (localNow(&local, &wallClock)) {
    date->day = static_cast<uint8_t>(local.tm_mday);
    date->month = static_cast<uint8_t>(local.tm_mon + 1);
    date->year = static_cast<uint16_t>(local.tm_year + 1900);
    date->weekday = static_cast<uint8_t>(local.tm_wday);
  }
  return date;
}

int32_t rtkSetDate(TRtkDate date) {
  if (date.day < 1 || date.day > 31 || date.month < 1 || date.month > 12 || date.year < 1970) {
    errno = EINVAL;
    return -1;
  }
  struct tm local;
  timespec wallClock;
  if (!localNow(&local, &wallClock)) return -1;
  local.tm_mday = date.day;
  local.tm_mon = date.month - 1;
  local.tm_year = date.year - 1900;
  local.tm_isdst = -1;
  const time_t seconds = mktime(&local);
  // The conversion moves a day that does not exist (31 April) into the next month: refuse it.
  if (seconds == static_cast<time_t>(-1) || local.tm_mday != date.day || local.tm_mon != date.month - 1 ||
      local.tm_year != date.year - 1900) {
    errno = EINVAL;
    return -1;
  }
  timespec target;
  target.tv_sec = seconds;
  target.tv_nsec = wallClock.tv_nsec;
  return g_clockSetter.load()(&target);
}

int32_t rtkFormatTime(char* buffer, size_t bufferSize, TRtkTime time, const char* format) {
  if (buffer == nullptr || bufferSize == 0) return 0;
  if (format == nullptr) format = "h:m:s";
  BoundedWriter out(buffer, bufferSize);
  for (const char* p = format; *p != '\0'; ++p) {
    switch (*p) {
      case 'h': out.putTwoDigits(time.hour); break;
      case 'm': out.putTwoDigits(time.minute); break;
      case 's': out.putTwoDigits(time.second); break;
      default: out.put(*p); break;
    }
  }
  return out.complete() ? 1 : 0;
}

int32_t rtkFormatTimeNow(char* buffer, size_t bufferSize, const char* format) {
  return rtkFormatTime(buffer, bufferSize, rtkGetTimeOfDay(), format);
}

int32_t rtkFormatDate(char* buffer, size_t bufferSize, TRtkDate date, const char* format) {
  if (buffer == nullptr || bufferSize == 0) return 0;
  if (format == nullptr) format = "d.m.cy";
  BoundedWriter out(buffer, bufferSize);
  for (const char* p = format; *p != '\0'; ++p) {
    switch (*p) {
      case 'c': out.putTwoDigits(date.year / 100u); break;
      case 'y': out.putTwoDigits(date.year % 100u); break;
      case 'm': out.putTwoDigits(date.month); break;
      case 'd': out.putTwoDigits(date.day); break;
      default: out.put(*p); break;
    }
  }
  return out.complete() ? 1 : 0;
}

int32_t rtkFormatDateNow(char* buffer, size_t bufferSize, const char* format) {
  TRtkDate date;
  rtkGetDate(&date);
  return rtkFormatDate(buffer, bufferSize, date, format);
}
