// Tests of the process-wide event queue and the event timers.
#include <doctest/doctest.h>

#include <functional>

#include <atomic>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "base/src/events/eventNames.h"
#include "base/src/events/eventQueue.h"
#include "sw_drv/RTkernel/linux/src/threadTimer.h"

namespace {

constexpr uint32_t kSentinel = 9999;

std::mutex g_lock;
std::vector<std::pair<uint32_t, uint32_t>> g_seen;

void record(uint32_t event, uint32_t parameter) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_seen.emplace_back(event, parameter);
}

std::vector<std::pair<uint32_t, uint32_t>> seen() {
  std::lock_guard<std::mutex> guard(g_lock);
  return g_seen;
}

// Dispatches until the sentinel came through; returns what the handler saw before it.
std::vector<std::pair<uint32_t, uint32_t>> dispatchUntilSentinel() {
  REQUIRE(eventPost(2, kSentinel, 0));
  for (;;) {
    eventDispatch();
    std::vector<std::pair<uint32_t, uint32_t>> all = seen();
    if (!all.empty() && all.back().first == kSentinel) {
      all.pop_back();
      std::lock_guard<std::mutex> guard(g_lock);
      g_seen.clear();
      return all;
    }
  }
}

// Dispatches until the condition holds, or for at most 10 s.
bool dispatchUntil(const std::function<bool()>& done) {
  constexpr uint32_t kDeadline = 998;
  eventTimerStart(1, kDeadline, 10000);
  while (!done()) {
    eventDispatch();
    const auto all = seen();
    if (!all.empty() && all.back().first == kDeadline) return false;
  }
  eventTimerStop(1, kDeadline);
  return true;
}

std::vector<uint32_t> eventsOf(const std::vector<std::pair<uint32_t, uint32_t>>& records) {
  std::vector<uint32_t> events;
  for (const auto& r : records) events.push_back(r.first);
  return events;
}

// The queue and its timers are the process's: each case starts with no timer running and with
// nothing queued (what earlier cases left is dispatched, with its wake-ups, and dropped), and
// leaves no timer running and no handler behind for the cases after it.
struct EmptyQueue {
  EmptyQueue() { reset(); }
  EmptyQueue(const EmptyQueue&) = delete;
  EmptyQueue& operator=(const EmptyQueue&) = delete;
  ~EmptyQueue() {
    eventTimerStopAll();
    eventSetHandler(nullptr);
  }
  static void reset() {
    eventTimerStopAll();
    eventSetHandler(&record);
    dispatchUntilSentinel();
  }
};

}  // namespace

TEST_SUITE("threads") {

TEST_CASE_FIXTURE(EmptyQueue, "events are dispatched by priority and in posting order within a priority") {
  eventSetHandler(&record);
  for (uint32_t e = 1; e <= 5; ++e) CHECK(eventPost(2, e, e * 10));
  CHECK(eventPost(1, 20, 0));
  for (uint32_t e = 10; e <= 12; ++e) CHECK(eventPost(0, e, 0));
  CHECK_FALSE(eventPost(3, 30, 0));
  CHECK_FALSE(eventPost(-1, 31, 0));
  const auto records = dispatchUntilSentinel();
  CHECK(eventsOf(records) == std::vector<uint32_t>{10, 11, 12, 20, 1, 2, 3, 4, 5});
  CHECK(records[4].second == 10);
  CHECK(records[8].second == 50);
}

TEST_CASE_FIXTURE(EmptyQueue, "event 0 and a missing handler consume events silently and cleared events call nothing") {
  eventSetHandler(&record);
  CHECK(eventPost(0, EV_NO_MESSAGE, 1));
  CHECK(eventsOf(dispatchUntilSentinel()).empty());

  eventSetHandler(nullptr);
  CHECK(eventPost(0, 5, 0));
  eventDispatch();
  eventSetHandler(&record);
  CHECK(eventsOf(dispatchUntilSentinel()).empty());

  CHECK(eventPost(0, 6, 0));
  CHECK(eventPost(2, 7, 0));
  eventClearAll();
  eventDispatch();  // the wake-ups of the cleared events remain
  eventDispatch();
  CHECK(eventsOf(dispatchUntilSentinel()).empty());
}

TEST_CASE_FIXTURE(EmptyQueue, "a full event queue refuses posts instead of blocking handlers or timers") {
  // The queue is the process's: what earlier cases left in it (events, timers) goes first, or the
  // count of places and of wake-ups below is off.
  eventTimerStopAll();
  eventSetHandler(&record);
  dispatchUntilSentinel();
  // A handler that posts while the queue is full gets false back instead of deadlocking.
  static std::atomic<int> acceptedInHandler{0};
  static std::atomic<int> refusedInHandler{0};
  eventSetHandler([](uint32_t event, uint32_t) {
    if (event != 1) return;
    for (int i = 0; i < 2; ++i) (eventPost(0, 2, 0) ? acceptedInHandler : refusedInHandler).fetch_add(1);
  });
  uint32_t accepted = 0;
  while (eventPost(2, 1, 0)) ++accepted;
  CHECK(accepted == kEventQueueCapacity);
  CHECK_FALSE(eventPost(0, 3, 0));

  // Meanwhile an event timer posting into the full queue holds up no other timer.
  threadfunc::queue_template<int> ticks(100);
  threadfunc::timer_template<int> other(&ticks, 1, 5);
  CHECK(eventTimerStartPeriodic(0, 40, 1));
  other.startPeriodic();
  for (int i = 0; i < 5; ++i) CHECK(ticks.pop() == 1);
  other.stop();
  CHECK(eventTimerStop(0, 40));

  eventDispatch();  // one place free: the handler's first post takes it, the second is refused
  CHECK(acceptedInHandler.load() == 1);
  CHECK(refusedInHandler.load() == 1);

  // Draining the queue makes it accept posts again.
  eventSetHandler(nullptr);
  eventClearAll();
  for (uint32_t i = 0; i < kEventQueueCapacity; ++i) eventDispatch();  // the wake-ups left
  eventSetHandler(&record);
  CHECK(eventPost(1, 8, 0));
  CHECK(eventsOf(dispatchUntilSentinel()) == std::vector<uint32_t>{8});
}

TEST_CASE_FIXTURE(EmptyQueue, "posting from many threads loses nothing and keeps each thread's order") {
  eventSetHandler(&record);
  constexpr uint32_t kThreads = 4;
  constexpr uint32_t kEach = 2000;
  std::vector<std::thread> posters;
  for (uint32_t t = 0; t < kThreads; ++t) {
    posters.emplace_back([t] {
      for (uint32_t i = 0; i < kEach; ++i) {
        while (!eventPost(static_cast<int32_t>(i % 3), 100 + t, i)) std::this_thread::yield();
      }
    });
  }
  for (uint32_t n = 0; n < kThreads * kEach; ++n) eventDispatch();
  for (std::thread& poster : posters) poster.join();
  const auto records = seen();
  CHECK(records.size() == kThreads * kEach);
  // Per thread and priority the parameters come in increasing order.
  int64_t last[kThreads][3];
  for (auto& row : last)
    for (int64_t& value : row) value = -1;
  for (const auto& r : records) {
    const uint32_t thread = r.first - 100;
    REQUIRE(thread < kThreads);
    CHECK(static_cast<int64_t>(r.second) > last[thread][r.second % 3]);
    last[thread][r.second % 3] = r.second;
  }
  std::lock_guard<std::mutex> guard(g_lock);
  g_seen.clear();
}

TEST_CASE_FIXTURE(EmptyQueue, "event timers post once or periodically and stop") {
  eventSetHandler(&record);
  eventTimerInit();
  CHECK(eventTimerStart(1, 50, 77, 10));
  eventDispatch();
  CHECK(seen() == std::vector<std::pair<uint32_t, uint32_t>>{{50, 77}});
  {
    std::lock_guard<std::mutex> guard(g_lock);
    g_seen.clear();
  }

  CHECK(eventTimerStartPeriodic(2, EV_100MS_TIMEOUT, 5));
  for (int i = 0; i < 4; ++i) eventDispatch();
  CHECK(eventsOf(seen()) == std::vector<uint32_t>(4, EV_100MS_TIMEOUT));
  CHECK(eventTimerStartPeriodic(2, EV_100MS_TIMEOUT, 0));  // ms 0 stops a running timer
  threadfunc::sleep(20, 0);
  dispatchUntilSentinel();  // whatever was posted before the stop
  threadfunc::sleep(30, 0);
  CHECK(eventsOf(dispatchUntilSentinel()).empty());

  CHECK_FALSE(eventTimerStartPeriodic(2, 123, 0));  // never started
  CHECK_FALSE(eventTimerStop(2, 124));
  CHECK_FALSE(eventTimerStart(3, 50, 10));
  CHECK_FALSE(eventTimerStartPeriodic(3, 50, 10));
}

TEST_CASE_FIXTURE(EmptyQueue, "restarting an event timer keeps one timer and timers of other priorities are separate") {
  eventSetHandler(&record);
  CHECK(eventTimerStart(2, 60, 1, 30));
  CHECK(eventTimerStart(2, 60, 2, 40));  // replaces the first start
  CHECK(eventTimerStart(0, 60, 3, 10));  // another priority: its own timer
  // Expiries arrive in time order: a first start that still fired (at 30 ms) would come before
  // the start that replaced it (at 40 ms).
  REQUIRE(dispatchUntil([] { return seen().size() >= 2; }));
  const auto records = dispatchUntilSentinel();
  REQUIRE(records.size() == 2);
  CHECK(records[0] == std::make_pair(60u, 3u));
  CHECK(records[1] == std::make_pair(60u, 2u));

  CHECK(eventTimerKey(2, 60) == 60u * 256 + 2);
  eventTimerStopAll();
  CHECK_FALSE(eventTimerStop(2, 60));
  CHECK_FALSE(eventTimerStop(0, 60));
}

TEST_CASE_FIXTURE(EmptyQueue, "event names") {
  CHECK(eventName(5) == "EV_50MS_TIMEOUT");
  CHECK(eventName(7) == "EV_200MS_TIMEOUT");
  CHECK(eventName(0) == "EV_NO_MESSAGE");
  CHECK(eventName(259) == "EV_duGotKeepFlow");
  CHECK(eventName(300) == "event 300");
  CHECK(eventName(64) == "event  64");  // a gap in the numbering
}

}  // TEST_SUITE
