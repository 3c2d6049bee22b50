// The service's notification queue: subjects that have news, each queued at most once until the
// worker takes it, so that a push never waits and a long wait for the first client cannot pile up
// a flood of stale notifications.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <unordered_set>

#include "controller/hardware/src/notify/subject.h"

namespace Ardmoor {

// A subject's own event queue holds what happened; this queue only says whom to ask. The worker
// takes a subject and then asks it for every event it has pending, so one entry per subject is
// enough. A null entry is the stop request: it is always queued and wakes the worker.
class SubjectQueue {
public:
  // Queues the subject unless it is queued already; never waits.
  void push(Subject* subject) {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (subject != nullptr && !m_queued.insert(subject).second) return;
      m_entries.push_back(subject);
    }
    m_wake.notify_one();
  }
  // The oldest entry; waits while there is none.
  Subject* pop() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_wake.wait(lock, [this] { return !m_entries.empty(); });
    Subject* subject = m_entries.front();
    m_entries.pop_front();
    if (subject != nullptr) m_queued.erase(subject);
    return subject;
  }
  // Takes the subject out of the queue when it is queued; true when it was.
  bool take(Subject* subject) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (subject == nullptr || m_queued.erase(subject) == 0) return false;
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
      if (*it == subject) {
        m_entries.erase(it);
        break;
      }
    return true;
  }
  size_t count() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_entries.size();
  }

private:
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::deque<Subject*> m_entries;
  std::unordered_set<Subject*> m_queued;
};

}  // namespace Ardmoor
