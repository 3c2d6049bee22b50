// The queues between the data link's own tasks: bounded, with a wait that can end at a
// deadline (the engines' next time-out), and closable, so that stopping the data link wakes
// every task that waits on one.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>

template <typename T>
class TLinkQueue {
public:
  enum class TPop { Got, TimedOut, Closed };

  explicit TLinkQueue(size_t capacity) : m_capacity(capacity) {}
  TLinkQueue(const TLinkQueue&) = delete;
  TLinkQueue& operator=(const TLinkQueue&) = delete;

  // Appends, waiting while full; false once closed (the value stays the caller's).
  bool push(const T& value) {
    std::unique_lock<std::mutex> lock(m_lock);
    m_notFull.wait(lock, [this] { return m_closed || m_values.size() < m_capacity; });
    if (m_closed) return false;
    m_values.push_back(value);
    m_notEmpty.notify_one();
    return true;
  }

  // Appends when there is room; never waits.
  bool tryPush(const T& value) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_closed || m_values.size() >= m_capacity) return false;
    m_values.push_back(value);
    m_notEmpty.notify_one();
    return true;
  }

  // Takes the oldest value, waiting up to timeoutMs (negative: for ever). Closed as soon as the
  // queue is closed, whatever it still holds (tryPop drains it then).
  TPop pop(T* out, int32_t timeoutMs) {
    std::unique_lock<std::mutex> lock(m_lock);
    const auto ready = [this] { return m_closed || !m_values.empty(); };
    if (timeoutMs < 0) {
      m_notEmpty.wait(lock, ready);
    } else if (!m_notEmpty.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready)) {
      return TPop::TimedOut;
    }
    if (m_closed) return TPop::Closed;
    *out = m_values.front();
    m_values.pop_front();
    m_notFull.notify_one();
    return TPop::Got;
  }

  bool tryPop(T* out) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_values.empty()) return false;
    *out = m_values.front();
    m_values.pop_front();
    m_notFull.notify_one();
    return true;
  }

  void close() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_closed = true;
    m_notEmpty.notify_all();
    m_notFull.notify_all();
  }

  size_t size() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_values.size();
  }
  bool empty() { return size() == 0; }

private:
  std::mutex m_lock;
  std::condition_variable m_notEmpty;
  std::condition_variable m_notFull;
  std::deque<T> m_values;
  size_t m_capacity;
  bool m_closed = false;
};
