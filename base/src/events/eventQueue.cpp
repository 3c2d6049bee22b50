// The process-wide event queue: posting at three priority levels and dispatching to the one
// handler.
#include "base/src/events/eventQueue.h"

#include <atomic>

#include "base/src/debuglog/cdebug.h"
#include "sw_drv/RTkernel/linux/src/rtkernel.h"
#include "sw_drv/RTkernel/linux/src/lockFreeRing.h"
#include "sw_drv/RTkernel/linux/src/threadfunc.h"

namespace {

struct TEventRecord {
  uint32_t event;
  uint32_t parameter;
};

// Posting and dispatching take no lock: posters are timers and real-time threads of every
// priority, and a poster preempted inside a lock would hold back all the others. Each level is a
// lock-free ring; one counter bounds the events waiting in all levels together, and a semaphore
// counts the wake-ups of the dispatcher.
struct EventQueue {
  threadfunc::LockFreeRing<TEventRecord> levels[kEventPriorityLevels] = {
      threadfunc::LockFreeRing<TEventRecord>(kEventQueueCapacity),
      threadfunc::LockFreeRing<TEventRecord>(kEventQueueCapacity),
      threadfunc::LockFreeRing<TEventRecord>(kEventQueueCapacity)};
  std::atomic<uint32_t> waiting{0};  // events in the levels, at most kEventQueueCapacity
  threadfunc::semaphore wakeups{0};  // one per posted event
  std::atomic<TEventHandler> handler{nullptr};
  // The overflow report: touched only on the refusing path.
  threadfunc::mutex reportLock;
  std::atomic<bool> overflowing{false};  // refusing since the queue was last drained
  std::atomic<uint64_t> refused{0};
  int64_t lastReportMs = 0;
  bool reported = false;
};

static_assert(kEventPriorityLevels == 3, "one ring per level above");

// Never destroyed: timers and threads may still post while the process exits.
EventQueue& eventQueue() {
  static EventQueue* queue = new EventQueue;
  return *queue;
}

// Created by the static initialisation, before any program code posts.
[[maybe_unused]] EventQueue& g_eventQueueAtStart = eventQueue();

// Claims room for one event in the common bound; false when kEventQueueCapacity wait.
bool claimRoom(EventQueue& queue) {
  uint32_t waiting = queue.waiting.load(std::memory_order_relaxed);
  do {
    if (waiting >= kEventQueueCapacity) return false;
  } while (!queue.waiting.compare_exchange_weak(waiting, waiting + 1, std::memory_order_acq_rel));
  return true;
}

void reportRefusal(EventQueue& queue, int32_t priority, uint32_t event) {
  const uint64_t refused = queue.refused.fetch_add(1) + 1;
  const bool first = !queue.overflowing.exchange(true);
  if (!first) return;
  // One line per overflow, and at most one a second however often the queue fills up again.
  const int64_t now = rtkTimeMs64();
  queue.reportLock.lock();
  const bool report = !queue.reported || now - queue.lastReportMs >= 1000;
  if (report) {
    queue.reported = true;
    queue.lastReportMs = now;
  }
  queue.reportLock.unlock();
  if (report) {
    CDEBUG_LOGF(LEV_WARNING, "cEventQueue",
                "event queue full (%u events waiting): event %u at priority %d refused (%llu "
                "refused in all)",
                kEventQueueCapacity, event, priority, static_cast<unsigned long long>(refused));
  }
}

}  // namespace

bool eventPost(int32_t priority, uint32_t event, uint32_t parameter) {
  if (priority < 0 || priority >= kEventPriorityLevels) return false;
  EventQueue& queue = eventQueue();
  // Never wait here: the poster may be the dispatching thread itself or the timer thread.
  if (!claimRoom(queue)) {
    reportRefusal(queue, priority, event);
    return false;
  }
  // Room was claimed in the common bound, so the level's own ring (at least as large as the
  // bound) has it, unless a consumer preempted in the middle of taking an event still holds the
  // place a full lap ago. Give the claim back then: a claim without its event would keep the
  // dispatcher waiting for it.
  if (!queue.levels[priority].tryPush(TEventRecord{event, parameter})) {
    queue.waiting.fetch_sub(1, std::memory_order_acq_rel);
    reportRefusal(queue, priority, event);
    return false;
  }
  queue.wakeups.post();
  return true;
}

namespace {

// Takes the oldest published event of the most urgent level that has one.
bool takeOldest(EventQueue& queue, TEventRecord& record) {
  for (threadfunc::LockFreeRing<TEventRecord>& level : queue.levels) {
    if (level.tryPop(&record)) return true;
  }
  return false;
}

}  // namespace

int32_t eventDispatch() {
  EventQueue& queue = eventQueue();
  queue.wakeups.wait();
  TEventRecord record{0, 0};
  // A wake-up without an event to take: either the event was cleared, or its poster has claimed
  // the next place of a ring but not yet filled it while a later poster's event (the one woken
  // for) is already behind it. In the second case the event is a moment away: wait for it here,
  // so that every wake-up still dispatches one event. The wait gives the processor away, first
  // to threads of the same priority and then to any (the poster may run at a lower priority on
  // this processor).
  for (uint32_t attempt = 0; !takeOldest(queue, record); ++attempt) {
    if (queue.waiting.load(std::memory_order_acquire) == 0) return 1;  // cleared
    if (attempt < 16) {
      threadfunc::yield();
    } else {
      threadfunc::sleep(0, 100);
    }
  }
  if (queue.waiting.fetch_sub(1, std::memory_order_acq_rel) == 1) queue.overflowing.store(false);  // drained
  const TEventHandler handler = queue.handler.load();
  if (record.event != 0 && handler != nullptr) handler(record.event, record.parameter);
  return 1;
}

void eventSetHandler(TEventHandler handler) { eventQueue().handler.store(handler); }

void eventClearAll() {
  EventQueue& queue = eventQueue();
  for (threadfunc::LockFreeRing<TEventRecord>& level : queue.levels) {
    while (level.tryPop(nullptr)) queue.waiting.fetch_sub(1, std::memory_order_acq_rel);
  }
}
