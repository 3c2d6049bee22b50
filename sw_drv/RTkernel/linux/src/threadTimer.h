// Millisecond timers served by the one common timer thread of the process, timers that put a
// value into a queue, and threads driven by their own periodic timer.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "sw_drv/RTkernel/linux/src/threadQueue.h"
#include "sw_drv/RTkernel/linux/src/threadfunc.h"

namespace threadfunc {

class TTimerBase;

// A timer's place in the due list. Times are microseconds on the 64-bit process clock, so they
// never wrap; whether a time is set is a flag of its own, never the value 0.
struct TTimerLink {
  TTimerBase* owner = nullptr;  // cleared while the timer is being destroyed
  int64_t due = 0;              // next expiry, valid while armed
  int64_t next = 0;             // expiry of the latest arming: the base of the periodic re-arm
  bool armed = false;           // due is set (false while the expiry is being handled)
  bool nextSet = false;         // next is set (false once stopped)
  bool listed = false;          // in the due list at position
  std::multimap<int64_t, TTimerLink*>::iterator position;
};

// Base of every timer. Handlers (onTimeout) run one after another on the common timer thread,
// outside the timer lock: they only queue work or do very little, since a slow handler delays
// every timer of the process. A periodic timer keeps its phase (expiries at first + k * interval);
// when an expiry is so late that the next one has passed too, the missed ones are dropped and the
// period restarts from then. All operations may be called from any thread, handlers included.
class TTimerBase {
public:
  explicit TTimerBase(uint32_t intervalMs);
  TTimerBase(const TTimerBase&) = delete;
  TTimerBase& operator=(const TTimerBase&) = delete;
  // Disarms the timer and waits for a handler of it that is running on the timer thread (unless
  // called from that handler itself), so that no handler runs on a destroyed timer. Do not
  // destroy a timer while holding a lock that its own handler takes.
  virtual ~TTimerBase();

  virtual void onTimeout() = 0;

  // Once after the stored interval; once after ms (unless keepInterval, ms becomes the interval).
  void startOneShot();
  void startOneShot(int32_t ms, bool keepInterval = false);
  // Every interval; first after ms, then every interval (unless keepInterval, ms becomes it).
  void startPeriodic();
  void startPeriodic(int32_t ms, bool keepInterval = false);
  void stop();

  void setInterval(uint32_t ms);
  uint32_t getInterval() const;
  // Milliseconds until the next expiry, -1 when not armed.
  int32_t remaining() const;
  // Milliseconds since the expiry before the next one (due - interval), -1 when not armed.
  int32_t elapsed() const;
  bool isElapsed(int32_t ms) const;
  bool isRunning() const;

  // Stops and joins the common timer thread: no timer of the process expires afterwards.
  static void stopTimerThread();

protected:
  // Holds the process-wide timer lock, which guards every timer's fields.
  class TimerLock {
  public:
    TimerLock();
    ~TimerLock();
    TimerLock(const TimerLock&) = delete;
    TimerLock& operator=(const TimerLock&) = delete;
  };

  // Forms of the operations for a caller that holds the timer lock.
  void stopLocked();
  void startOneShotLocked(int32_t ms, bool keepInterval);
  void startPeriodicLocked(int32_t ms, bool keepInterval);

  // Detaches the timer as the destructor does. A subclass whose handler uses the subclass's own
  // members calls this first in its destructor, so that no handler runs on a half-destroyed
  // object.
  void detachTimer();

private:
  friend struct TimerService;
  void insertTimer(int32_t ms, bool rearm);
  void touttrigger();

  TTimerLink m_link;
  bool m_periodic = false;
  uint32_t m_interval;
};

// A timer that on expiry offers a fixed value to a queue without waiting: a full queue drops the
// value, a null target does nothing. The work is done by whoever reads the queue.
template <typename T>
class timer_template : public TTimerBase {
public:
  explicit timer_template(queue_template<T>* queue) : TTimerBase(0), m_target(queue), m_value() {}
  timer_template(queue_template<T>* queue, const T& value, uint32_t intervalMs)
      : TTimerBase(intervalMs), m_target(queue), m_value(value) {}
  ~timer_template() override { detachTimer(); }

  using TTimerBase::startOneShot;
  using TTimerBase::startPeriodic;

  // One-shot after ms with a new value (and a new target unless queue is null).
  void start(int32_t ms, const T& value, queue_template<T>* queue = nullptr) {
    TimerLock lock;
    stopLocked();
    m_value = value;
    if (queue != nullptr) m_target = queue;
    startOneShotLocked(ms, false);
  }
  // The same, armed periodically with the period ms.
  void startPeriodic(int32_t ms, const T& value, queue_template<T>* queue = nullptr) {
    TimerLock lock;
    stopLocked();
    m_value = value;
    if (queue != nullptr) m_target = queue;
    startPeriodicLocked(ms, false);
  }
  // Offers the value to the target at once, without any expiry.
  void signal(const T& value) {
    queue_template<T>* target;
    {
      TimerLock lock;
      target = m_target;
    }
    if (target != nullptr) target->tryPush(value);
  }

  void onTimeout() override {
    queue_template<T>* target;
    T value;
    {
      TimerLock lock;
      target = m_target;
      value = m_value;
    }
    if (target != nullptr) target->tryPush(value);
  }

private:
  queue_template<T>* m_target;
  T m_value;
};

// A timer that posts a fixed command into its owning command thread's queue.
template <typename T>
class CmdThread<T>::Timer : public timer_template<T> {
public:
  Timer(CmdThread<T>* owner, const T& command, uint32_t intervalMs)
      : timer_template<T>(&owner->m_commands, command, intervalMs) {}
};

enum TimerThreadCmd : int32_t {
  TimerThreadCmdStop = 0,
  TimerThreadCmdTick = 1,
};

// A thread whose update runs once per tick of its own timer (on this thread, not the timer
// thread). Ticks that arrive before the thread is started wait in its queue.
//
// What a subclass must do: call stopThread() first in its own destructor, so that update never
// runs on a half-destroyed object. A thread still running when this base is destroyed is
// reported by reportLateStop (the test build aborts), then stopped.
class TimerThread : private CmdThread<TimerThreadCmd> {
public:
  TimerThread(const std::string& name, uint32_t priority, uint32_t intervalMs, bool autoStart,
              uint32_t stackSize = 0);
  ~TimerThread() override;

  // Stops the timer, ends the loop and joins the thread; calling it again does nothing.
  void stopThread();

  using CmdThread<TimerThreadCmd>::start;
  using CmdThread<TimerThreadCmd>::create;
  using CmdThread<TimerThreadCmd>::join;
  using CmdThread<TimerThreadCmd>::run;
  using CmdThread<TimerThreadCmd>::name;
  using CmdThread<TimerThreadCmd>::waitRunning;
  using CmdThread<TimerThreadCmd>::isActive;

  // Start the thread (once), then arm the timer.
  void startOneShot();
  void startOneShot(int32_t ms, bool keepInterval = false);
  void startPeriodic();
  void startPeriodic(int32_t ms, bool keepInterval = false);
  // Disarms the timer; the thread keeps waiting for ticks.
  void stop();
  bool isRunning() const;
  int32_t remaining() const;
  int32_t elapsed() const;

  bool handleCommand(TimerThreadCmd command) override;
  virtual void update() = 0;

private:
  CmdThread<TimerThreadCmd>::Timer m_timer;
};

}  // namespace threadfunc
