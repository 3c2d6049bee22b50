// The observer side of the notification scheme: a bounded queue of notifying subjects and the
// worker thread that handles them one at a time. Spray booms, boom networks and the service own
// one each.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "controller/hardware/src/notify/subject.h"
#include "sw_drv/RTkernel/linux/src/threadQueue.h"
#include "sw_drv/RTkernel/linux/src/threadfunc.h"

namespace Ardmoor {

// Use: the observer's update(subject) calls push(subject); the handler given to start() runs on
// the worker for every pushed subject, while the queue runs. In the handler the observer takes
// its own lock, matches the pointer against the objects it owns (ignoring one that matches
// none), takes one event with that subject's popEvent, releases its lock and then acts.
//
//   class Network : public Subject, public Observer {
//     NotificationQueue m_notifications;
//     Network(...) { m_notifications.start("can0_threadRoutine", prio, [this](Subject* s) { handle(s); }); }
//     ~Network() override { m_notifications.stop(); ... delete the devices ... }
//     void update(Subject* s) override { m_notifications.push(s); }
//   };
class NotificationQueue {
public:
  static constexpr uint32_t kCapacity = 100000;
  using Handler = std::function<void(Subject*)>;

  NotificationQueue();
  NotificationQueue(const NotificationQueue&) = delete;
  NotificationQueue& operator=(const NotificationQueue&) = delete;
  // Stops the worker (see stop()).
  ~NotificationQueue();

  // Sets the running flag and starts the worker thread with the thread runtime's name and
  // priority. False when it runs already or the thread cannot be created (the queue then
  // drops every notification).
  bool start(const std::string& threadName, uint32_t priority, Handler handler);
  // Queues the subject for the worker; waits while the queue is full. A notification that
  // arrives while the worker does not run (not started yet, or stopping) is dropped: nobody
  // would ever take it, and a full queue would block the notifier for good.
  void push(Subject* subject);
  // Clears the running flag, wakes the worker with a null entry and joins it. Subjects still
  // queued are dropped without being touched. Safe to call more than once; never from the
  // handler itself.
  void stop();

  bool isRunning() const { return m_running.load(); }
  // Notifications dropped because the worker did not run.
  uint64_t droppedCount() const { return m_dropped.load(); }

private:
  static void* threadEntry(void* self);
  void workerLoop();

  threadfunc::queue_template<Subject*> m_queue;
  Handler m_handler;
  std::atomic<bool> m_running{false};
  std::atomic<uint64_t> m_dropped{0};
  threadfunc::TThreadHandle m_thread = 0;
};

}  // namespace Ardmoor
