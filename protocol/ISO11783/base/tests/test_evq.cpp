// The event queue in its three variants, and the event timers that post into it.
#include <doctest/doctest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "protocol/ISO11783/base/src/events/evTimer.h"
#include "protocol/ISO11783/base/src/events/evq.h"
#include "sw_drv/RTkernel/linux/src/rtkernel.h"

namespace {

std::mutex g_lock;
std::vector<std::pair<uint32_t, uint32_t>> g_handled;

void record(uint32_t event, uint32_t parameter) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_handled.emplace_back(event, parameter);
}

std::vector<std::pair<uint32_t, uint32_t>> handled() {
  std::lock_guard<std::mutex> guard(g_lock);
  std::vector<std::pair<uint32_t, uint32_t>> copy;
  copy.swap(g_handled);
  return copy;
}

// Events taken from the polled queue within timeoutMs, with the time each one came.
struct Arrival {
  uint32_t event;
  uint32_t parameter;
  int32_t atMs;
};

std::vector<Arrival> collect(int32_t timeoutMs, size_t stopAfter = 1000) {
  std::vector<Arrival> arrivals;
  const int32_t end = rtkTimeMs() + timeoutMs;
  while (rtkTimeMsDiff(end, rtkTimeMs()) > 0 && arrivals.size() < stopAfter) {
    uint32_t parameter = 0;
    const uint32_t event = evqGet(&parameter);
    if (event != 0) {
      arrivals.push_back({event, parameter, rtkTimeMs()});
    } else {
      rtkDelay(1);
    }
  }
  return arrivals;
}

size_t countOf(const std::vector<Arrival>& arrivals, uint32_t event) {
  size_t n = 0;
  for (const Arrival& a : arrivals) n += a.event == event ? 1 : 0;
  return n;
}

}  // namespace

TEST_SUITE("mux") {

TEST_CASE("the ring holds 200 events in posting order across its wrap and refuses the 201st") {
  evqInit();
  evqRegisterHandler(&record);
  handled();
  // Move the positions near the end of the ring first, so that the 200 wrap.
  for (uint32_t i = 1; i <= 150; ++i) REQUIRE(evqPost(0, i, 0));
  for (uint32_t i = 1; i <= 150; ++i) evqProcess();
  handled();
  for (uint32_t i = 1; i <= 200; ++i) CHECK(evqPost(0, 1000 + i, i * 3));
  CHECK_FALSE(evqPost(0, 9999, 0));
  CHECK(evqPending());
  evqProcess();
  CHECK(evqPost(0, 2000, 7));
  for (int i = 0; i < 200; ++i) evqProcess();
  const auto seen = handled();
  REQUIRE(seen.size() == 201);
  for (uint32_t i = 1; i <= 200; ++i) {
    CHECK(seen[i - 1].first == 1000 + i);
    CHECK(seen[i - 1].second == i * 3);
  }
  CHECK(seen[200] == std::make_pair(2000u, 7u));
  CHECK_FALSE(evqPending());

  CHECK_FALSE(evqPost(1, 5, 0));
  CHECK_FALSE(evqHasEvent(0));
  REQUIRE(evqPost(0, 5, 6));
  CHECK(evqHasEvent(0));
  CHECK_FALSE(evqHasEvent(1));
  uint32_t parameter = 0;
  CHECK(evqGetPort(1, &parameter) == 0);
  CHECK(evqGetPort(0, &parameter) == 5);
  EvqEvent last{};
  CHECK(evqLastEvent(&last));
  CHECK((last.event == 5 && last.parameter == 6 && last.port == 0));
  CHECK(evqGet(&parameter) == 0);
  CHECK_FALSE(evqLastEvent(&last));
}

TEST_CASE("a wake-up sleeps until a post from another thread and runs the handler on the processing thread") {
  evqInit();
  evqRegisterHandler(&record);
  handled();
  std::thread poster([] {
    rtkDelay(20);
    evqPost(0, 42, 43);
  });
  CHECK(evqProcess() == 1);
  poster.join();
  CHECK(handled() == std::vector<std::pair<uint32_t, uint32_t>>{{42, 43}});
  // Without a handler the event is still taken.
  evqRegisterHandler(nullptr);
  REQUIRE(evqPost(0, 44, 0));
  evqProcess();
  CHECK_FALSE(evqHasEvent(0));
}

TEST_CASE("the polled variant returns at once and the list variant is unbounded and skips event 0") {
  evqInit(EVQ_POLLED);
  evqRegisterHandler(&record);
  handled();
  CHECK(evqProcess() == 0);
  REQUIRE(evqPost(0, 7, 8));
  CHECK(evqProcess() == 1);
  CHECK(evqProcess() == 0);
  CHECK(handled() == std::vector<std::pair<uint32_t, uint32_t>>{{7, 8}});

  evqInit(EVQ_LIST);
  CHECK(evqVariant() == EVQ_LIST);
  for (uint32_t i = 1; i <= 500; ++i) REQUIRE(evqPost(0, i, i));
  REQUIRE(evqPost(0, 0, 99));
  CHECK_FALSE(evqPost(2, 1, 1));
  for (int i = 0; i < 501; ++i) CHECK(evqProcess() == 1);
  const auto seen = handled();
  REQUIRE(seen.size() == 500);
  CHECK(seen.front() == std::make_pair(1u, 1u));
  CHECK(seen.back() == std::make_pair(500u, 500u));
  CHECK_FALSE(evqPending());
  evqInit(EVQ_RING);
}

TEST_CASE("a periodic timer keeps its rhythm and 0 ms stops it") {
  evqInit(EVQ_POLLED);
  ev_timerInit();
  const int32_t started = rtkTimeMs();
  REQUIRE(ev_timerStartPeriodic(0, 301, 5, 20));
  const std::vector<Arrival> arrivals = collect(5000, 10);
  REQUIRE(arrivals.size() == 10);
  for (const Arrival& a : arrivals) CHECK((a.event == 301 && a.parameter == 5));
  // The tenth expiry is due 200 ms after the start: never earlier, and late only by scheduling.
  CHECK(rtkTimeMsDiff(arrivals.back().atMs, started) >= 199);
  CHECK(rtkTimeMsDiff(arrivals.back().atMs, started) < 2000);
  CHECK(ev_timerStartPeriodic(0, 301, 0));
  rtkDelay(30);
  collect(5);
  CHECK(collect(100).empty());
}

TEST_CASE("one-shot restarts and slots of both kinds and sixteen slots and the port and start checks") {
  evqInit(EVQ_POLLED);
  ev_timerInit();
  CHECK_FALSE(ev_timerStart(1, 400, 10));
  REQUIRE(ev_timerStart(0, 400, 30));
  REQUIRE(ev_timerStart(0, 400, 9, 120));  // restarts the running one-shot: one event, at the new time
  const int32_t restarted = rtkTimeMs();
  std::vector<Arrival> arrivals = collect(2000, 1);
  REQUIRE(countOf(arrivals, 400) == 1);
  CHECK(countOf(collect(100), 400) == 0);
  CHECK(arrivals[0].parameter == 9);
  CHECK(rtkTimeMsDiff(arrivals[0].atMs, restarted) >= 110);
  // Its slot is free again, and stopping the event still finds the slot that last carried it.
  CHECK(ev_timerStop(0, 400));

  // A one-shot and a periodic timer of one event are two slots; stop takes the lower.
  REQUIRE(ev_timerStart(0, 500, 10000));
  REQUIRE(ev_timerStartPeriodic(0, 500, 10000));
  for (uint32_t e = 1; e <= 14; ++e) REQUIRE(ev_timerStart(0, 600 + e, 10000));
  CHECK_FALSE(ev_timerStart(0, 700, 10000));
  CHECK(ev_timerStop(0, 500));
  CHECK(ev_timerStart(0, 700, 10000));
  CHECK_FALSE(ev_timerStart(0, 701, 10000));
  CHECK(ev_timerStop(0, 500));  // now the periodic one
  CHECK(ev_timerStart(0, 701, 15));
  CHECK(countOf(collect(2000, 1), 701) == 1);
  CHECK(ev_timerStart(0, 702, 10000));  // the fired one-shot's slot

  // Bellhaven's clear-all: nothing fires afterwards and starts are refused until set up again.
  ev_timerInit();
  REQUIRE(ev_timerStart(0, 900, 20));
  ev_timerClearAll();
  CHECK_FALSE(ev_timerStart(0, 800, 1));
  CHECK(countOf(collect(80), 900) == 0);
  ev_timerInit();
  REQUIRE(ev_timerStart(0, 800, 1));
  CHECK(countOf(collect(2000, 1), 800) == 1);
  ev_timerInit();
  evqInit(EVQ_RING);
}

}  // TEST_SUITE
