// The controller's notification scheme: a subject tells the one observer that created it that
// something is pending; the observer later asks the subject what (popEvent, popError, getters).
//
// A notification carries no data. The rules every subject and observer of the controller follow:
//  - A subject keeps its pending event codes (and error records) under its own lock, releases
//    that lock, and only then calls notify(): one notification per queued event.
//  - Observer::update() only records the subject for the observer's worker thread and returns;
//    it never calls back into the subject (NotificationQueue does exactly this).
//  - Lock order: an observer's lock before a subject's. A subject never takes its observer's lock.
//  - notifyNow() runs the observer's immediate reaction in the notifier's thread; only the
//    service reacts to it (for the regulation's step), every other observer ignores it.
#pragma once

namespace Ardmoor {

class Subject;

class Observer {
public:
  Observer() = default;
  Observer(const Observer&) = delete;
  Observer& operator=(const Observer&) = delete;
  virtual ~Observer() = default;

  // Records that the subject has something pending; runs in the subject's thread.
  virtual void update(Subject* subject) = 0;
  // Immediate reaction in the notifier's thread; nothing by default.
  virtual void notifyNow(Subject* subject);
};

class Subject {
public:
  // The observer is the object that creates this subject and outlives it; it may be null for
  // a subject nobody watches (its notifications then go nowhere).
  explicit Subject(Observer* observer) : m_observer(observer) {}
  Subject(const Subject&) = delete;
  Subject& operator=(const Subject&) = delete;
  virtual ~Subject() = default;

  // Call with no lock of this subject held.
  void notify();
  void notifyNow();

  Observer* observer() const { return m_observer; }

private:
  Observer* const m_observer;
};

}  // namespace Ardmoor
