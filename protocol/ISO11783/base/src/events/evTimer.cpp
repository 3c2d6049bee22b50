// The event timers: slot table, expiry queue and the timer thread that posts the events.
#include "protocol/ISO11783/base/src/events/evTimer.h"

#include <atomic>
#include <memory>

#include "protocol/ISO11783/base/src/events/evq.h"
#include "sw_drv/RTkernel/linux/src/rtkernel.h"
#include "sw_drv/RTkernel/linux/src/threadTimer.h"
#include "sw_drv/RTkernel/linux/src/threadfunc.h"

namespace {

enum TSlotKind : uint8_t { SLOT_FREE = 0, SLOT_ONE_SHOT = 1, SLOT_PERIODIC = 2 };

constexpr uint16_t kTimerThreadPriority = 90;

// A slot's kernel timer. On expiry it queues the slot's index, but only when the index is not
// already waiting in the expiry queue: so the queue, with a place for every slot, can never be
// full, and no expiry is lost however late the timer thread runs (one entry stands for every
// expiry since, as the thread compares the slot's due time with the clock).
class TSlotTimer : public threadfunc::TTimerBase {
public:
  TSlotTimer(uint8_t index, TRtkQueue* expiries) : threadfunc::TTimerBase(0), m_index(index), m_expiries(expiries) {}
  ~TSlotTimer() override { detachTimer(); }
  void onTimeout() override {
    if (!m_queued.exchange(true)) rtkQueueTryPut(m_expiries, m_index);
  }
  // The timer thread took the index out of the queue.
  void taken() { m_queued.store(false); }

private:
  uint8_t m_index;
  TRtkQueue* m_expiries;
  std::atomic<bool> m_queued{false};
};

struct TSlot {
  TSlotKind kind = SLOT_FREE;
  uint32_t period = 0;
  int32_t due = 0;  // on rtkTimeMs
  uint32_t event = 0;
  uint32_t port = 0;
  uint32_t parameter = 0;
  std::unique_ptr<TSlotTimer> timer;
};

struct TEventTimers {
  TSlot slots[EV_TIMER_SLOTS];
  TRtkQueue expiries = nullptr;
  // Not a kernel-listed semaphore: those are freed at exit while this thread may still take it.
  threadfunc::semaphore lock{0};
  bool made = false;
  bool initialised = false;
};

TEventTimers& timers() {
  static TEventTimers* instance = new TEventTimers;  // the timer thread uses it to the end
  return *instance;
}

class TTimersLock {
public:
  TTimersLock() { timers().lock.wait(); }
  ~TTimersLock() { timers().lock.post(); }
  TTimersLock(const TTimersLock&) = delete;
  TTimersLock& operator=(const TTimersLock&) = delete;
};

void ev_timerThread(uint16_t) {
  TEventTimers& t = timers();
  for (;;) {
    const uint8_t index = rtkQueueGet(&t.expiries);
    const int32_t now = rtkTimeMs();
    if (index >= EV_TIMER_SLOTS) continue;
    TTimersLock guard;
    TSlot& slot = t.slots[index];
    slot.timer->taken();
    if (slot.kind == SLOT_FREE) continue;
    const int32_t ahead = rtkTimeMsDiff(slot.due, now);
    if (ahead > 0) {
      // An expiry of an earlier start: the slot was restarted meanwhile.
      slot.timer->startOneShot(ahead);
      continue;
    }
    if (slot.kind == SLOT_PERIODIC) {
      slot.due = static_cast<int32_t>(static_cast<uint32_t>(slot.due) + slot.period);
      const int32_t wait = rtkTimeMsDiff(slot.due, now);
      slot.timer->startOneShot(wait < 1 ? 1 : wait);
    } else {
      slot.kind = SLOT_FREE;
    }
    // Lock order: event-timer lock, then the critical section inside the post.
    evqPost(slot.port, slot.event, slot.parameter);
  }
}

bool setTimer(TSlotKind kind, uint32_t port, uint32_t event, uint32_t parameter, uint32_t ms) {
  if (port != 0) return false;
  const int32_t now = rtkTimeMs();
  TEventTimers& t = timers();
  if (!t.made) return false;
  TTimersLock guard;
  if (!t.initialised) return false;
  TSlot* chosen = nullptr;
  for (TSlot& slot : t.slots) {
    if (slot.kind == kind && slot.event == event) {
      chosen = &slot;
      break;
    }
  }
  if (chosen == nullptr) {
    for (TSlot& slot : t.slots) {
      if (slot.kind == SLOT_FREE) {
        chosen = &slot;
        break;
      }
    }
  }
  if (chosen == nullptr) return false;
  // Times beyond 2^31 ms cannot be told apart from past ones on the 32-bit clock.
  const uint32_t delay = ms > 0x7FFFFFFFu ? 0x7FFFFFFFu : ms;
  chosen->kind = kind;
  chosen->period = delay;
  chosen->due = static_cast<int32_t>(static_cast<uint32_t>(now) + delay);
  chosen->event = event;
  chosen->port = port;
  chosen->parameter = parameter;
  chosen->timer->startOneShot(static_cast<int32_t>(delay));
  return true;
}

}  // namespace

void ev_timerInit() {
  TEventTimers& t = timers();
  if (!t.made) {
    rtkQueueCreate(&t.expiries, EV_TIMER_SLOTS);
    for (uint8_t i = 0; i < EV_TIMER_SLOTS; ++i) t.slots[i].timer = std::make_unique<TSlotTimer>(i, &t.expiries);
    rtkTaskCreate(kTimerThreadPriority, &ev_timerThread, 0, __FILE__, __LINE__);
    t.made = true;
  } else {
    t.lock.wait();
  }
  for (TSlot& slot : t.slots) {
    slot.timer->stop();
    slot.kind = SLOT_FREE;
  }
  t.initialised = true;
  t.lock.post();
}

bool ev_timerStart(uint32_t port, uint32_t event, uint32_t ms) { return setTimer(SLOT_ONE_SHOT, port, event, 0, ms); }

bool ev_timerStart(uint32_t port, uint32_t event, uint32_t parameter, uint32_t ms) {
  return setTimer(SLOT_ONE_SHOT, port, event, parameter, ms);
}

bool ev_timerStartPeriodic(uint32_t port, uint32_t event, uint32_t ms) {
  return ev_timerStartPeriodic(port, event, 0, ms);
}

bool ev_timerStartPeriodic(uint32_t port, uint32_t event, uint32_t parameter, uint32_t ms) {
  if (ms == 0) return ev_timerStop(port, event);
  return setTimer(SLOT_PERIODIC, port, event, parameter, ms);
}

bool ev_timerStop(uint32_t port, uint32_t event) {
  if (port != 0) return false;
  TEventTimers& t = timers();
  if (!t.made) return false;
  TTimersLock guard;
  for (TSlot& slot : t.slots) {
    if (slot.event == event) {
      slot.timer->stop();
      slot.kind = SLOT_FREE;
      return true;
    }
  }
  return false;
}

void ev_timerClearAll() {
  TEventTimers& t = timers();
  if (!t.made) return;
  TTimersLock guard;
  t.initialised = false;
  for (TSlot& slot : t.slots) slot.kind = SLOT_FREE;
}
