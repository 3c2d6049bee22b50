// Tests of the common timer thread, queue timers and timer threads.
#include <doctest/doctest.h>

#include <algorithm>
#include <climits>

#include <dirent.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "sw_drv/RTkernel/linux/src/rtkernel.h"
#include "sw_drv/RTkernel/linux/src/threadTimer.h"
#include "sw_drv/RTkernel/tests/childProcess.h"
#include "tests/support/testChild.h"

namespace {

// Records the time of every expiry (ms on the 64-bit clock) and runs an optional action.
class RecordingTimer : public threadfunc::TTimerBase {
public:
  explicit RecordingTimer(uint32_t interval = 0) : TTimerBase(interval) {}
  ~RecordingTimer() override { detachTimer(); }
  void onTimeout() override {
    {
      std::lock_guard<std::mutex> guard(lock);
      times.push_back(rtkTimeUs64());
    }
    if (action) action(*this);
  }
  size_t count() {
    std::lock_guard<std::mutex> guard(lock);
    return times.size();
  }
  int64_t timeUs(size_t index) {
    std::lock_guard<std::mutex> guard(lock);
    return times.at(index);
  }
  std::function<void(RecordingTimer&)> action;
  std::mutex lock;
  std::vector<int64_t> times;
};

bool waitFor(const std::function<bool()>& condition, int32_t timeoutMs = 5000) {
  const int64_t end = rtkTimeMs64() + timeoutMs;
  while (!condition()) {
    if (rtkTimeMs64() > end) return false;
    threadfunc::sleep(1, 0);
  }
  return true;
}

// The kernel id of this process's thread that the system shows under that name, -1 when none.
int threadNamed(const std::string& name) {
  int found = -1;
  DIR* tasks = opendir("/proc/self/task");
  if (tasks == nullptr) return found;
  while (dirent* entry = readdir(tasks)) {
    std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
    std::string shown;
    if (std::getline(comm, shown) && shown == name) found = std::atoi(entry->d_name);
  }
  closedir(tasks);
  return found;
}

// How often a thread of this process gave the processor up waiting: its wake-ups.
long voluntarySwitches(int tid) {
  std::ifstream status("/proc/self/task/" + std::to_string(tid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.compare(0, 24, "voluntary_ctxt_switches:") == 0) return std::atol(line.c_str() + 24);
  }
  return -1;
}

// True while the thread sleeps (waits in the kernel) rather than runs or waits to run.
bool asleep(int tid) {
  std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const size_t nameEnd = line.rfind(')');
  return nameEnd != std::string::npos && nameEnd + 2 < line.size() && line[nameEnd + 2] == 'S';
}

class TickCounter : public threadfunc::TimerThread {
public:
  TickCounter(uint32_t interval, bool autoStart)
      : TimerThread("ticks", threadfunc::threadPriorityMain(), interval, autoStart) {}
  ~TickCounter() override { stopThread(); }
  void update() override { ticks.fetch_add(1); }
  std::atomic<int> ticks{0};
};

// Forgets to stop its thread in its own destructor.
class ForgetfulTicker : public threadfunc::TimerThread {
public:
  ForgetfulTicker() : TimerThread("forgetful", threadfunc::threadPriorityMain(), 10, false) {}
  void update() override {}
};

}  // namespace

// The process-wide timer thread stopped: a timer started after it never expires.
TEST_CHILD_BODY(timersAfterStop, "timers after the timer thread stopped") {
  std::atomic<int> fired{0};
  struct Counting : threadfunc::TTimerBase {
    explicit Counting(std::atomic<int>* count) : TTimerBase(5), fired(count) {}
    void onTimeout() override { fired->fetch_add(1); }
    std::atomic<int>* fired;
  };
  Counting before(&fired);
  before.startPeriodic();
  if (!waitFor([&] { return fired.load() > 0; })) return 1;
  threadfunc::TTimerBase::stopTimerThread();
  const int seen = fired.load();
  Counting later(&fired);
  later.startOneShot(0, false);
  threadfunc::sleep(50, 0);
  return fired.load() == seen ? 0 : 2;
}

TEST_SUITE("threads") {

TEST_CASE("a one-shot timer fires once and a periodic timer fires until stopped") {
  RecordingTimer once(20);
  CHECK(once.remaining() == -1);
  CHECK(once.elapsed() == -1);
  CHECK_FALSE(once.isElapsed(0));
  CHECK_FALSE(once.isRunning());
  const int64_t started = rtkTimeUs64();
  once.startOneShot();
  CHECK(once.isRunning());
  CHECK(once.remaining() > 0);
  CHECK(once.remaining() <= 20);
  REQUIRE(waitFor([&] { return once.count() == 1; }));
  CHECK(once.timeUs(0) - started >= 20000);
  threadfunc::sleep(60, 0);
  CHECK(once.count() == 1);
  CHECK_FALSE(once.isRunning());

  RecordingTimer periodic;
  periodic.startPeriodic(10, false);
  CHECK(periodic.getInterval() == 10u);
  REQUIRE(waitFor([&] { return periodic.count() >= 5; }));
  CHECK(periodic.isRunning());
  periodic.stop();
  CHECK_FALSE(periodic.isRunning());
  const size_t stoppedAt = periodic.count();
  threadfunc::sleep(50, 0);
  CHECK(periodic.count() == stoppedAt);

  RecordingTimer immediate;
  immediate.startOneShot(0, false);
  CHECK(waitFor([&] { return immediate.count() == 1; }));
}

TEST_CASE("a periodic timer keeps its phase behind a slow handler and restarts after an overrun") {
  // Handler of 40 ms in a 50 ms period: expiries stay on the 50 ms grid. A period restarted when
  // the handler returned would put every expiry at least 90 ms after the one before; on the grid,
  // a loaded machine would have to delay every one of six expiries by 40 ms to look the same.
  RecordingTimer steady;
  steady.action = [](RecordingTimer&) { threadfunc::sleep(40, 0); };
  const int64_t started = rtkTimeUs64();
  steady.startPeriodic(50, false);
  REQUIRE(waitFor([&] { return steady.count() >= 7; }));
  steady.stop();
  CHECK(steady.timeUs(4) - started >= 250000);
  int64_t shortest = INT64_MAX;
  for (size_t k = 1; k < 7; ++k) shortest = std::min(shortest, steady.timeUs(k) - steady.timeUs(k - 1));
  CHECK(shortest < 90000);

  // Handler of 50 ms in a 30 ms period: the next expiry is due 30 ms after the handler returned.
  RecordingTimer overrun;
  overrun.action = [](RecordingTimer&) { threadfunc::sleep(50, 0); };
  overrun.startPeriodic(30, false);
  REQUIRE(waitFor([&] { return overrun.count() >= 3; }));
  overrun.stop();
  CHECK(overrun.timeUs(1) - overrun.timeUs(0) >= 80000);
  CHECK(overrun.timeUs(2) - overrun.timeUs(1) >= 80000);
}

TEST_CASE("handlers may stop or re-arm their own timer") {
  RecordingTimer stopsItself;
  stopsItself.action = [](RecordingTimer& timer) { timer.stop(); };
  stopsItself.startPeriodic(5, false);
  REQUIRE(waitFor([&] { return stopsItself.count() == 1; }));
  threadfunc::sleep(40, 0);
  CHECK(stopsItself.count() == 1);
  CHECK_FALSE(stopsItself.isRunning());

  RecordingTimer switchesToOneShot;
  switchesToOneShot.action = [](RecordingTimer& timer) {
    if (timer.times.size() == 1) timer.startOneShot(10, false);
  };
  switchesToOneShot.startPeriodic(5, false);
  REQUIRE(waitFor([&] { return switchesToOneShot.count() == 2; }));
  threadfunc::sleep(40, 0);
  CHECK(switchesToOneShot.count() == 2);

  // A first expiry after 20 ms, then the kept interval of 1000 ms.
  RecordingTimer shortFirst(1000);
  shortFirst.startPeriodic(20, true);
  REQUIRE(waitFor([&] { return shortFirst.count() == 1; }));
  CHECK(shortFirst.getInterval() == 1000u);
  CHECK(shortFirst.remaining() > 900);
  CHECK(shortFirst.elapsed() < 100);
  CHECK(shortFirst.isElapsed(-1));
  CHECK_FALSE(shortFirst.isElapsed(500));
}

TEST_CASE("destroying a timer waits for its running handler and may happen inside it") {
  std::atomic<bool> inHandler{false};
  std::atomic<bool> handlerDone{false};
  {
    RecordingTimer slow;
    slow.action = [&](RecordingTimer&) {
      inHandler = true;
      threadfunc::sleep(50, 0);
      handlerDone = true;
    };
    slow.startOneShot(0, false);
    REQUIRE(waitFor([&] { return inHandler.load(); }));
  }  // destroyed while its handler runs
  CHECK(handlerDone.load());

  struct SelfDeleting : threadfunc::TTimerBase {
    explicit SelfDeleting(std::atomic<int>* count) : TTimerBase(0), fired(count) {}
    void onTimeout() override {
      fired->fetch_add(1);
      delete this;
    }
    std::atomic<int>* fired;
  };
  std::atomic<int> fired{0};
  auto* selfDeleting = new SelfDeleting(&fired);
  selfDeleting->startPeriodic(5, false);
  REQUIRE(waitFor([&] { return fired.load() == 1; }));
  threadfunc::sleep(30, 0);
  CHECK(fired.load() == 1);

  // Other timers keep working afterwards.
  RecordingTimer after;
  after.startOneShot(1, false);
  CHECK(waitFor([&] { return after.count() == 1; }));
}

TEST_CASE("timers destroyed from another thread just as they expire never run a handler without a timer") {
  // The destroying thread takes the timer lock the moment the timer thread lets it go to run the
  // handler: the handler must still be called on the timer it was taken for, or not at all.
  std::atomic<int> fired{0};
  for (int round = 0; round < 3000; ++round) {
    RecordingTimer timer;
    timer.action = [&](RecordingTimer&) { fired.fetch_add(1); };
    timer.startOneShot(0, false);
    if (round % 2 == 0) threadfunc::sleep(0, 0);
  }
  RecordingTimer after;
  after.startOneShot(1, false);
  CHECK(waitFor([&] { return after.count() == 1; }));
}

TEST_CASE("queue timers offer their value without waiting") {
  threadfunc::queue_template<int> queue(2);
  threadfunc::timer_template<int> timer(&queue, 7, 5);
  timer.startPeriodic();
  REQUIRE(waitFor([&] { return queue.count() == 2; }));
  threadfunc::sleep(30, 0);  // further expiries find the queue full and drop their value
  CHECK(queue.count() == 2);
  timer.stop();
  CHECK(queue.pop() == 7);
  CHECK(queue.pop() == 7);

  timer.start(5, 9);  // new value, same target
  CHECK(queue.pop() == 9);
  timer.signal(3);
  CHECK(queue.pop() == 3);

  // A restart before the expiry replaces it: one value arrives.
  threadfunc::queue_template<int> other(10);
  const int64_t startedUs = rtkTimeUs64();
  timer.start(40, 1, &other);
  threadfunc::sleep(10, 0);
  timer.start(40, 2);
  // A loaded machine can keep this thread off the processor past the first expiry.
  const bool restartedInTime = rtkTimeUs64() - startedUs < 40000;
  REQUIRE(waitFor([&] { return other.count() >= 1; }));
  threadfunc::sleep(60, 0);
  if (restartedInTime) {
    CHECK(other.count() == 1);
  } else if (other.count() == 2) {
    CHECK(other.pop() == 1);
  }
  CHECK(other.pop() == 2);

  threadfunc::timer_template<int> nowhere(nullptr);
  nowhere.start(0, 1);
  nowhere.signal(1);
  threadfunc::sleep(20, 0);
  CHECK(queue.count() == 0);
}

TEST_CASE("a timer armed again from another thread after each expiry wakes the timer thread once per expiry") {
  // As the event timers do: the expiry goes into a queue, and the queue's reader arms the next
  // one. The new due time is earlier than the thread's idle wait, yet it must not cost a wake-up
  // of its own.
  threadfunc::queue_template<int> expiries(4);
  threadfunc::timer_template<int> timer(&expiries, 1, 20);
  timer.start(20, 1);
  expiries.pop();
  const int tid = threadNamed("common_timer_ti");
  REQUIRE(tid > 0);
  constexpr int kRounds = 20;
  // The thread goes back to sleep after handing on each expiry: count from and up to a moment
  // when it sleeps, or the window's edges gain or lose one.
  REQUIRE(waitFor([&] { return asleep(tid); }));
  const long before = voluntarySwitches(tid);
  for (int i = 0; i < kRounds; ++i) {
    timer.start(20, 1);
    expiries.pop();
  }
  REQUIRE(waitFor([&] { return asleep(tid); }));
  const long wakes = voluntarySwitches(tid) - before;
  CAPTURE(wakes);
  // The lower bound only shows the count is live: a thread kept off the processor until its
  // next expiry is due finds the kernel timer ready and does not sleep for it, and a loaded
  // machine has some of those. The upper bound is the point: no extra wake-up per arming.
  CHECK(wakes >= kRounds / 2);
  CHECK(wakes <= kRounds + kRounds / 2);
}

TEST_CASE("a timer thread collects ticks until it is started and then handles all of them") {
  TickCounter counter(10, true);
  threadfunc::sleep(80, 0);
  CHECK(counter.ticks.load() == 0);
  counter.start();
  CHECK(waitFor([&] { return counter.ticks.load() >= 5; }));
  counter.stop();
  CHECK_FALSE(counter.isRunning());
  CHECK(counter.remaining() == -1);

  TickCounter oneShot(15, false);
  oneShot.startOneShot();
  CHECK(waitFor([&] { return oneShot.ticks.load() == 1; }));
  threadfunc::sleep(40, 0);
  CHECK(oneShot.ticks.load() == 1);
}

TEST_CASE("timers and time-outs work across the wrap of the 32-bit millisecond clock") {
  rtkClockSetTestOffset(int64_t(INT32_MAX) - 30);
  const int32_t armedAt = rtkTimeMs();
  RecordingTimer timer(60);
  timer.startPeriodic();
  CHECK(timer.remaining() > 30);  // due beyond the wrap
  REQUIRE(waitFor([&] { return timer.count() >= 3; }));
  timer.stop();
  CHECK(rtkTimeMs() < 0);  // the clock has wrapped meanwhile
  CHECK(rtkTimeMsDiff(rtkTimeMs(), armedAt) >= 180);

  // A time-out measured on the wrapped clock.
  TickCounter neverStarted(1000, false);
  const int32_t before = rtkTimeMs();
  CHECK_FALSE(neverStarted.waitRunning(30, 5));
  CHECK(rtkTimeMsDiff(rtkTimeMs(), before) >= 30);
  rtkClockSetTestOffset(0);
}

TEST_CASE("after the timer thread is stopped no timer expires") {
  // In a fresh process: one forked from this one would inherit a timer thread that it lacks.
  CHECK(runTestChild("timers after the timer thread stopped") == 0);
}

TEST_CASE("a timer thread whose subclass does not stop it in its own destructor fails loudly") {
#if defined(__SANITIZE_THREAD__)
  // The thread sanitizer's runtime does not carry this forked child's command thread through;
  // the guard is proved by the other builds.
  MESSAGE("thread-sanitizer build: case skipped");
  return;
#endif
  const ChildResult child = runInChild([] {
    {
      ForgetfulTicker ticker;
      ticker.startPeriodic();
      ticker.waitRunning(5000, 1);
    }
    return 0;
  });
  checkLateStopReported(child, "\"forgetful\" destroyed while its thread still runs");
}

}  // TEST_SUITE
