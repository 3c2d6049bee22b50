// A bounded first-in-first-out hand-over of message handles between threads without a lock: the
// mailboxes that every routed frame passes through (any number of writers; usually one reader).
//
// Why not a real-time-kernel mailbox: its lock is held while it wakes the reader, so on a busy
// machine the woken reader runs into the lock that its writer still holds, and the priority-
// inheriting lock then hands itself over through the kernel on every message. Here a writer takes
// a place with one atomic step, publishes the handle and counts one wake-up; the reader waits
// only on that count. A null handle can be put like any other (it wakes and stops the reader).
#pragma once

#include <atomic>
#include <cstdint>

#include "sw_drv/RTkernel/linux/src/lockFreeRing.h"
#include "sw_drv/RTkernel/linux/src/rtkernel.h"
#include "sw_drv/RTkernel/linux/src/threadfunc.h"

class TMsgRing {
public:
  explicit TMsgRing(uint32_t capacity) : m_capacity(capacity), m_ring(capacity) {}
  TMsgRing(const TMsgRing&) = delete;
  TMsgRing& operator=(const TMsgRing&) = delete;

  // False when capacity handles are waiting; never waits.
  bool tryPut(void* handle) {
    uint32_t used = m_used.load(std::memory_order_relaxed);
    do {
      if (used >= m_capacity) return false;
    } while (!m_used.compare_exchange_weak(used, used + 1, std::memory_order_acq_rel, std::memory_order_relaxed));
    // The place was claimed within the bound, so the ring (at least as large) has it.
    m_ring.tryPush(handle);
    m_ready.post();
    return true;
  }

  // Waits for the oldest handle.
  void* get() {
    m_ready.wait();
    return take();
  }

  // The oldest handle when one is waiting; does not wait for new ones.
  bool tryGet(void** handle) {
    if (!m_ready.tryWait()) return false;
    void* taken = take();
    if (handle != nullptr) *handle = taken;
    return true;
  }

  uint32_t count() const { return m_used.load(std::memory_order_relaxed); }
  uint32_t freeCount() const { return m_capacity - count(); }
  uint32_t capacity() const { return m_capacity; }

private:
  // A counted handle is in the ring or about to be: a writer may sit between claiming its place
  // and publishing it. Yield to it, and sleep should it have been preempted for longer.
  void* take() {
    void* handle = nullptr;
    for (uint32_t tries = 0; !m_ring.tryPop(&handle); ++tries) {
      if (tries < 64) {
        threadfunc::yield();
      } else {
        rtkDelay(1);
      }
    }
    m_used.fetch_sub(1, std::memory_order_acq_rel);
    return handle;
  }

  const uint32_t m_capacity;
  threadfunc::LockFreeRing<void*> m_ring;
  std::atomic<uint32_t> m_used{0};
  threadfunc::semaphore m_ready{0};
};
