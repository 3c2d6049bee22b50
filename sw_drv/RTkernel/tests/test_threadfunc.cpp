// Tests of thread creation, scheduling, the Thread class, locks and sleeping.
#include <doctest/doctest.h>

#include <sched.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "sw_drv/RTkernel/linux/src/rtkernel.h"
#include "sw_drv/RTkernel/linux/src/threadTable.h"
#include "sw_drv/RTkernel/linux/src/threadfunc.h"
#include "sw_drv/RTkernel/tests/childProcess.h"
#include "tests/support/testChild.h"
#include "tests/support/testFolder.h"

namespace {

struct SchedulingSeen {
  int policy = -1;
  int schedPriority = -1;
  int32_t libraryPriority = -2;
  size_t stackSize = 0;
  size_t belowFrame = 0;  // stack left below the thread function's frame
};

// Static thread-local storage as large as a test program's can be: glibc carves it out of the top
// of every thread's stack, beside what the thread asked for.
thread_local char t_largeLocalData[8192];

void* recordScheduling(void* argument) {
  auto* seen = static_cast<SchedulingSeen*>(argument);
  sched_param param{};
  pthread_getschedparam(pthread_self(), &seen->policy, &param);
  seen->schedPriority = param.sched_priority;
  seen->libraryPriority = threadfunc::threadPriority();
  t_largeLocalData[0] = 1;
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
    void* lowest = nullptr;
    pthread_attr_getstack(&attributes, &lowest, &seen->stackSize);
    seen->belowFrame = static_cast<size_t>(static_cast<char*>(__builtin_frame_address(0)) - static_cast<char*>(lowest));
    pthread_attr_destroy(&attributes);
  }
  return argument;
}

SchedulingSeen runThread(uint32_t priority, uint32_t stackSize) {
  SchedulingSeen seen;
  threadfunc::TThreadHandle handle =
      threadfunc::ThreadCreate(priority, &recordScheduling, &seen, stackSize, __FILE__, __LINE__, "probe");
  REQUIRE(handle != 0);
  CHECK(threadfunc::threadJoin(handle) == &seen);
  return seen;
}

bool realTimeAllowed() {
  bool allowed = false;
  std::thread probe([&allowed] {
    sched_param param{};
    param.sched_priority = 1;
    allowed = pthread_setschedparam(pthread_self(), SCHED_RR, &param) == 0;
  });
  probe.join();
  return allowed;
}

class CountingThread : public threadfunc::Thread {
public:
  CountingThread() : Thread("counting", threadfunc::threadPriorityMain(), 0) {}
  void run() override {
    runs.fetch_add(1);
    while (!release.load()) threadfunc::sleep(1, 0);
  }
  std::atomic<int> runs{0};
  std::atomic<bool> release{false};
};

// The name the kernel shows for the calling thread, as top -H and ps -L read it.
std::string ownKernelName() {
  std::ifstream comm("/proc/self/task/" + std::to_string(threadfunc::threadTid()) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

void* recordKernelName(void* argument) {
  *static_cast<std::string*>(argument) = ownKernelName();
  return nullptr;
}

class NamedThread : public threadfunc::Thread {
public:
  explicit NamedThread(const std::string& name) : Thread(name, threadfunc::threadPriorityMain(), 0) {}
  ~NamedThread() override { join(); }
  void run() override { seen = ownKernelName(); }
  std::string seen;
};

}  // namespace

// The main thread's handle asked for first from another thread, then from the main thread, and
// a thread started without the quiet flag; every line on standard output.
TEST_CHILD_BODY(mainThreadLearnt, "main thread learnt") {
  threadfunc::setOutputStream(&std::cout);
  threadfunc::TThreadHandle fromWorker = 1;
  std::thread worker([&fromWorker] { fromWorker = threadfunc::threadIdMain(); });
  worker.join();
  if (fromWorker != 0) return 1;
  if (threadfunc::threadIdMain() != pthread_self()) return 2;
  if (!threadfunc::isMainThread()) return 3;
  // Without the quiet flag every started thread announces itself.
  threadfunc::quietOff();
  SchedulingSeen seen;
  threadfunc::threadJoin(threadfunc::ThreadCreate(threadfunc::threadPriorityMain(), &recordScheduling, &seen, 0,
                                                  "origin.cpp", 7, "announced"));
  std::cout.flush();
  return 0;
}

TEST_SUITE("threads") {

TEST_CASE("every thread carries its runtime name in the operating system, cut to 15 bytes") {
  struct Case {
    std::string name;
    std::string shown;
  };
  // 14 letters and a two-byte character across the 15-byte limit: the character goes whole.
  const std::string accented = std::string("abcdefghijklmn") + "\xc3\xa9";
  const Case cases[] = {
      {"probe", "probe"},
      {"fifteen_bytes15", "fifteen_bytes15"},
      {"port_41364_processRx", "port_41364_proc"},
      {accented, "abcdefghijklmn"},
      {"/usr/local/cache/InitAdr_updateThread", "InitAdr_updateT"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.name);
    std::string seen;
    threadfunc::TThreadHandle handle = threadfunc::ThreadCreate(threadfunc::threadPriorityMain(), &recordKernelName,
                                                                &seen, 0, __FILE__, __LINE__, c.name);
    REQUIRE(handle != 0);
    threadfunc::threadJoin(handle);
    CHECK(seen == c.shown);
    CHECK(threadfunc::osThreadName(c.name) == c.shown);
  }

  NamedThread object("worker");
  object.start();
  object.join();
  CHECK(object.seen == "worker_threadFu");

  // A thread of its own (std::thread) names itself, in the system and in the thread table.
  std::string fromStd;
  std::string inTable;
  std::thread plain([&] {
    threadfunc::setThreadName("plain_worker");
    fromStd = ownKernelName();
    const threadfunc::TThreadInfo* record = threadfunc::detail::ownThreadRecord();
    if (record != nullptr) inTable = record->name;
  });
  plain.join();
  CHECK(fromStd == "plain_worker");
  CHECK(inTable == "plain_worker");

  // Without a name (the kernel layer's tasks) a thread shows where it was started: the file's
  // name, cut so that the line fits.
  std::string unnamed;
  const int line = __LINE__ + 1;
  threadfunc::threadJoin(threadfunc::ThreadCreate(threadfunc::threadPriorityMain(), &recordKernelName, &unnamed, 0,
                                                  __FILE__, line, ""));
  const std::string where = ":" + std::to_string(line);
  CHECK(unnamed == std::string("test_threadfunc").substr(0, 15 - where.size()) + where);
  CHECK(threadfunc::osThreadName("", "src/events/evTimer.cpp", 136) == "evTimer:136");
  CHECK(threadfunc::osThreadName("named", "evTimer.cpp", 136) == "named");
}

TEST_CASE("library priorities map onto round-robin real time or normal scheduling") {
  const bool allowed = realTimeAllowed();
  const int inheritedPolicy = sched_getscheduler(0);
  std::ostringstream diagnostics;
  std::ostream* previous = threadfunc::setOutputStream(&diagnostics);
  threadfunc::quietOn();

  struct Case {
    uint32_t priority;
    int policy;
    int schedPriority;
  };
  const Case cases[] = {{0, SCHED_RR, 99}, {1, SCHED_RR, 98}, {98, SCHED_RR, 1}, {99, SCHED_OTHER, 0}, {500, SCHED_OTHER, 0}};
  for (const Case& c : cases) {
    CAPTURE(c.priority);
    const SchedulingSeen seen = runThread(c.priority, 0);
    if (allowed) {
      CHECK(seen.policy == c.policy);
      CHECK(seen.schedPriority == c.schedPriority);
      CHECK(seen.libraryPriority == 99 - c.schedPriority);
    } else {
      // Refused: the thread keeps what it inherited, silently while the quiet flag is on.
      CHECK(seen.policy == inheritedPolicy);
    }
  }
  if (!allowed) CHECK(diagnostics.str().empty());
  CHECK(threadfunc::threadPriorityLowest() == 98u);
  CHECK(threadfunc::threadPriorityMain() == 99u);
  CHECK(threadfunc::toSchedPriority(0) == 99);
  CHECK(threadfunc::fromSchedPriority(1) == 98);

  if (!allowed) {
    threadfunc::quietOff();
    std::thread refused([] { CHECK(threadfunc::InitThread(0) == threadfunc::threadPriority()); });
    refused.join();
    threadfunc::quietOn();
    CHECK(diagnostics.str().find("sched_setscheduler() reports error") != std::string::npos);
    CHECK(diagnostics.str().find("# Run as ROOT") != std::string::npos);
  }
  threadfunc::setOutputStream(previous);
}

TEST_CASE("a thread has the stack it asked for, at least 16384 bytes, for its own frames") {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  const size_t factor = 4;  // the sanitizer builds give every thread more stack
#else
  const size_t factor = 1;
#endif
  // What the thread layer's start-up frames above the thread function may take.
  const size_t startFrames = 2048 * factor;
  struct Case {
    uint32_t requested;
    size_t expected;
  };
  const Case cases[] = {{0, 16384}, {4096, 16384}, {20000, 20000}};
  for (const Case& c : cases) {
    CAPTURE(c.requested);
    const SchedulingSeen seen = runThread(threadfunc::threadPriorityMain(), c.requested);
    // The thread-local storage and the thread descriptor come on top, not out of it. (No upper
    // bound: the C library hands a new thread the stack of an ended one up to four times larger.)
    CHECK(seen.belowFrame + startFrames > c.expected * factor);
    CHECK(seen.stackSize >= c.expected * factor + sizeof t_largeLocalData);
  }
}

TEST_CASE("the main thread handle is learnt only from the main thread and started threads announce themselves") {
  // In a fresh process: this one has learnt its main thread long ago.
  TestFolder folder;
  const std::string output = folder / "output.txt";
  const int status = runTestChildStatus("main thread learnt", output);
  REQUIRE(WIFEXITED(status));
  CHECK(WEXITSTATUS(status) == 0);
  const std::string text = readText(output);
  CHECK(text.find("main process id unknown") != std::string::npos);
  CHECK(text.find("Starting thread. Process: ") != std::string::npos);
  CHECK(text.find("Call origin: announced in origin.cpp line 7\n") != std::string::npos);
}

TEST_CASE("Thread runs its body once and joins") {
  CountingThread never;
  never.join();  // never created: nothing to do

  CountingThread thread;
  const threadfunc::TThreadHandle first = thread.create();
  CHECK(first != 0);
  CHECK(thread.create() == first);
  CHECK(thread.waitRunning(5000, 1));
  thread.release = true;
  thread.join();
  CHECK(thread.runs.load() == 1);
  CHECK_FALSE(thread.isRunning());
  CHECK_FALSE(thread.waitRunning(20, 5));
}

TEST_CASE("sleep waits at least the given time and returns at once for negative times") {
  const int64_t before = rtkTimeUs64();
  threadfunc::sleep(-1, 0);
  threadfunc::sleep(0, -5);
  CHECK(rtkTimeUs64() - before < 100000);

  const int64_t start = rtkTimeUs64();
  threadfunc::sleep(0, 150000);
  CHECK(rtkTimeUs64() - start >= 150000);
  const int64_t again = rtkTimeUs64();
  threadfunc::sleep(20, 500);
  CHECK(rtkTimeUs64() - again >= 20500);
}

TEST_CASE("a sleep beyond 35 minutes does not overflow into a negative time") {
  // 2200000 ms is more microseconds than 32 bits hold: an overflowing sleep returns at once.
  const ChildResult child = runInChild([] {
    std::atomic<bool> woke{false};
    std::thread sleeper([&woke] {
      threadfunc::sleep(2200000, 0);
      woke = true;
    });
    sleeper.detach();
    threadfunc::sleep(200, 0);
    return woke.load() ? 1 : 0;
  });
  CHECK(child.exited());
  CHECK(child.exitCode() == 0);
}

TEST_CASE("mutex and semaphore") {
  threadfunc::mutex lock;
  CHECK(lock.tryLock());
  std::thread other([&lock] { CHECK_FALSE(lock.tryLock()); });
  other.join();
  lock.unlock();

  threadfunc::semaphore sem(2);
  CHECK(sem.value() == 2);
  CHECK(sem.tryWait());
  CHECK(sem.tryWait());
  CHECK_FALSE(sem.tryWait());
  std::thread poster([&sem] {
    threadfunc::sleep(20, 0);
    sem.post();
  });
  sem.wait();  // returns once the other thread posted
  poster.join();
  CHECK(sem.value() == 0);
}

TEST_CASE("process information") {
  CHECK(threadfunc::processName() == std::string("rtkernel_tests"));
  CHECK(threadfunc::memoryUsage() > 0);
  CHECK(threadfunc::memoryPeak() >= threadfunc::memoryUsage() / 2);
  CHECK(threadfunc::processId() == getpid());
}

}  // TEST_SUITE
