// The process-wide event queue (three priority levels, one handler) and the event timers that
// post into it.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "sw_drv/RTkernel/linux/src/threadTimer.h"

// Handler of dispatched events: (event number, parameter).
typedef void (*TEventHandler)(uint32_t event, uint32_t parameter);

constexpr int32_t kEventPriorityLevels = 3;     // 0 is served first, then 1, then 2
constexpr uint32_t kEventQueueCapacity = 10000;  // events waiting at most

// Queues {event, parameter} at the priority. False, and nothing queued, for a priority outside
// 0..2 and while kEventQueueCapacity events wait: a post never waits, so neither a handler that
// posts nor a timer can block on a full queue (the first refusal of an overflow is logged).
// Event 0 only wakes the dispatcher. May be called from any thread.
bool eventPost(int32_t priority, uint32_t event, uint32_t parameter);

// Waits until an event was posted, takes the oldest event of the most urgent non-empty level and
// calls the handler with it on the calling thread (not for event 0, nor without a handler).
// Returns 1.
int32_t eventDispatch();

// Registers the one handler, replacing any earlier one.
void eventSetHandler(TEventHandler handler);
// Empties every level. Wake-ups of the removed events stay; dispatching them calls nothing.
void eventClearAll();

// Event timers: one timer per (priority, event), created at its first start and kept (stopped or
// running) until eventTimerStopAll. Each start restarts the timer with its new time and
// parameter. They run on the common timer thread and post with eventPost.
void eventTimerInit();
bool eventTimerStart(int32_t priority, uint32_t event, uint32_t ms);
bool eventTimerStart(int32_t priority, uint32_t event, uint32_t parameter, uint32_t ms);
// Periodic with period ms; ms 0 stops the timer instead (the result of eventTimerStop).
bool eventTimerStartPeriodic(int32_t priority, uint32_t event, uint32_t ms);
bool eventTimerStartPeriodic(int32_t priority, uint32_t event, uint32_t parameter, uint32_t ms);
// Stops that timer; false when it was never started.
bool eventTimerStop(int32_t priority, uint32_t event);
// Stops and deletes every event timer (meant for shut-down).
void eventTimerStopAll();
uint32_t eventTimerKey(uint32_t priority, uint32_t event);

// The event's name for debug output; "event" and the number (width 3) for an unnamed event.
std::string eventName(uint32_t event);

namespace libbase {

class EventTimer : public threadfunc::TTimerBase {
public:
  EventTimer(uint32_t priority, uint32_t event, uint32_t intervalMs, uint32_t parameter);
  ~EventTimer() override;
  // Posts the event.
  void onTimeout() override;
  // The parameter posted from now on.
  void setParam(uint32_t parameter);

private:
  uint32_t m_priority;
  uint32_t m_event;
  std::atomic<uint32_t> m_parameter;
};

}  // namespace libbase
