// The observer's notification queue and its worker loop.
#include "controller/hardware/src/notify/notificationQueue.h"
#include "controller/hardware/src/notify/workerStack.h"

#include <utility>

namespace Ardmoor {

NotificationQueue::NotificationQueue() : m_queue(kCapacity) {}

NotificationQueue::~NotificationQueue() { stop(); }

bool NotificationQueue::start(const std::string& threadName, uint32_t priority, Handler handler) {
  if (m_thread != 0) return false;
  m_handler = std::move(handler);
  m_running.store(true);
  m_thread = threadfunc::ThreadCreate(priority, &NotificationQueue::threadEntry, this, kWorkerStackSize, __FILE__, __LINE__,
                                      threadName);
  if (m_thread == 0) {
    m_running.store(false);
    return false;
  }
  return true;
}

void NotificationQueue::push(Subject* subject) {
  if (!m_running.load()) {
    m_dropped.fetch_add(1);
    return;
  }
  m_queue.push(subject);
}

void NotificationQueue::stop() {
  m_running.store(false);
  if (m_thread == 0) return;
  // The worker may be blocked in pop: the null entry wakes it. tryPush, because a full queue
  // needs no wake-up (the worker is busy) and a blocking push could wait forever.
  m_queue.tryPush(nullptr);
  threadfunc::threadJoin(m_thread);
  m_thread = 0;
  m_queue.clear();
}

void* NotificationQueue::threadEntry(void* self) {
  if (self != nullptr) static_cast<NotificationQueue*>(self)->workerLoop();
  return nullptr;
}

void NotificationQueue::workerLoop() {
  while (m_running.load()) {
    Subject* subject = m_queue.pop();
    if (!m_running.load()) break;
    if (subject != nullptr && m_handler) m_handler(subject);
  }
}

}  // namespace Ardmoor
