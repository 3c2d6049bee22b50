// Thread creation and scheduling, the thread table, mutex, semaphore, sleeping, process
// information and the Thread class.
#include "sw_drv/RTkernel/linux/src/threadfunc.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>

#include "sw_drv/RTkernel/linux/src/rtkernel.h"
#include "sw_drv/RTkernel/linux/src/threadStack.h"
#include "sw_drv/RTkernel/linux/src/threadTable.h"

namespace threadfunc {

std::ostream* outputStream = &std::cerr;

namespace {

std::atomic<bool> g_quiet{true};

thread_local const TThreadInfo* t_ownRecord = nullptr;

// The main thread's handle, learnt once.
std::mutex& mainThreadLock() {
  static std::mutex* m = new std::mutex;
  return *m;
}
libbase::TParam<TThreadHandle>& mainThread() {
  static auto* handle = new libbase::TParam<TThreadHandle>();
  return *handle;
}

int schedMax() {
  static const int value = sched_get_priority_max(SCHED_RR);
  return value;
}
int schedMin() {
  static const int value = sched_get_priority_min(SCHED_RR);
  return value;
}

void writeLine(std::ostream* stream, const std::string& text) {
  if (stream != nullptr) {
    *stream << text << std::flush;
  }
}

std::string errorText(int error) {
  char buffer[256];
  // GNU strerror_r returns the text, which may or may not live in the buffer.
  return std::string(strerror_r(error, buffer, sizeof buffer));
}

}  // namespace

namespace detail {

ThreadTable& threadTable() {
  static ThreadTable* table = new ThreadTable;
  return *table;
}

const TThreadInfo* ownThreadRecord() { return t_ownRecord; }
void setOwnThreadRecord(const TThreadInfo* record) { t_ownRecord = record; }
bool quiet() { return g_quiet.load(); }

}  // namespace detail

std::ostream* setOutputStream(std::ostream* stream) {
  std::ostream* previous = outputStream;
  outputStream = stream;
  return previous;
}

int32_t toSchedPriority(uint32_t priority) { return static_cast<int32_t>(static_cast<int64_t>(schedMax()) - priority); }
int32_t fromSchedPriority(int32_t schedPriority) { return schedMax() - schedPriority; }
uint32_t threadPriorityLowest() { return static_cast<uint32_t>(schedMax() - schedMin()); }
uint32_t threadPriorityMain() { return threadPriorityLowest() + 1; }

int32_t threadPriority() {
  int policy = 0;
  sched_param param{};
  const int error = pthread_getschedparam(pthread_self(), &policy, &param);
  if (error != 0) {
    writeLine(outputStream, "threadfunc::threadPriority() - sched_getparam() reports error: " + errorText(error) + "\n");
    return -1;
  }
  return fromSchedPriority(param.sched_priority);
}

int32_t InitThread(uint32_t priority) {
  int64_t sched = static_cast<int64_t>(schedMax()) - priority;
  if (sched < schedMin()) sched = 0;
  sched_param param{};
  param.sched_priority = static_cast<int>(sched);
  const int error = pthread_setschedparam(pthread_self(), sched != 0 ? SCHED_RR : SCHED_OTHER, &param);
  if (error != 0) {
    // Without the right to real-time scheduling the thread keeps what it inherited; say so only
    // when asked to.
    if (!(g_quiet.load() && error == EPERM)) {
      std::string text = "threadfunc::InitThread() - sched_setscheduler() reports error: " + errorText(error);
      if (error == EPERM) text += " # Run as ROOT to allow setting of thread priority";
      writeLine(outputStream, text + "\n");
    }
    return threadPriority();
  }
  return -1;
}

TThreadHandle ThreadCreate(uint32_t priority, TThreadFunction function, void* argument, uint32_t stackSize,
                           const std::string& file, int32_t line, const std::string& name) {
  threadIdMain();
  pthread_attr_t attributes;
  int error = pthread_attr_init(&attributes);
  if (error != 0) {
    writeLine(outputStream, "threadfunc::ThreadCreate() - pthread_attr_init() reports error: " + errorText(error) + "\n");
    return 0;
  }
  // The C library takes its reserve (the static thread-local storage, the thread descriptor) from
  // the top of the stack it is given: on top of what the thread asked for, so that all of that
  // is left for the thread's frames.
  error = pthread_attr_setstacksize(&attributes, stackForFrames(stackSize) + stackReserve());
  if (error != 0) {
    writeLine(outputStream,
              "threadfunc::ThreadCreate() - pthread_attr_setstacksize() reports error: " + errorText(error) + "\n");
    pthread_attr_destroy(&attributes);
    return 0;
  }
  auto* start = new TThreadStart{function, argument, priority, !g_quiet.load(), file, line, name, stackSize};
  pthread_t handle = 0;
  error = pthread_create(&handle, &attributes, &threadStart, start);
  pthread_attr_destroy(&attributes);
  if (error != 0) {
    writeLine(outputStream, "threadfunc::ThreadCreate() - pthread_create() reports error: " + errorText(error) + "\n");
    delete start;
    return 0;
  }
  return handle;
}

std::string osThreadName(const std::string& name) {
  constexpr size_t kKept = 15;
  const size_t slash = name.rfind('/');
  const std::string shown = slash == std::string::npos || slash + 1 == name.size() ? name : name.substr(slash + 1);
  if (shown.size() <= kKept) return shown;
  size_t cut = kKept;
  while (cut > 0 && (static_cast<unsigned char>(shown[cut]) & 0xC0) == 0x80) --cut;
  return shown.substr(0, cut);
}

std::string osThreadName(const std::string& name, const std::string& file, int32_t line) {
  if (!name.empty() || file.empty()) return osThreadName(name);
  const size_t slash = file.rfind('/');
  std::string stem = slash == std::string::npos ? file : file.substr(slash + 1);
  const size_t dot = stem.find('.');
  if (dot != std::string::npos && dot > 0) stem.resize(dot);
  const std::string where = ":" + std::to_string(line);
  constexpr size_t kKept = 15;
  if (where.size() >= kKept) return osThreadName(stem);
  return osThreadName(osThreadName(stem).substr(0, kKept - where.size()) + where);
}

namespace {

void nameInSystem(const std::string& name) {
  if (!name.empty()) pthread_setname_np(pthread_self(), name.c_str());
}

}  // namespace

void setThreadName(const std::string& name) {
  if (name.empty()) return;
  nameInSystem(osThreadName(name));
  detail::ThreadTable& table = detail::threadTable();
  table.lock.lock();
  TThreadInfo& record = table.records[pthread_self()];
  // A record left by an earlier thread with the same handle is started afresh.
  if (record.threadId != threadTid()) {
    record = TThreadInfo();
    record.handle = pthread_self();
    record.processId = processId();
    record.threadId = threadTid();
    record.priority = threadPriority();
  }
  record.name = name;
  detail::setOwnThreadRecord(&record);
  table.lock.unlock();
}

void* threadStart(void* startRecord) {
  auto* start = static_cast<TThreadStart*>(startRecord);
  const stackwatch::ThreadWatch watch(start->name, start->file, start->line, start->stackSize,
                                      __builtin_frame_address(0));
  nameInSystem(osThreadName(start->name, start->file, start->line));
  threadSignalSetup(start->priority);

  TThreadInfo info;
  info.handle = pthread_self();
  info.processId = processId();
  info.threadId = threadTid();
  info.priority = threadPriority();
  info.name = start->name;
  info.file = start->file;
  info.line = start->line;
  if (start->verbose) {
    std::ostringstream text;
    text << "Starting thread. ";
    printThreadInfo(info, text);
    std::cout << text.str() << std::flush;
  }
  {
    detail::ThreadTable& table = detail::threadTable();
    table.lock.lock();
    TThreadInfo& record = table.records[info.handle];
    record = info;
    detail::setOwnThreadRecord(&record);
    table.lock.unlock();
  }
  TThreadFunction function = start->function;
  void* argument = start->argument;
  void* result = function != nullptr ? function(argument) : nullptr;
  delete start;
  return result;
}

void* threadJoin(TThreadHandle handle) {
  void* result = nullptr;
  const int error = pthread_join(handle, &result);
  if (error != 0) {
    writeLine(outputStream, "threadfunc::threadJoin() - pthread_join() reports error: " + errorText(error) + "\n");
    return nullptr;
  }
  return result;
}

TThreadHandle threadIdMain() {
  std::lock_guard<std::mutex> guard(mainThreadLock());
  libbase::TParam<TThreadHandle>& main = mainThread();
  if (main.isSet()) return main.get();
  if (isMainThread()) {
    main = libbase::TParam<TThreadHandle>(threadSelf());
    return main.get();
  }
  writeLine(outputStream,
            "threadfunc::threadIdMain() - main process id unknown. Make sure the first call to this function is "
            "done from the main process.\n");
  return 0;
}

bool isMainThread() { return processId() == threadTid(); }
TThreadHandle threadSelf() { return pthread_self(); }
int32_t threadTid() { return static_cast<int32_t>(syscall(SYS_gettid)); }
int32_t processId() { return static_cast<int32_t>(getpid()); }
void yield() { sched_yield(); }

std::string processName() {
  static std::mutex* lock = new std::mutex;
  static std::string* name = new std::string;
  std::lock_guard<std::mutex> guard(*lock);
  if (name->empty()) {
    std::ifstream comm("/proc/self/comm");
    std::string line;
    if (comm && std::getline(comm, line)) *name = line;
  }
  return *name;
}

void threadDebugString(const std::string& text, bool replace) {
  detail::ThreadTable& table = detail::threadTable();
  table.lock.lock();
  auto found = table.records.find(pthread_self());
  if (found == table.records.end()) {
    found = table.records.emplace(pthread_self(), TThreadInfo()).first;
    detail::setOwnThreadRecord(&found->second);
  }
  if (replace) {
    found->second.debugString = text;
  } else {
    found->second.debugString += text;
  }
  table.lock.unlock();
}

void printThreadInfo(const TThreadInfo& info, std::ostream& stream) {
  std::ostringstream text;
  if (info.handle != 0) {
    text << "Process: " << info.processId << ", thread: " << info.threadId << " (" << info.handle
         << "), priority: " << info.priority << ", thread name: " << info.name << "\n";
    text << "Call origin: " << info.name << " in " << info.file << " line " << info.line << "\n";
    if (!info.debugString.empty()) text << "debug string: " << info.debugString << "\n";
  } else {
    text << "Process: Main process, thread name: " << info.name << "\n";
  }
  stream << text.str();
}

void quietOn() { g_quiet.store(true); }
void quietOff() { g_quiet.store(false); }

void sleep(int32_t ms, int32_t us) {
  // 64 bits: a sleep of more than 35 minutes overflows a 32-bit microsecond count.
  const int64_t total = static_cast<int64_t>(ms) * 1000 + us;
  if (total < 0) return;
  timespec target;
  clock_gettime(CLOCK_MONOTONIC, &target);
  int64_t nanoseconds = target.tv_nsec + (total % 1000000) * 1000;
  int64_t seconds = static_cast<int64_t>(target.tv_sec) + total / 1000000 + nanoseconds / 1000000000;
  nanoseconds %= 1000000000;
  target.tv_sec = static_cast<time_t>(seconds);
  target.tv_nsec = static_cast<long>(nanoseconds);
  int attempts = 0;
  for (;;) {
    ++attempts;
    const int result = clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &target, nullptr);
    if (result == 0) return;
    if (result == EINTR) continue;
    std::ostringstream text;
    text << "threadfunc::sleep() - nanosleep() reports result: " << result << " msec: " << ms
         << " tv_sec: " << target.tv_sec << " tv_nsec: " << target.tv_nsec << " cnt: " << attempts << "\n";
    writeLine(outputStream, text.str());
    return;
  }
}

int64_t memoryUsage() {
  FILE* file = std::fopen("/proc/self/statm", "r");
  if (file == nullptr) return 0;
  long pages = 0;
  const int read = std::fscanf(file, "%*s%ld", &pages);
  std::fclose(file);
  if (read != 1) return 0;
  return static_cast<int64_t>(pages) * sysconf(_SC_PAGESIZE);
}

int64_t memoryPeak() {
  rusage usage{};
  if (getrusage(RUSAGE_SELF, &usage) != 0) return 0;
  return static_cast<int64_t>(usage.ru_maxrss) * 1024;
}

void printPolicy() {
  int policy = 0;
  sched_param param{};
  pthread_getschedparam(pthread_self(), &policy, &param);
  std::string name;
  switch (policy) {
    case SCHED_OTHER: name = "other"; break;
    case SCHED_FIFO: name = "fifo"; break;
    case SCHED_RR: name = "round-robin"; break;
    default: name = std::to_string(policy); break;
  }
  std::ostringstream text;
  text << "Policy " << name << ", priority " << threadPriority() << ", min " << threadPriorityLowest() << ", max "
       << 0 << ", main " << threadPriorityMain() << "\n";
  std::cout << text.str() << std::flush;
}

// ---------------------------------------------------------------------------------------------

void reportLateStop(const char* className, const std::string& name) {
  std::string text = std::string(className != nullptr ? className : "object") + " \"" + name +
                     "\" destroyed while its thread still runs: its most-derived class must stop it first in its "
                     "own destructor\n";
  const ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
  (void)written;
#ifndef NDEBUG
  std::abort();
#endif
}

void initPriorityInheritanceMutex(pthread_mutex_t* target, bool recursive) {
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  if (recursive) pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
  const bool inherit = pthread_mutexattr_setprotocol(&attributes, PTHREAD_PRIO_INHERIT) == 0;
  if (pthread_mutex_init(target, &attributes) != 0 && inherit) {
    pthread_mutexattr_setprotocol(&attributes, PTHREAD_PRIO_NONE);
    pthread_mutex_init(target, &attributes);
  }
  pthread_mutexattr_destroy(&attributes);
}

mutex::mutex() : m_mutex(new pthread_mutex_t) { initPriorityInheritanceMutex(m_mutex, false); }

mutex::~mutex() {
  pthread_mutex_destroy(m_mutex);
  delete m_mutex;
}

void mutex::lock() { pthread_mutex_lock(m_mutex); }
bool mutex::tryLock() { return pthread_mutex_trylock(m_mutex) == 0; }
void mutex::unlock() { pthread_mutex_unlock(m_mutex); }

int64_t monotonicUs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

condition::condition() {
  pthread_condattr_t attributes;
  pthread_condattr_init(&attributes);
  pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
  pthread_cond_init(&m_condition, &attributes);
  pthread_condattr_destroy(&attributes);
}

condition::~condition() { pthread_cond_destroy(&m_condition); }

void condition::wait(mutex& lock) { pthread_cond_wait(&m_condition, lock.m_mutex); }

bool condition::waitFor(mutex& lock, int64_t microseconds) {
  if (microseconds < 0) microseconds = 0;
  timespec target{};
  clock_gettime(CLOCK_MONOTONIC, &target);
  const int64_t nanoseconds = target.tv_nsec + (microseconds % 1000000) * 1000;
  target.tv_sec += static_cast<time_t>(microseconds / 1000000 + nanoseconds / 1000000000);
  target.tv_nsec = static_cast<long>(nanoseconds % 1000000000);
  return pthread_cond_timedwait(&m_condition, lock.m_mutex, &target) == 0;
}

void condition::notifyOne() { pthread_cond_signal(&m_condition); }
void condition::notifyAll() { pthread_cond_broadcast(&m_condition); }

semaphore::semaphore(uint32_t initialCount) : m_semaphore(new sem_t) { sem_init(m_semaphore, 0, initialCount); }

semaphore::~semaphore() {
  sem_destroy(m_semaphore);
  delete m_semaphore;
}

void semaphore::wait() {
  while (sem_wait(m_semaphore) != 0) {
    if (errno == EINTR) continue;
    std::cout << "sem_wait() " << errno << std::endl;
    return;
  }
}

bool semaphore::tryWait() {
  for (;;) {
    if (sem_trywait(m_semaphore) == 0) return true;
    if (errno != EINTR) return false;
  }
}

void semaphore::post() { sem_post(m_semaphore); }

int32_t semaphore::value() {
  int value = 0;
  sem_getvalue(m_semaphore, &value);
  return value;
}

// ---------------------------------------------------------------------------------------------

Thread::Thread(const std::string& name, uint32_t priority, uint32_t stackSize)
    : m_priority(priority), m_stackSize(stackSize), m_name(name) {}

Thread::~Thread() {
  if (isActive()) reportLateStop("threadfunc::Thread", m_name);
  Thread::join();
}

void Thread::start() { create(); }

TThreadHandle Thread::create() {
  if (m_handle == 0) {
    m_handle = ThreadCreate(m_priority, &Thread::threadFunc, this, m_stackSize, __FILE__, __LINE__,
                            m_name + "_" + "threadFunc");
  }
  return m_handle;
}

void Thread::join() {
  if (m_handle != 0) threadJoin(m_handle);
  m_handle = 0;
  m_finished.store(false);
}

bool Thread::waitRunning(int32_t timeoutMs, int32_t pollMs) {
  const int32_t started = rtkTimeMs();
  if (pollMs < 1) pollMs = 1;
  while (m_running.load() == 0) {
    if (rtkTimeMsDiff(rtkTimeMs(), started) >= timeoutMs) return m_running.load() != 0;
    sleep(pollMs, 0);
  }
  return true;
}

void* Thread::threadFunc(void* object) {
  auto* thread = static_cast<Thread*>(object);
  if (thread == nullptr) return nullptr;
  thread->m_running.store(1);
  thread->run();
  thread->m_running.store(0);
  thread->m_finished.store(true);
  return nullptr;
}

}  // namespace threadfunc
