// Priority inheritance of the runtime's locks: a real-time waiter is not held behind a busy
// middle-priority thread while a low-priority thread holds the lock.
#include <doctest/doctest.h>

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "sw_drv/RTkernel/linux/src/rtkernel.h"
#include "sw_drv/RTkernel/linux/src/threadfunc.h"

namespace {

// Runs body on a new thread at the FIFO priority, pinned to one processor.
class PinnedThread {
public:
  PinnedThread(int priority, int cpu, std::function<void()> body) {
    m_thread = std::thread([this, priority, cpu, body] {
      cpu_set_t set;
      CPU_ZERO(&set);
      CPU_SET(cpu, &set);
      sched_param param{};
      param.sched_priority = priority;
      m_ok = pthread_setaffinity_np(pthread_self(), sizeof set, &set) == 0 &&
             pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
      m_ready = true;
      if (m_ok) body();
    });
  }
  ~PinnedThread() { join(); }
  void join() {
    if (m_thread.joinable()) m_thread.join();
  }
  // Waits until the thread has its scheduling; false when it was refused.
  bool started() {
    while (!m_ready) std::this_thread::yield();
    return m_ok;
  }

private:
  std::atomic<bool> m_ready{false};
  std::atomic<bool> m_ok{false};
  std::thread m_thread;
};

bool realTimeAllowed() {
  bool allowed = false;
  std::thread probe([&allowed] {
    sched_param param{};
    param.sched_priority = 1;
    allowed = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
  });
  probe.join();
  return allowed;
}

struct Lock {
  const char* name;
  std::function<void()> lock;
  std::function<void()> unlock;
};

}  // namespace

TEST_SUITE("threads") {

TEST_CASE("a real-time waiter is not held behind a busy middle-priority thread while a low one holds the lock") {
  if (!realTimeAllowed()) {
    MESSAGE("real-time scheduling is not allowed here: case skipped");
    return;
  }
  int cpu = sched_getcpu();
  if (cpu < 0) cpu = 0;
  threadfunc::mutex runtimeMutex;
  const Lock locks[] = {
      {"threadfunc::mutex", [&] { runtimeMutex.lock(); }, [&] { runtimeMutex.unlock(); }},
      {"critical section", [] { rtkEnterCritical(); }, [] { rtkLeaveCritical(); }},
  };
  for (const Lock& lock : locks) {
    const std::string name = lock.name;
    CAPTURE(name);
    std::atomic<bool> held{false}, highWaiting{false}, middleStarted{false}, middleDone{false};
    std::atomic<bool> middleDoneWhenHighGotIt{true};
    // All three share one processor. The low thread holds the lock and needs the processor once
    // more to release it; the middle one then spins (bounded). Without inheritance the low thread
    // stays off the processor until the spin ends, and the high one gets the lock after it.
    PinnedThread low(10, cpu, [&] {
      lock.lock();
      held = true;
      while (!middleStarted) threadfunc::sleep(1, 0);  // sleeps: gives the processor away
      lock.unlock();
    });
    REQUIRE(low.started());
    while (!held) threadfunc::sleep(1, 0);
    PinnedThread high(30, cpu, [&] {
      highWaiting = true;
      lock.lock();
      middleDoneWhenHighGotIt = middleDone.load();
      lock.unlock();
    });
    REQUIRE(high.started());
    while (!highWaiting) threadfunc::sleep(1, 0);
    threadfunc::sleep(5, 0);  // the high thread is blocked in lock() by now
    PinnedThread middle(20, cpu, [&] {
      middleStarted = true;
      const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
      while (std::chrono::steady_clock::now() < end) {
      }
      middleDone = true;
    });
    REQUIRE(middle.started());
    high.join();
    middle.join();
    low.join();
    CHECK_FALSE(middleDoneWhenHighGotIt.load());
  }
}

}  // TEST_SUITE
