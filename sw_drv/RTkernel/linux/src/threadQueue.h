// Bounded first-in-first-out queues between threads, and command threads that serve one.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "sw_drv/RTkernel/linux/src/threadfunc.h"

namespace threadfunc {

// A bounded queue for any number of producers and consumers. The blocking forms wait on a
// semaphore before they take the lock, so a producer blocked on a full queue never holds the
// lock that consumers need, and the other way round. Values are copied in and out; for pointer
// types the owner deletes what is left.
template <typename T>
class queue_template {
public:
  explicit queue_template(uint32_t capacity) : m_capacity(capacity), m_used(0), m_free(capacity) {}
  queue_template(const queue_template&) = delete;
  queue_template& operator=(const queue_template&) = delete;
  virtual ~queue_template() = default;

  // Appends; waits while the queue is full.
  void push(const T& value) {
    m_free.wait();
    m_lock.lock();
    m_storage.push_back(value);
    m_lock.unlock();
    m_used.post();
  }

  // Removes and returns the oldest entry; waits while the queue is empty.
  T pop() {
    m_used.wait();
    m_lock.lock();
    T value = m_storage.front();
    m_storage.pop_front();
    m_lock.unlock();
    m_free.post();
    return value;
  }

  // Appends when there is room; never waits.
  bool tryPush(const T& value) {
    m_lock.lock();
    const bool taken = m_free.tryWait();
    if (taken) m_storage.push_back(value);
    m_lock.unlock();
    // The wake-up after the unlock: a woken consumer's first step is to take the lock, and a
    // priority-inheritance lock it finds held is handed over through the kernel.
    if (taken) m_used.post();
    return taken;
  }

  // Removes the oldest entry when there is one, copying it to *out unless out is null; never
  // waits. *out is left untouched when the queue is empty.
  bool tryPop(T* out) {
    m_lock.lock();
    const bool taken = m_used.tryWait();
    if (taken) {
      if (out != nullptr) *out = m_storage.front();
      m_storage.pop_front();
    }
    m_lock.unlock();
    if (taken) m_free.post();  // after the unlock, as in tryPush
    return taken;
  }

  void clear() {
    while (tryPop(nullptr)) {
    }
  }

  int32_t count() { return m_used.value(); }
  int32_t freeCount() { return m_free.value(); }
  uint32_t capacity() const { return m_capacity; }

private:
  std::deque<T> m_storage;
  uint32_t m_capacity;
  semaphore m_used;
  semaphore m_free;
  mutex m_lock;
};

// A thread that takes one command at a time from its own queue and hands it to handleCommand
// until that returns false.
//
// What a subclass must do: post its end command and call join() first in its own destructor,
// so that handleCommand never runs on a half-destroyed object. A thread still running when this
// base is destroyed is reported by reportLateStop (the test build aborts).
template <typename T>
class CmdThread : private Thread {
public:
  static constexpr uint32_t kQueueCapacity = 100000;

  class Timer;  // a timer that posts a fixed command into this thread's queue (threadTimer.h)

  CmdThread(const std::string& name, uint32_t priority, uint32_t stackSize)
      : Thread(name, priority, stackSize), m_commands(kQueueCapacity) {}
  // Joins before the queue goes: a loop that has not ended yet would otherwise read a destroyed
  // queue.
  ~CmdThread() override {
    if (Thread::isActive()) reportLateStop("threadfunc::CmdThread", Thread::name());
    Thread::join();
  }

  // Queues a command; waits while 100000 commands are waiting.
  void postCmd(const T& command) { m_commands.push(command); }

  void start() override { Thread::start(); }
  TThreadHandle create() override { return Thread::create(); }
  void join() override { Thread::join(); }

  using Thread::isActive;
  using Thread::isRunning;
  using Thread::name;
  using Thread::waitRunning;

  // The loop: the command that ends it is consumed; commands queued behind it stay unhandled.
  void run() override {
    for (;;) {
      if (!handleCommand(m_commands.pop())) return;
    }
  }
  // False ends the loop.
  virtual bool handleCommand(T command) = 0;

protected:
  queue_template<T>& commandQueue() { return m_commands; }

private:
  queue_template<T> m_commands;
};

}  // namespace threadfunc
