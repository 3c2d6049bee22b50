// The sensors' history of filtered samples: kept to a fixed length, and averaged once it is full
// (the gyroscope's zero rate, the accelerometer's static acceleration).
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "controller/hardware/src/sensors/vector3.h"

namespace Ardmoor {

// Appends the newest sample and drops the oldest ones beyond length.
inline void appendToHistory(std::deque<Vector3>& history, const Vector3& sample, uint32_t length) {
  history.push_back(sample);
  while (history.size() > length) history.pop_front();
}

// The mean of the history when it holds exactly length samples: copied under the lock, averaged
// without it. False (mean untouched) while it is not full, or for a length of 0.
inline bool meanOfFullHistory(std::mutex& mutex, const std::deque<Vector3>& history, uint32_t length, Vector3& mean) {
  std::vector<Vector3> copy;
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (length > 0 && history.size() == length) copy.assign(history.begin(), history.end());
  }
  if (copy.empty()) return false;
  Vector3 sum;
  for (const Vector3& entry : copy) sum += entry;
  mean = sum / static_cast<double>(copy.size());
  return true;
}

}  // namespace Ardmoor
