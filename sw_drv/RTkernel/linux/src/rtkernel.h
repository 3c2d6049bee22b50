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

// ---------------------------------------------------------------------------------------------
// Objects are named by handles: the caller owns a handle variable and passes its address; Create
// stores the new object there. Every call on an object does nothing (and returns 0, false or null)
// when the handle pointer or the handle it points to is null.

namespace threadfunc {
class semaphore;
template <typename T>
class queue_template;
template <typename T>
class timer_template;
}  // namespace threadfunc

typedef threadfunc::semaphore* TRtkSemaphore;
typedef threadfunc::queue_template<void*>* TRtkMailbox;
typedef threadfunc::queue_template<int>* TRtkQueue;  // byte values 0-255
typedef threadfunc::timer_template<int>* TRtkTimer;
typedef void* TRtkBlockPool;  // the memory the pool was laid into
typedef void* TRtkBlock;

// System
void rtkInit();
void rtkYield();
void rtkDelay(int32_t ms);
void rtkQuietOn();
void rtkQuietOff();
void rtkSchedulerLock();
void rtkSchedulerUnlock();
// The process-wide critical section is recursive: the holder may enter again and leaves as
// often as it entered. It inherits priority (as threadfunc::mutex does). Hold it only for a few
// memory operations: no waiting, no file or log output, no calls into other modules.
void rtkEnterCritical();
void rtkLeaveCritical();
void rtkCriticalEnter();
void rtkCriticalLeave();

// Tasks: threads of the thread layer at that library priority (stack at least 16384 bytes).
typedef void (*TRtkTask16)(uint16_t parameter);
typedef void (*TRtkTask32)(uint32_t parameter);
bool rtkTaskCreate(uint16_t priority, TRtkTask16 function, uint16_t parameter, const char* file, int32_t line);
bool rtkTaskCreateStack(uint16_t priority, TRtkTask16 function, uint16_t parameter, uint32_t stackSize,
                        const char* file, int32_t line);
bool rtkTaskCreate32(uint16_t priority, uint32_t stackSize, TRtkTask32 function, uint32_t parameter,
                     const char* file, int32_t line);

// Counting semaphores
bool rtkSemaphoreCreate(TRtkSemaphore* handle, uint16_t initialCount);
// Deletes the semaphore and clears the handle.
void rtkSemaphoreDelete(TRtkSemaphore* handle);
void rtkSemaphoreSignal(TRtkSemaphore* handle);
void rtkSemaphoreWait(TRtkSemaphore* handle);
// Signals; true when a waiting task took the signal at once (the count stayed below 1).
bool rtkSemaphoreSignalLast(TRtkSemaphore* handle);
int16_t rtkSemaphoreValue(TRtkSemaphore* handle);

// Mailboxes of untyped pointers (the mailbox does not own what they point to)
bool rtkMailboxCreate(TRtkMailbox* handle, uint16_t capacity);
// Deletes the mailbox and clears the handle.
void rtkMailboxDelete(TRtkMailbox* handle);
void rtkMailboxPut(TRtkMailbox* handle, void* item);
void* rtkMailboxGet(TRtkMailbox* handle);
bool rtkMailboxTryPut(TRtkMailbox* handle, void* item);
bool rtkMailboxTryGet(TRtkMailbox* handle, void** item);
void rtkMailboxClear(TRtkMailbox* handle);
int16_t rtkMailboxCount(TRtkMailbox* handle);
int16_t rtkMailboxFree(TRtkMailbox* handle);

// Byte queues (live for the rest of the process)
bool rtkQueueCreate(TRtkQueue* handle, uint16_t capacity);
void rtkQueuePut(TRtkQueue* handle, uint8_t value);
uint8_t rtkQueueGet(TRtkQueue* handle);
bool rtkQueueTryPut(TRtkQueue* handle, uint8_t value);
// With a valid handle *value is written in any case: 0 when the queue was empty.
bool rtkQueueTryGet(TRtkQueue* handle, uint8_t* value);
void rtkQueueClear(TRtkQueue* handle);

// One-shot timers that put a byte into a byte queue on expiry, without waiting (a full queue
// drops it). They live for the rest of the process.
bool rtkTimerCreate(TRtkTimer* handle, TRtkQueue* queue);
// (Re)starts the timer: a pending expiry is replaced.
void rtkTimerStart(TRtkTimer* handle, int32_t ms, uint8_t value);
void rtkTimerStop(TRtkTimer* handle);
void rtkTimerSignal(TRtkTimer* handle, uint8_t value);

// Block pools laid into caller memory: a 20-byte header (block count, free-list head, lowest
// free count, free-block semaphore, free-list lock) and blocks of blockSize + 8 bytes (next free,
// pool, data). The layout uses 32-bit words on every machine, so a memory size gives the same
// number of blocks here as on the target; at most 65535 blocks are laid.
TRtkBlockPool rtkBlockPoolInit(void* memory, size_t size, uint16_t blockSize);
// Waits until a block is free; returns the block (its data is at rtkBlockData).
TRtkBlock rtkBlockAlloc(TRtkBlockPool pool);
void rtkBlockFree(TRtkBlock block);
void* rtkBlockData(TRtkBlock block);
uint16_t rtkBlockPoolFree(TRtkBlockPool pool);
uint16_t rtkBlockPoolUsed(TRtkBlockPool pool);
uint16_t rtkBlockPoolMaxUsed(TRtkBlockPool pool);
void rtkBlockPoolResetMax(TRtkBlockPool pool);
