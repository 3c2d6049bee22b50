// A subject's first-in first-out queue of pending event codes (0 means "no event").
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>

#include "sw_drv/RTkernel/linux/src/threadfunc.h"

namespace Ardmoor {

// Guarded by a lock of its own, which is a leaf: nothing else is taken while it is held, so a
// subject may use it with or without its own lock held. The subject calls notify() after push()
// returns, one notification per pushed code.
class EventFifo {
public:
  EventFifo() = default;
  EventFifo(const EventFifo&) = delete;
  EventFifo& operator=(const EventFifo&) = delete;

  void push(int32_t code) {
    std::lock_guard<threadfunc::mutex> lock(m_mutex);
    m_codes.push_back(code);
  }
  // The oldest code, 0 when none is pending.
  int32_t pop() {
    std::lock_guard<threadfunc::mutex> lock(m_mutex);
    if (m_codes.empty()) return 0;
    const int32_t code = m_codes.front();
    m_codes.pop_front();
    return code;
  }
  void clear() {
    std::lock_guard<threadfunc::mutex> lock(m_mutex);
    m_codes.clear();
  }
  size_t size() {
    std::lock_guard<threadfunc::mutex> lock(m_mutex);
    return m_codes.size();
  }

private:
  threadfunc::mutex m_mutex;
  std::deque<int32_t> m_codes;
};

}  // namespace Ardmoor
