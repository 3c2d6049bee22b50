// The process-wide event queue: posting at three priority levels and dispatching to the one
// handler.
#include "base/src/events/eventQueue.h"

#include <deque>

#include "base/src/debuglog/cdebug.h"
#include "sw_drv/RTkernel/linux/src/rtkernel.h"
#include "sw_drv/RTkernel/linux/src/threadQueue.h"
#include "sw_drv/RTkernel/linux/src/threadfunc.h"

namespace {

struct TEventRecord {
  uint32_t event;
  uint32_t parameter;
};

struct EventQueue {
  threadfunc::mutex lock;                          // guards levels and the overflow state
  std::deque<TEventRecord> levels[kEventPriorityLevels];
  threadfunc::queue_template<int> wakeups{kEventQueueCapacity};  // one entry per posted event
  std::atomic<TEventHandler> handler{nullptr};
  bool overflowing = false;  // refusing since the queue was last drained
  uint64_t refused = 0;
  int64_t lastReportMs = 0;
  bool reported = false;
};

// Never destroyed: timers and threads may still post while the process exits.
EventQueue& eventQueue() {
  static EventQueue* queue = new EventQueue;
  return *queue;
}

// Created by the static initialisation, before any program code posts.
[[maybe_unused]] EventQueue& g_eventQueueAtStart = eventQueue();

}  // namespace

bool eventPost(int32_t priority, uint32_t event, uint32_t parameter) {
  if (priority < 0 || priority >= kEventPriorityLevels) return false;
  EventQueue& queue = eventQueue();
  queue.lock.lock();
  // Never wait here: the poster may be the dispatching thread itself or the timer thread.
  if (!queue.wakeups.tryPush(0)) {
    ++queue.refused;
    // One line per overflow, and at most one a second however often the queue fills up again.
    const int64_t now = rtkTimeMs64();
    const bool report = !queue.overflowing && (!queue.reported || now - queue.lastReportMs >= 1000);
    queue.overflowing = true;
    if (report) {
      queue.reported = true;
      queue.lastReportMs = now;
    }
    const uint64_t refused = queue.refused;
    queue.lock.unlock();
    if (report) {
      CDEBUG_LOGF(LEV_WARNING, "cEventQueue",
                  "event queue full (%u events waiting): event %u at priority %d refused (%llu "
                  "refused in all)",
                  kEventQueueCapacity, event, priority, static_cast<unsigned long long>(refused));
    }
    return false;
  }
  queue.levels[priority].push_back(TEventRecord{event, parameter});
  queue.lock.unlock();
  return true;
}

int32_t eventDispatch() {
  EventQueue& queue = eventQueue();
  queue.wakeups.pop();  // outside the event lock
  bool taken = false;
  TEventRecord record{0, 0};
  queue.lock.lock();
  for (std::deque<TEventRecord>& level : queue.levels) {
    if (!level.empty()) {
      record = level.front();
      level.pop_front();
      taken = true;
      break;
    }
  }
  if (queue.overflowing && queue.wakeups.count() == 0) queue.overflowing = false;  // drained
  queue.lock.unlock();
  const TEventHandler handler = queue.handler.load();
  if (taken && record.event != 0 && handler != nullptr) handler(record.event, record.parameter);
  return 1;
}

void eventSetHandler(TEventHandler handler) { eventQueue().handler.store(handler); }

void eventClearAll() {
  EventQueue& queue = eventQueue();
  queue.lock.lock();
  for (std::deque<TEventRecord>& level : queue.levels) level.clear();
  queue.lock.unlock();
}
