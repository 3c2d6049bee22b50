// An observer for tests: counts the notifications it gets and lets a test wait for them.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "controller/hardware/src/notify/subject.h"

class ObserverProbe : public Ardmoor::Observer {
public:
  void update(Ardmoor::Subject* subject) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_subjects.push_back(subject);
    m_changed.notify_all();
  }
  size_t count() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_subjects.size();
  }
  bool waitForCount(size_t count, int timeoutMs = 10000) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_subjects.size() >= count; });
  }

private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<Ardmoor::Subject*> m_subjects;
};
