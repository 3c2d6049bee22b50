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
// at least 16384 bytes; the name goes into the thread table. Returns the handle, 0 on failure.
TThreadHandle ThreadCreate(uint32_t priority, TThreadFunction function, void* argument, uint32_t stackSize,
                           const std::string& file, int32_t line, const std::string& name);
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

// Non-recursive mutex: locking it twice from one thread deadlocks.
class mutex {
public:
  mutex();
  mutex(const mutex&) = delete;
  mutex& operator=(const mutex&) = delete;
  virtual ~mutex();
  void lock();
  bool tryLock();
  void unlock();

private:
  pthread_mutex_t* m_mutex;
};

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

// A thread object: the subclass supplies the body (run). The body must have returned before the
// object is destroyed; the destructor joins it.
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

  static void* threadFunc(void* object);

private:
  TThreadHandle m_handle = 0;
  uint32_t m_priority;
  uint32_t m_stackSize;
  std::string m_name;
  std::atomic<uint32_t> m_running{0};
};

}  // namespace threadfunc
