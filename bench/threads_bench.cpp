// Benchmark of the thread runtime: event throughput, queue hand-over latency and timer lateness.
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "base/src/events/eventQueue.h"
#include "sw_drv/RTkernel/linux/src/rtkernel.h"
#include "sw_drv/RTkernel/linux/src/threadQueue.h"
#include "sw_drv/RTkernel/linux/src/threadTimer.h"
#include "sw_drv/RTkernel/linux/src/threadfunc.h"

namespace {

int64_t nowNs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

double percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const size_t index = std::min(values.size() - 1, static_cast<size_t>(fraction * static_cast<double>(values.size())));
  return values[index];
}

// --- event throughput ------------------------------------------------------------------------

constexpr uint32_t kPosters = 4;
constexpr uint32_t kEventsPerPoster = 250000;

// The parameter carries the poster's sequence number; the event number tells poster and level.
std::atomic<uint64_t> g_eventsSeen{0};
uint64_t g_orderErrors = 0;
int64_t g_lastSequence[kPosters][kEventPriorityLevels];

void countEvent(uint32_t event, uint32_t parameter) {
  const uint32_t poster = (event - 1) / kEventPriorityLevels;
  const uint32_t level = (event - 1) % kEventPriorityLevels;
  if (poster >= kPosters) return;
  if (static_cast<int64_t>(parameter) <= g_lastSequence[poster][level]) ++g_orderErrors;
  g_lastSequence[poster][level] = parameter;
  g_eventsSeen.fetch_add(1, std::memory_order_relaxed);
}

void* postEvents(void* argument) {
  const uint32_t poster = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(argument));
  for (uint32_t i = 0; i < kEventsPerPoster; ++i) {
    const uint32_t level = (i * 7 + poster) % kEventPriorityLevels;
    const uint32_t event = 1 + poster * kEventPriorityLevels + level;
    // A full queue refuses: try again once the dispatcher made room.
    while (!eventPost(static_cast<int32_t>(level), event, i)) threadfunc::yield();
  }
  return nullptr;
}

void benchEvents() {
  for (auto& row : g_lastSequence)
    for (int64_t& value : row) value = -1;
  eventSetHandler(&countEvent);
  const int64_t start = nowNs();
  std::vector<threadfunc::TThreadHandle> posters;
  for (uint32_t p = 0; p < kPosters; ++p) {
    posters.push_back(threadfunc::ThreadCreate(threadfunc::threadPriorityMain(), &postEvents,
                                               reinterpret_cast<void*>(static_cast<uintptr_t>(p)), 0, __FILE__,
                                               __LINE__, "poster"));
  }
  const uint64_t total = static_cast<uint64_t>(kPosters) * kEventsPerPoster;
  while (g_eventsSeen.load(std::memory_order_relaxed) < total) eventDispatch();
  const int64_t elapsed = nowNs() - start;
  for (threadfunc::TThreadHandle handle : posters) threadfunc::threadJoin(handle);
  eventSetHandler(nullptr);
  std::printf("event_throughput: %.0f events/s\n", static_cast<double>(total) * 1e9 / static_cast<double>(elapsed));
  std::printf("event_order_errors: %llu count\n", static_cast<unsigned long long>(g_orderErrors));
}

// --- queue hand-over latency -----------------------------------------------------------------

constexpr int kHandovers = 20000;

struct Handover {
  threadfunc::queue_template<int64_t> queue{100};
  std::vector<double> latenciesUs;
};

void* consume(void* argument) {
  auto* handover = static_cast<Handover*>(argument);
  handover->latenciesUs.reserve(kHandovers);
  for (int i = 0; i < kHandovers; ++i) {
    const int64_t stamp = handover->queue.pop();
    handover->latenciesUs.push_back(static_cast<double>(nowNs() - stamp) / 1000.0);
  }
  return nullptr;
}

void benchHandover() {
  Handover handover;
  threadfunc::TThreadHandle consumer =
      threadfunc::ThreadCreate(20, &consume, &handover, 0, __FILE__, __LINE__, "consumer");
  for (int i = 0; i < kHandovers; ++i) {
    handover.queue.push(nowNs());
    threadfunc::sleep(0, 50);  // the consumer is waiting again before the next entry
  }
  threadfunc::threadJoin(consumer);
  std::printf("queue_handover_median: %.1f us\n", percentile(handover.latenciesUs, 0.5));
  std::printf("queue_handover_p99: %.1f us\n", percentile(handover.latenciesUs, 0.99));
}

// --- timer lateness --------------------------------------------------------------------------

constexpr int kTimers = 100;
constexpr int32_t kPeriodMs = 10;
constexpr int32_t kRunMs = 10000;

class LatenessTimer : public threadfunc::TTimerBase {
public:
  LatenessTimer() : TTimerBase(kPeriodMs) { latenessMs.reserve(kRunMs / kPeriodMs + 10); }
  ~LatenessTimer() override { detachTimer(); }
  void begin() {
    dueUs = rtkTimeUs64() + kPeriodMs * 1000;
    startPeriodic();
  }
  // Lateness against the due time of each expiry: the grid of the first arming, re-based as the
  // timer re-bases it when an expiry was so late that the next one had passed too.
  void onTimeout() override {
    const int64_t now = rtkTimeUs64();
    latenessMs.push_back(static_cast<double>(now - dueUs) / 1000.0);
    dueUs += kPeriodMs * 1000;
    if (dueUs < now) dueUs = now + kPeriodMs * 1000;
  }
  int64_t dueUs = 0;
  std::vector<double> latenessMs;  // written by the timer thread only, read after stop
};

void benchTimers() {
  std::vector<std::unique_ptr<LatenessTimer>> timers;
  for (int i = 0; i < kTimers; ++i) timers.push_back(std::make_unique<LatenessTimer>());
  for (auto& timer : timers) timer->begin();
  threadfunc::sleep(kRunMs, 0);
  for (auto& timer : timers) timer->stop();
  std::vector<double> all;
  for (auto& timer : timers) all.insert(all.end(), timer->latenessMs.begin(), timer->latenessMs.end());
  std::printf("timer_expiries: %zu count\n", all.size());
  std::printf("timer_lateness_median: %.3f ms\n", percentile(all, 0.5));
  std::printf("timer_lateness_p99: %.3f ms\n", percentile(all, 0.99));
}

}  // namespace

int main() {
  benchEvents();
  benchHandover();
  benchTimers();
  threadfunc::TTimerBase::stopTimerThread();
  return 0;
}
