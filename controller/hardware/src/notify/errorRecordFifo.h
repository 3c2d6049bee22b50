// A queue of owned error records for subjects that keep them as separate objects (the sensors):
// the observers' pattern takes them one by one with popError and drops them with clearErrors.
#pragma once

#include <deque>
#include <memory>
#include <mutex>

#include "controller/hardware/src/notify/pulsaraError.h"

namespace Ardmoor {

// Guarded by a lock of its own, a leaf like the event queue's.
class ErrorRecordFifo {
public:
  void push(std::unique_ptr<PulsaraError> error) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_errors.push_back(std::move(error));
  }
  // The oldest record, null when none is queued.
  std::unique_ptr<PulsaraError> pop() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_errors.empty()) return nullptr;
    std::unique_ptr<PulsaraError> error = std::move(m_errors.front());
    m_errors.pop_front();
    return error;
  }
  void clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_errors.clear();
  }

private:
  std::mutex m_mutex;
  std::deque<std::unique_ptr<PulsaraError>> m_errors;
};

}  // namespace Ardmoor
