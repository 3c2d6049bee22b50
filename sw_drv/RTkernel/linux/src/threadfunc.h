// The thread layer: named real-time threads, the thread table and crash reports, mutex and
// semaphore, monotonic sleeping, process information and starting other programs.
#pragma once

#include <pthread.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <list>
#include <string>

#include "sw_drv/RTkernel/linux/src/libbaseParam.h"

namespace threadfunc {

typedef pthread_t TThreadHandle;
typedef void* (*TThreadFunction)(void*);

// Where every diagnostic line of the thread layer goes; standard error after start.
extern std::ostream* outputStream;
// Replaces the output stream; returns the previous one.
std::ostream* setOutputStream(std::ostream* stream);

// The start record handed to a new thread; the thread owns and frees it.
struct TThreadStart {
  TThreadFunction function;
  void* argument;
  uint32_t priority;
  bool verbose;
  std::string file;
  int32_t line;
  std::string name;
  uint32_t stackSize;  // as asked for (the stack watch reports against it)
};

// One record of the process-wide thread table.
struct TThreadInfo {
  TThreadHandle handle = 0;  // 0 in a record that no started thread filled
  int32_t processId = 0;
  int32_t threadId = 0;
  int32_t priority = 0;  // library priority read back after the scheduling was applied
  std::string name;
  std::string file;
  int32_t line = 0;
  std::string debugString;
};

// Priority scale: 0 is the most urgent (round-robin real time at the system's highest priority);
// a priority above the real-time range means normal time-sharing.
int32_t toSchedPriority(uint32_t priority);
int32_t fromSchedPriority(int32_t schedPriority);
uint32_t threadPriorityLowest();
uint32_t threadPriorityMain();

// Starts a joinable thread running function(argument) with the library priority and a stack of
// at least 16384 bytes for its frames (the C library's reserve comes on top: threadStack.h); the
// name goes into the thread table. Returns the handle, 0 on failure.
TThreadHandle ThreadCreate(uint32_t priority, TThreadFunction function, void* argument, uint32_t stackSize,
                           const std::string& file, int32_t line, const std::string& name);
// The name the operating system shows for a thread of this runtime name (top -H, ps -L, gdb,
// perf): the kernel keeps 15 bytes, so a longer name is cut there (never inside a UTF-8
// character). Names made from a file path (the writers of stored files) start after its last
// "/", where the file's own name tells the threads apart.
std::string osThreadName(const std::string& name);
// The same for a thread started with that name at that place of the source: a thread without a
// name (the kernel layer's tasks) shows its source file's name and the line, as "evTimer:136", so
// that it too can be told apart from the program's main thread.
std::string osThreadName(const std::string& name, const std::string& file, int32_t line);
// Gives the calling thread its name: in the thread table (as ThreadCreate does) and in the
// operating system. For threads not started through ThreadCreate; an empty name changes nothing.
void setThreadName(const std::string& name);
// Applies a library priority to the calling thread: -1 when applied, otherwise the calling
// thread's current library priority (the scheduling it had stays).
int32_t InitThread(uint32_t priority);
// The calling thread's library priority, -1 on failure.
int32_t threadPriority();
void* threadJoin(TThreadHandle handle);

TThreadHandle threadIdMain();
bool isMainThread();
TThreadHandle threadSelf();
int32_t threadTid();
int32_t processId();
void yield();
std::string processName();

void threadDebugString(const std::string& text, bool replace);
void printThreadInfo(const TThreadInfo& info, std::ostream& stream);
void quietOn();
void quietOff();

// Sleeps at least ms milliseconds plus us microseconds on the monotonic clock.
void sleep(int32_t ms, int32_t us = 0);

int64_t memoryUsage();
int64_t memoryPeak();
void printPolicy();

// Starts path with the arguments; returns the child's process id, 0 when none was created. A
// child that cannot execute the program ends with status 127.
pid_t startApplication(const std::string& path, const std::list<std::string>& arguments);
// Mode 1 sends the hang-up signal, mode 2 the kill signal, any other mode nothing; then waits for
// the child. True when it ended by exiting, other than with the status 127 of a failed start.
bool joinApplication(pid_t pid, int32_t mode);

// Crash reporting, installed in every started thread.
void threadSignalSetup(uint32_t priority);
void segfaultHandler(int signal, siginfo_t* info, void* context);
void terminateHandler();
void* threadStart(void* startRecord);

// Reports an object destroyed while one of its threads may still call into it: its most-derived
// class did not stop that thread first in its own destructor, so the thread can reach members or
// virtual functions of a part that is already gone. The test build (assertions on) aborts here
// with the line on standard error, so the fault shows at every run of a test that destroys such
// an object, not only when the race strikes; the product writes the line and returns, and the
// caller then stops the thread itself, as early as it still can.
void reportLateStop(const char* className, const std::string& name);

// Initialises a mutex with priority inheritance (plain where the system refuses it).
void initPriorityInheritanceMutex(pthread_mutex_t* target, bool recursive);

// Non-recursive mutex: locking it twice from one thread deadlocks. Priority inheritance: a thread
// holding it runs at the priority of the most urgent thread waiting for it, so a low-priority
// holder cannot be kept off the processor by a busy middle-priority thread while a real-time
// thread waits (falls back to a plain mutex where the system has no such mutexes).
class mutex {
public:
  mutex();
  mutex(const mutex&) = delete;
  mutex& operator=(const mutex&) = delete;
  virtual ~mutex();
  void lock();
  bool tryLock();
  void unlock();
  // The standard names, so that std::lock_guard and std::unique_lock take it.
  bool try_lock() { return tryLock(); }

private:
  friend class condition;
  pthread_mutex_t* m_mutex;
};

// Condition variable for threadfunc::mutex (priority inheritance kept while waiting), on the
// monotonic clock.
class condition {
public:
  condition();
  condition(const condition&) = delete;
  condition& operator=(const condition&) = delete;
  ~condition();
  // The caller holds lock; it is held again on return (also after a spurious wake-up).
  void wait(mutex& lock);
  // False when the time passed without a notification.
  bool waitFor(mutex& lock, int64_t microseconds);
  template <typename Predicate>
  void wait(mutex& lock, Predicate done) {
    while (!done()) wait(lock);
  }
  // True when done() holds on return.
  template <typename Predicate>
  bool waitFor(mutex& lock, int64_t microseconds, Predicate done);
  void notifyOne();
  void notifyAll();

private:
  pthread_cond_t m_condition;
};

// Monotonic microseconds, as the condition's time-outs count them.
int64_t monotonicUs();

template <typename Predicate>
bool condition::waitFor(mutex& lock, int64_t microseconds, Predicate done) {
  const int64_t end = monotonicUs() + microseconds;
  while (!done()) {
    const int64_t left = end - monotonicUs();
    if (left <= 0) return done();
    waitFor(lock, left);
  }
  return true;
}

// Process-private counting semaphore.
class semaphore {
public:
  explicit semaphore(uint32_t initialCount = 0);
  semaphore(const semaphore&) = delete;
  semaphore& operator=(const semaphore&) = delete;
  virtual ~semaphore();
  void wait();
  bool tryWait();
  void post();
  int32_t value();

private:
  sem_t* m_semaphore;
};

// A thread object: the subclass supplies the body (run).
//
// What a subclass must do: make run return and call join() first in its own destructor (the most
// derived one), before any member that run uses is destroyed. The base destructor only joins a
// thread whose body has already returned; one whose body still runs is reported by reportLateStop
// (the test build aborts), since by then the subclass's part is gone.
class Thread {
public:
  Thread(const std::string& name, uint32_t priority, uint32_t stackSize);
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;
  virtual ~Thread();
  virtual void start();
  virtual TThreadHandle create();
  virtual void join();
  virtual void run() = 0;

  // Polls every pollMs until the body runs or timeoutMs passed; returns whether it runs.
  bool waitRunning(int32_t timeoutMs, int32_t pollMs);
  bool isRunning() const { return m_running.load() != 0; }
  const std::string& name() const { return m_name; }
  // True while a started thread has not been joined and its body has not returned: it may still
  // call into the object.
  bool isActive() const { return m_handle != 0 && !m_finished.load(); }

  static void* threadFunc(void* object);

private:
  std::atomic<bool> m_finished{false};
  TThreadHandle m_handle = 0;
  uint32_t m_priority;
  uint32_t m_stackSize;
  std::string m_name;
  std::atomic<uint32_t> m_running{0};
};

}  // namespace threadfunc
