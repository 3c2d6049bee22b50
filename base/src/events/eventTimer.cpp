// Event timers: one timer of the common timer thread per (priority, event) that posts its event.
#include <unordered_map>

#include "base/src/events/eventQueue.h"
#include "sw_drv/RTkernel/linux/src/threadfunc.h"

namespace {

struct EventTimerTable {
  threadfunc::mutex lock;
  std::unordered_map<uint32_t, libbase::EventTimer*> timers;
};

// Never destroyed, like the queue the timers post into.
EventTimerTable& timerTable() {
  static EventTimerTable* table = new EventTimerTable;
  return *table;
}

int32_t toMs(uint32_t ms) { return ms > static_cast<uint32_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(ms); }

bool validPriority(int32_t priority) { return priority >= 0 && priority < kEventPriorityLevels; }

bool eventTimerSet(int32_t priority, uint32_t event, uint32_t parameter, uint32_t ms, bool periodic) {
  if (!validPriority(priority)) return false;
  const uint32_t key = eventTimerKey(static_cast<uint32_t>(priority), event);
  EventTimerTable& table = timerTable();
  table.lock.lock();
  libbase::EventTimer*& timer = table.timers[key];
  if (timer == nullptr) {
    timer = new libbase::EventTimer(static_cast<uint32_t>(priority), event, ms, parameter);
  } else {
    timer->setParam(parameter);
  }
  // Armed under the table lock, so that eventTimerStopAll cannot delete it in between.
  if (periodic) {
    timer->startPeriodic(toMs(ms), false);
  } else {
    timer->startOneShot(toMs(ms), false);
  }
  table.lock.unlock();
  return true;
}

}  // namespace

namespace libbase {

EventTimer::EventTimer(uint32_t priority, uint32_t event, uint32_t intervalMs, uint32_t parameter)
    : TTimerBase(intervalMs), m_priority(priority), m_event(event), m_parameter(parameter) {}

EventTimer::~EventTimer() { detachTimer(); }

void EventTimer::onTimeout() {
  eventPost(static_cast<int32_t>(m_priority), m_event, m_parameter.load());
}

void EventTimer::setParam(uint32_t parameter) { m_parameter.store(parameter); }

}  // namespace libbase

void eventTimerInit() {}

uint32_t eventTimerKey(uint32_t priority, uint32_t event) { return event * 256 + priority; }

bool eventTimerStart(int32_t priority, uint32_t event, uint32_t ms) {
  return eventTimerSet(priority, event, 0, ms, false);
}

bool eventTimerStart(int32_t priority, uint32_t event, uint32_t parameter, uint32_t ms) {
  return eventTimerSet(priority, event, parameter, ms, false);
}

bool eventTimerStartPeriodic(int32_t priority, uint32_t event, uint32_t ms) {
  return eventTimerStartPeriodic(priority, event, 0, ms);
}

bool eventTimerStartPeriodic(int32_t priority, uint32_t event, uint32_t parameter, uint32_t ms) {
  if (!validPriority(priority)) return false;
  if (ms == 0) return eventTimerStop(priority, event);
  return eventTimerSet(priority, event, parameter, ms, true);
}

bool eventTimerStop(int32_t priority, uint32_t event) {
  if (!validPriority(priority)) return false;
  EventTimerTable& table = timerTable();
  table.lock.lock();
  const auto found = table.timers.find(eventTimerKey(static_cast<uint32_t>(priority), event));
  const bool exists = found != table.timers.end();
  if (exists) found->second->stop();
  table.lock.unlock();
  return exists;
}

void eventTimerStopAll() {
  EventTimerTable& table = timerTable();
  table.lock.lock();
  for (auto& entry : table.timers) delete entry.second;  // each waits for its running handler
  table.timers.clear();
  table.lock.unlock();
}
