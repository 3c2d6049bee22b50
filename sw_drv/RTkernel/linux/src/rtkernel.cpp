// The real-time-kernel calls on top of the thread layer: critical section, tasks, semaphores,
// mailboxes, byte queues and timers.
#include "sw_drv/RTkernel/linux/src/rtkernel.h"

#include <pthread.h>

#include <algorithm>
#include <list>
#include <mutex>
#include <vector>

#include "sw_drv/RTkernel/linux/src/threadQueue.h"
#include "sw_drv/RTkernel/linux/src/threadTimer.h"
#include "sw_drv/RTkernel/linux/src/threadfunc.h"

namespace {

// Every semaphore made by rtkSemaphoreCreate and not deleted. The list and the semaphores in it
// are never destroyed: the timer thread and other threads may still signal them while the process
// exits, after static objects made later than they started have gone.
class TSemaphoreList {
public:
  void add(threadfunc::semaphore* semaphore) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_list.push_back(semaphore);
  }
  void remove(threadfunc::semaphore* semaphore) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_list.remove(semaphore);
  }

private:
  std::mutex m_lock;
  std::list<threadfunc::semaphore*> m_list;
};

TSemaphoreList& semaphoreList() {
  static TSemaphoreList* list = new TSemaphoreList;
  return *list;
}

// Byte queues and timers have no delete: they are kept here for the rest of the process.
struct LifetimeObjects {
  std::mutex lock;
  std::vector<TRtkQueue> queues;
  std::vector<TRtkTimer> timers;
};

LifetimeObjects& lifetimeObjects() {
  static LifetimeObjects* objects = new LifetimeObjects;
  return *objects;
}

pthread_mutex_t& criticalSection() {
  static pthread_mutex_t* section = [] {
    auto* created = new pthread_mutex_t;
    // Entered by threads of every priority, the common timer's included.
    threadfunc::initPriorityInheritanceMutex(created, true);
    return created;
  }();
  return *section;
}

struct TaskStart {
  TRtkTask16 function16;
  TRtkTask32 function32;
  uint32_t parameter;
};

void* taskEntry(void* argument) {
  auto* start = static_cast<TaskStart*>(argument);
  if (start == nullptr) return nullptr;
  if (start->function16 != nullptr) {
    start->function16(static_cast<uint16_t>(start->parameter));
  } else if (start->function32 != nullptr) {
    start->function32(start->parameter);
  }
  delete start;
  // Nobody joins a task: one whose function returned gives its resources back itself.
  pthread_detach(pthread_self());
  return nullptr;
}

bool createTask(uint16_t priority, TaskStart* start, uint32_t stackSize, const char* file, int32_t line) {
  const threadfunc::TThreadHandle handle =
      threadfunc::ThreadCreate(priority, &taskEntry, start, stackSize, file != nullptr ? file : "", line, "");
  if (handle == 0) {
    delete start;
    return false;
  }
  return true;
}

int16_t toInt16(int32_t value) { return static_cast<int16_t>(std::min<int32_t>(value, INT16_MAX)); }

template <typename H>
bool valid(H* handle) {
  return handle != nullptr && *handle != nullptr;
}

}  // namespace

// --- system ----------------------------------------------------------------------------------

void rtkInit() {}
void rtkYield() { threadfunc::yield(); }
void rtkDelay(int32_t ms) { threadfunc::sleep(ms, 0); }
void rtkQuietOn() { threadfunc::quietOn(); }
void rtkQuietOff() { threadfunc::quietOff(); }
void rtkSchedulerLock() {}
void rtkSchedulerUnlock() {}
void rtkEnterCritical() { pthread_mutex_lock(&criticalSection()); }
void rtkLeaveCritical() { pthread_mutex_unlock(&criticalSection()); }
void rtkCriticalEnter() { rtkEnterCritical(); }
void rtkCriticalLeave() { rtkLeaveCritical(); }

// --- tasks -----------------------------------------------------------------------------------

bool rtkTaskCreate(uint16_t priority, TRtkTask16 function, uint16_t parameter, const char* file, int32_t line) {
  return createTask(priority, new TaskStart{function, nullptr, parameter}, 1024, file, line);
}

bool rtkTaskCreateStack(uint16_t priority, TRtkTask16 function, uint16_t parameter, uint32_t stackSize,
                        const char* file, int32_t line) {
  return createTask(priority, new TaskStart{function, nullptr, parameter}, stackSize, file, line);
}

bool rtkTaskCreate32(uint16_t priority, uint32_t stackSize, TRtkTask32 function, uint32_t parameter,
                     const char* file, int32_t line) {
  return createTask(priority, new TaskStart{nullptr, function, parameter}, stackSize, file, line);
}

// --- semaphores ------------------------------------------------------------------------------

bool rtkSemaphoreCreate(TRtkSemaphore* handle, uint16_t initialCount) {
  if (handle == nullptr) return false;
  auto* created = new threadfunc::semaphore(initialCount);
  semaphoreList().add(created);
  *handle = created;
  return true;
}

void rtkSemaphoreDelete(TRtkSemaphore* handle) {
  if (!valid(handle)) return;
  semaphoreList().remove(*handle);
  delete *handle;
  *handle = nullptr;
}

void rtkSemaphoreSignal(TRtkSemaphore* handle) {
  if (valid(handle)) (*handle)->post();
}

void rtkSemaphoreWait(TRtkSemaphore* handle) {
  if (valid(handle)) (*handle)->wait();
}

bool rtkSemaphoreSignalLast(TRtkSemaphore* handle) {
  if (!valid(handle)) return false;
  (*handle)->post();
  return (*handle)->value() < 1;
}

int16_t rtkSemaphoreValue(TRtkSemaphore* handle) { return valid(handle) ? toInt16((*handle)->value()) : 0; }

// --- mailboxes -------------------------------------------------------------------------------

bool rtkMailboxCreate(TRtkMailbox* handle, uint16_t capacity) {
  if (handle == nullptr) return false;
  *handle = new threadfunc::queue_template<void*>(capacity);
  return true;
}

void rtkMailboxDelete(TRtkMailbox* handle) {
  if (!valid(handle)) return;
  delete *handle;
  *handle = nullptr;
}

void rtkMailboxPut(TRtkMailbox* handle, void* item) {
  if (valid(handle)) (*handle)->push(item);
}

void* rtkMailboxGet(TRtkMailbox* handle) { return valid(handle) ? (*handle)->pop() : nullptr; }

bool rtkMailboxTryPut(TRtkMailbox* handle, void* item) { return valid(handle) && (*handle)->tryPush(item); }

bool rtkMailboxTryGet(TRtkMailbox* handle, void** item) { return valid(handle) && (*handle)->tryPop(item); }

void rtkMailboxClear(TRtkMailbox* handle) {
  if (valid(handle)) (*handle)->clear();
}

int16_t rtkMailboxCount(TRtkMailbox* handle) { return valid(handle) ? toInt16((*handle)->count()) : 0; }
int16_t rtkMailboxFree(TRtkMailbox* handle) { return valid(handle) ? toInt16((*handle)->freeCount()) : 0; }

// --- byte queues -----------------------------------------------------------------------------

bool rtkQueueCreate(TRtkQueue* handle, uint16_t capacity) {
  if (handle == nullptr) return false;
  auto* created = new threadfunc::queue_template<int>(capacity);
  LifetimeObjects& objects = lifetimeObjects();
  std::lock_guard<std::mutex> guard(objects.lock);
  objects.queues.push_back(created);
  *handle = created;
  return true;
}

void rtkQueuePut(TRtkQueue* handle, uint8_t value) {
  if (valid(handle)) (*handle)->push(value);
}

uint8_t rtkQueueGet(TRtkQueue* handle) { return valid(handle) ? static_cast<uint8_t>((*handle)->pop()) : 0; }

bool rtkQueueTryPut(TRtkQueue* handle, uint8_t value) { return valid(handle) && (*handle)->tryPush(value); }

bool rtkQueueTryGet(TRtkQueue* handle, uint8_t* value) {
  if (!valid(handle)) return false;
  int taken = 0;
  const bool found = (*handle)->tryPop(&taken);
  if (value != nullptr) *value = found ? static_cast<uint8_t>(taken) : 0;
  return found;
}

void rtkQueueClear(TRtkQueue* handle) {
  if (valid(handle)) (*handle)->clear();
}

// --- timers ----------------------------------------------------------------------------------

bool rtkTimerCreate(TRtkTimer* handle, TRtkQueue* queue) {
  if (handle == nullptr) return false;
  auto* created = new threadfunc::timer_template<int>(queue != nullptr ? *queue : nullptr);
  LifetimeObjects& objects = lifetimeObjects();
  std::lock_guard<std::mutex> guard(objects.lock);
  objects.timers.push_back(created);
  *handle = created;
  return true;
}

void rtkTimerStart(TRtkTimer* handle, int32_t ms, uint8_t value) {
  if (valid(handle)) (*handle)->start(ms, value);
}

void rtkTimerStop(TRtkTimer* handle) {
  if (valid(handle)) (*handle)->stop();
}

void rtkTimerSignal(TRtkTimer* handle, uint8_t value) {
  if (valid(handle)) (*handle)->signal(value);
}
