// The common timer thread, its due list, and the timer operations built on it.
#include "sw_drv/RTkernel/linux/src/threadTimer.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <deque>
#include <ostream>

#include "sw_drv/RTkernel/linux/src/rtkernel.h"

namespace threadfunc {

namespace {

constexpr int64_t kIdleWaitUs = 200000;  // the thread looks again at least this often

// The shortest period a periodic timer is re-armed with: a period of 0 would make the
// highest-priority thread of the process spin.
constexpr int64_t kMinPeriodUs = 1000;

int64_t nowUs() { return rtkTimeUs64(); }

int32_t clampToInt32(int64_t value) {
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

}  // namespace

// Process-wide timer state. Created on first use and never destroyed, so that timers may be
// destroyed at any point of the process exit; the thread itself is stopped and joined at exit.
//
// The thread sleeps in a readiness wait on a kernel timer set to the earliest due time. A timer
// armed earlier than that moves the kernel timer itself instead of waking the thread, so the
// thread wakes only when something is due (or every 200 ms while nothing is armed): a timer that
// is re-armed from another thread right after each expiry costs no second wake-up.
struct TimerService {
  // Priority inheritance: any thread arms and stops timers, the timer thread runs at the top.
  mutex lock;
  condition handlerDone;
  std::multimap<int64_t, TTimerLink*> dueList;
  std::deque<TTimerLink*> expired;  // collected, handlers not yet run
  TTimerLink* running = nullptr;    // the link whose handler runs now
  bool runningDestroyed = false;    // ...and its timer was destroyed by that handler
  bool stopRequested = false;
  TThreadHandle thread = 0;
  int timerFd = -1;                // the kernel timer the thread sleeps on (-1: the wait's own time-out)
  int wakeFd = -1;                 // wakes the thread at once: stop, and arming without the kernel timer
  bool sleeping = false;           // the thread waits (or is about to) until sleepUntil
  int64_t sleepUntil = INT64_MAX;  // what the wait was set for

  static TimerService& instance() {
    static TimerService* service = new TimerService;
    return *service;
  }

  // Under the lock.
  void ensureThread() {
    if (thread != 0 || stopRequested) return;
    if (wakeFd < 0) {
      timerFd = ::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
      wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
      if (wakeFd < 0) {
        if (outputStream != nullptr) *outputStream << " Unable to initialize pipe for Thread timer\n" << std::flush;
        return;
      }
    }
    thread = ThreadCreate(0, &TimerService::threadEntry, this, 0, __FILE__, __LINE__,
                          std::string("common_timer") + "_" + "timerThread");
    static bool exitHookInstalled = false;
    if (thread != 0 && !exitHookInstalled) {
      exitHookInstalled = true;
      std::atexit([] { TTimerBase::stopTimerThread(); });
    }
  }

  // Under the lock: the thread is to look again at once.
  void wakeThread() {
    const uint64_t one = 1;
    if (wakeFd >= 0 && ::write(wakeFd, &one, sizeof one) < 0 && errno != EAGAIN && outputStream != nullptr) {
      *outputStream << " _threadTimerWakeup unable to do a write\n" << std::flush;
    }
  }

  // Under the lock: a due time entered at the head of the list. A sleeping thread that would wake
  // later is woken earlier by moving its kernel timer; a thread that is not sleeping looks at the
  // list before it sleeps again.
  void earlierDue(int64_t due) {
    if (!sleeping || due >= sleepUntil) return;
    if (timerFd >= 0 && setKernelTimer(due)) {
      sleepUntil = due;
    } else {
      wakeThread();
    }
  }

  // The kernel timer to expire at the due time (at once when it has passed).
  bool setKernelTimer(int64_t due) {
    const int64_t in = std::max<int64_t>(due - nowUs(), 1);
    itimerspec value{};
    value.it_value.tv_sec = static_cast<time_t>(in / 1000000);
    value.it_value.tv_nsec = static_cast<long>(in % 1000000 * 1000);
    return ::timerfd_settime(timerFd, 0, &value, nullptr) == 0;
  }

  void unlist(TTimerLink& link) {
    if (link.listed) {
      dueList.erase(link.position);
      link.listed = false;
    }
    for (auto it = expired.begin(); it != expired.end();) {
      it = *it == &link ? expired.erase(it) : it + 1;
    }
  }

  static void* threadEntry(void* argument) {
    static_cast<TimerService*>(argument)->loop();
    return nullptr;
  }

  // With the lock held on entry and on return: waits until the due time, a wake-up or a change of
  // the kernel timer's time.
  void sleep(std::unique_lock<mutex>& guard, int64_t until) {
    sleepUntil = until;
    sleeping = true;
    const bool kernelTimer = timerFd >= 0 && setKernelTimer(until);
    guard.unlock();
    pollfd watched[2] = {{wakeFd, POLLIN, 0}, {timerFd, POLLIN, 0}};
    // Without a kernel timer the wait's own time-out stands in (in milliseconds, at most 200).
    const int64_t leftMs = std::max<int64_t>((until - nowUs() + 999) / 1000, 0);
    const int timeoutMs = kernelTimer ? -1 : static_cast<int>(std::min<int64_t>(leftMs, kIdleWaitUs / 1000));
    if (::poll(watched, kernelTimer ? 2 : 1, timeoutMs) < 0 && errno != EINTR && outputStream != nullptr) {
      *outputStream << " _threadTimerSleep unable to do a read\n" << std::flush;
    }
    uint64_t count = 0;
    if ((watched[0].revents & POLLIN) != 0) (void)!::read(wakeFd, &count, sizeof count);
    if (kernelTimer && (watched[1].revents & POLLIN) != 0) (void)!::read(timerFd, &count, sizeof count);
    guard.lock();
    sleeping = false;
  }

  void loop() {
    std::unique_lock<mutex> guard(lock);
    for (;;) {
      if (stopRequested) return;
      const int64_t now = nowUs();
      while (!dueList.empty() && dueList.begin()->first <= now) {
        TTimerLink* link = dueList.begin()->second;
        dueList.erase(dueList.begin());
        link->listed = false;
        link->armed = false;
        expired.push_back(link);
      }

      while (!expired.empty() && !stopRequested) {
        TTimerLink* link = expired.front();
        expired.pop_front();
        // Taken under the lock: a thread destroying the timer clears the link's owner as soon
        // as the lock is let go, then waits for this handler because the link is running.
        TTimerBase* const owner = link->owner;
        if (owner == nullptr) continue;
        running = link;
        guard.unlock();
        owner->onTimeout();
        guard.lock();
        if (runningDestroyed) {
          // The handler destroyed its own timer: the link is gone.
          runningDestroyed = false;
        } else if (link->owner != nullptr) {
          link->owner->touttrigger();
        }
        running = nullptr;
        handlerDone.notifyAll();
      }
      if (stopRequested) return;
      // Handlers may have armed timers that are due already.
      const int64_t after = nowUs();
      if (!dueList.empty() && dueList.begin()->first <= after) continue;
      sleep(guard, dueList.empty() ? after + kIdleWaitUs : dueList.begin()->first);
    }
  }
};

TTimerBase::TimerLock::TimerLock() { TimerService::instance().lock.lock(); }
TTimerBase::TimerLock::~TimerLock() { TimerService::instance().lock.unlock(); }

TTimerBase::TTimerBase(uint32_t intervalMs) : m_interval(intervalMs) {
  m_link.owner = this;
  TimerService& service = TimerService::instance();
  std::lock_guard<mutex> guard(service.lock);
  service.ensureThread();
}

TTimerBase::~TTimerBase() { detachTimer(); }

void TTimerBase::detachTimer() {
  TimerService& service = TimerService::instance();
  std::lock_guard<mutex> guard(service.lock);
  m_link.owner = nullptr;
  service.unlist(m_link);
  m_link.armed = false;
  m_link.nextSet = false;
  if (service.running == &m_link) {
    if (pthread_equal(pthread_self(), service.thread)) {
      service.runningDestroyed = true;  // destroyed from its own handler
    } else {
      service.handlerDone.wait(service.lock, [&] { return service.running != &m_link; });
    }
  }
}

// Under the lock. ms < 0 does nothing; rearm keeps the stored interval (and, for a periodic
// timer whose next expiry is set, continues its phase).
void TTimerBase::insertTimer(int32_t ms, bool rearm) {
  if (ms < 0) return;
  TimerService& service = TimerService::instance();
  if (m_link.owner == nullptr) {
    service.wakeThread();
    return;
  }
  const int64_t now = nowUs();
  int64_t due;
  if (m_periodic && m_link.nextSet) {
    const int64_t period = std::max<int64_t>(static_cast<int64_t>(m_interval) * 1000, kMinPeriodUs);
    due = m_link.next + period;
    if (due < now) due = now + period;
  } else {
    if (!rearm) m_interval = static_cast<uint32_t>(ms);
    due = now + static_cast<int64_t>(ms) * 1000;
  }
  service.unlist(m_link);
  m_link.due = due;
  m_link.next = due;
  m_link.armed = true;
  m_link.nextSet = true;
  // Before the first entry due at the same time or later: among equal due times the timer
  // armed last comes first.
  m_link.position = service.dueList.emplace_hint(service.dueList.lower_bound(due), due, &m_link);
  m_link.listed = true;
  if (m_link.position == service.dueList.begin()) service.earlierDue(due);
}

// Under the lock, after the handler returned: a periodic timer that was neither stopped nor
// armed again by its handler is re-armed from its previous due time.
void TTimerBase::touttrigger() {
  if (m_periodic && m_link.nextSet && !m_link.armed) insertTimer(0, true);
}

void TTimerBase::stopLocked() {
  TimerService::instance().unlist(m_link);
  m_link.armed = false;
  m_link.nextSet = false;
}

void TTimerBase::startOneShotLocked(int32_t ms, bool keepInterval) {
  stopLocked();
  m_periodic = false;
  insertTimer(ms, keepInterval);
}

void TTimerBase::startPeriodicLocked(int32_t ms, bool keepInterval) {
  stopLocked();
  m_periodic = true;
  insertTimer(ms, keepInterval);
}

void TTimerBase::startOneShot() {
  TimerLock lock;
  startOneShotLocked(clampToInt32(m_interval), true);
}

void TTimerBase::startOneShot(int32_t ms, bool keepInterval) {
  TimerLock lock;
  startOneShotLocked(ms, keepInterval);
}

void TTimerBase::startPeriodic() {
  TimerLock lock;
  startPeriodicLocked(clampToInt32(m_interval), true);
}

void TTimerBase::startPeriodic(int32_t ms, bool keepInterval) {
  TimerLock lock;
  startPeriodicLocked(ms, keepInterval);
}

void TTimerBase::stop() {
  TimerLock lock;
  stopLocked();
}

void TTimerBase::setInterval(uint32_t ms) {
  TimerLock lock;
  m_interval = ms;
}

uint32_t TTimerBase::getInterval() const {
  TimerLock lock;
  return m_interval;
}

int32_t TTimerBase::remaining() const {
  TimerLock lock;
  if (!m_link.armed) return -1;
  const int64_t left = m_link.due - nowUs();
  return left <= 0 ? 0 : clampToInt32((left + 999) / 1000);
}

int32_t TTimerBase::elapsed() const {
  TimerLock lock;
  if (!m_link.armed) return -1;
  const int64_t since = nowUs() - (m_link.due - static_cast<int64_t>(m_interval) * 1000);
  return since <= 0 ? 0 : clampToInt32(since / 1000);
}

bool TTimerBase::isElapsed(int32_t ms) const {
  const int32_t since = elapsed();
  return since >= 0 && since > ms;
}

bool TTimerBase::isRunning() const {
  TimerLock lock;
  return m_periodic ? m_link.nextSet : m_link.armed;
}

void TTimerBase::stopTimerThread() {
  TimerService& service = TimerService::instance();
  TThreadHandle thread;
  {
    std::lock_guard<mutex> guard(service.lock);
    service.stopRequested = true;
    service.wakeThread();
    thread = service.thread;
  }
  if (thread != 0 && !pthread_equal(thread, pthread_self())) {
    threadJoin(thread);
    std::lock_guard<mutex> guard(service.lock);
    service.thread = 0;
  }
}

// ---------------------------------------------------------------------------------------------

TimerThread::TimerThread(const std::string& name, uint32_t priority, uint32_t intervalMs, bool autoStart,
                         uint32_t stackSize)
    : CmdThread<TimerThreadCmd>(name, priority, stackSize), m_timer(this, TimerThreadCmdTick, intervalMs) {
  if (autoStart) m_timer.startPeriodic();
}

TimerThread::~TimerThread() {
  if (isActive()) reportLateStop("threadfunc::TimerThread", name());
  stopThread();
}

void TimerThread::stopThread() {
  m_timer.stop();
  if (isActive()) postCmd(TimerThreadCmdStop);
  join();
}

void TimerThread::startOneShot() {
  start();
  m_timer.startOneShot();
}

void TimerThread::startOneShot(int32_t ms, bool keepInterval) {
  start();
  m_timer.startOneShot(ms, keepInterval);
}

void TimerThread::startPeriodic() {
  start();
  m_timer.startPeriodic();
}

void TimerThread::startPeriodic(int32_t ms, bool keepInterval) {
  start();
  m_timer.startPeriodic(ms, keepInterval);
}

void TimerThread::stop() { m_timer.stop(); }
bool TimerThread::isRunning() const { return m_timer.isRunning(); }
int32_t TimerThread::remaining() const { return m_timer.remaining(); }
int32_t TimerThread::elapsed() const { return m_timer.elapsed(); }

bool TimerThread::handleCommand(TimerThreadCmd command) {
  if (command == TimerThreadCmdStop) return false;
  update();
  return true;
}

}  // namespace threadfunc
