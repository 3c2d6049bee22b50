// Tests of the notification scheme: subjects, the observer's queue and worker, error lists.
#include <doctest/doctest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "controller/hardware/src/notify/eventFifo.h"
#include "controller/hardware/src/notify/notificationQueue.h"
#include "controller/hardware/src/notify/pulsaraError.h"
#include "controller/hardware/src/notify/subject.h"

namespace {

using namespace Ardmoor;

// A subject following the pattern: queue the code, then notify.
class Source : public Subject {
public:
  explicit Source(Observer* observer) : Subject(observer) {}
  void postEvent(int32_t code) {
    m_events.push(code);
    notify();
  }
  int32_t popEvent() { return m_events.pop(); }

private:
  EventFifo m_events;
};

// An observer that takes one event per notification on its worker and records it.
class Collector : public Observer {
public:
  Collector() {
    m_queue.start("test_collector", threadfunc::threadPriorityMain(), [this](Subject* subject) { handle(subject); });
  }
  ~Collector() override { m_queue.stop(); }
  void update(Subject* subject) override { m_queue.push(subject); }

  void own(Source* source) { m_owned = source; }
  std::vector<int32_t> seen() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_seen;
  }
  bool waitForCount(size_t count) {
    for (int i = 0; i < 500; ++i) {
      if (seen().size() >= count) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  NotificationQueue& queue() { return m_queue; }

private:
  void handle(Subject* subject) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (subject != m_owned) return;  // not ours: ignored
    const int32_t code = m_owned->popEvent();
    if (code != 0) m_seen.push_back(code);
  }

  std::mutex m_mutex;
  Source* m_owned = nullptr;
  std::vector<int32_t> m_seen;
  NotificationQueue m_queue;
};

class PlainObserver : public Observer {
public:
  void update(Subject*) override { ++updates; }
  int updates = 0;
};

}  // namespace

TEST_SUITE("ctrl") {
  TEST_CASE("events posted in a row reach the observer's worker in order with one notification each") {
    Collector collector;
    Source source(&collector);
    Source stranger(&collector);
    collector.own(&source);
    source.postEvent(1);
    stranger.postEvent(9);  // from an object the observer does not own: ignored
    source.postEvent(2);
    source.postEvent(4);
    REQUIRE(collector.waitForCount(3));
    CHECK(collector.seen() == std::vector<int32_t>{1, 2, 4});
    CHECK(source.popEvent() == 0);
    CHECK(stranger.popEvent() == 9);  // never touched
  }

  TEST_CASE("a stopping observer drops notifications and its worker wakes without any") {
    Collector collector;
    Source source(&collector);
    collector.own(&source);
    // Nothing was ever notified: stop must still wake the worker blocked in its pop.
    collector.queue().stop();
    CHECK_FALSE(collector.queue().isRunning());
    source.postEvent(3);
    CHECK(collector.queue().droppedCount() == 1);
    CHECK(collector.seen().empty());
    CHECK(source.popEvent() == 3);  // the subject was not touched
    collector.queue().stop();       // a second stop does nothing
  }

  TEST_CASE("notifyNow reaches only an observer that reacts to it") {
    PlainObserver plain;
    Source source(&plain);
    source.notifyNow();
    CHECK(plain.updates == 0);
    source.notify();
    CHECK(plain.updates == 1);
    Source orphan(nullptr);  // nobody watches: both calls go nowhere
    orphan.notify();
    orphan.notifyNow();
  }

  TEST_CASE("an error list keeps one record per code and hands each out once") {
    PulsaraErrorList list;
    PulsaraError missing(6);
    missing.source = 1;
    CHECK(list.add(missing));
    CHECK_FALSE(list.add(PulsaraError(6)));  // same code: nothing added
    CHECK_FALSE(list.add(PulsaraError()));   // empty record
    CHECK(list.add(PulsaraError(4)));

    const PulsaraError first = list.popUnreported();
    CHECK(first.code == 6);
    CHECK(first.source == 1);
    CHECK(first.reported == 0);
    CHECK(list.popUnreported().code == 4);
    CHECK(list.popUnreported().isEmpty());
    CHECK(list.size() == 2);  // records stay until the reset
    CHECK_FALSE(list.add(PulsaraError(6)));
    list.clear();
    CHECK(list.add(PulsaraError(6)));
    CHECK(list.popUnreported().code == 6);
  }
}
