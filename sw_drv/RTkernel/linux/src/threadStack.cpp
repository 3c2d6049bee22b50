// Thread stacks: the C library's reserve at the top of each stack, and the stack watch that fills
// a new thread's free stack with a pattern and reports how deep the thread wrote into it.
#include "sw_drv/RTkernel/linux/src/threadStack.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <ostream>
#include <vector>

#include "sw_drv/RTkernel/linux/src/fdWrite.h"
#include "sw_drv/RTkernel/linux/src/threadfunc.h"

namespace threadfunc {

namespace {

// AddressSanitizer makes every frame several times larger: stacks that are ample in the product
// would overflow in the sanitizer test build. GCC tells of it by __SANITIZE_ADDRESS__, clang
// (the fuzz build) only through __has_feature.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define THREADSTACK_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || defined(THREADSTACK_SANITIZED)
constexpr bool kSanitized = true;
constexpr uint64_t kStackFactor = 4;
#else
constexpr bool kSanitized = false;
constexpr uint64_t kStackFactor = 1;
#endif

// The fill stops this far below the frame of the function that fills: that function's own
// locals and the red zone below its stack pointer lie there.
constexpr size_t kFillMargin = 512;
constexpr uint64_t kPattern = 0xA55AC33CA55AC33Cull;

// The calling thread's usable stack: from its lowest address (above the guard page) to its top.
bool ownStackBounds(char*& low, char*& top) {
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) != 0) return false;
  void* address = nullptr;
  size_t size = 0;
  const bool known = pthread_attr_getstack(&attributes, &address, &size) == 0;
  pthread_attr_destroy(&attributes);
  if (!known || address == nullptr) return false;
  low = static_cast<char*>(address);
  top = low + size;
  return true;
}

void* probeReserve(void* result) {
  char* low = nullptr;
  char* top = nullptr;
  if (ownStackBounds(low, top)) {
    *static_cast<size_t*>(result) = static_cast<size_t>(top - static_cast<char*>(__builtin_frame_address(0)));
  }
  return nullptr;
}

size_t measureReserve() {
  size_t reserve = 0;
  // The probe takes no signal meant for the process while it lives.
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  pthread_t probe;
  bool started = false;
  // On a stack of its own, which the C library does not keep for later threads as it keeps the
  // stacks it made (a later thread could be handed the probe's and get more than it asked for).
  constexpr size_t kProbeStack = size_t{1} << 18;
  void* stack = ::mmap(nullptr, kProbeStack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (stack != MAP_FAILED) {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) == 0) {
      started = pthread_attr_setstack(&attributes, stack, kProbeStack) == 0 &&
                pthread_create(&probe, &attributes, &probeReserve, &reserve) == 0;
      pthread_attr_destroy(&attributes);
    }
  }
  // Thread-local storage larger than that stack: the default one.
  if (!started) started = pthread_create(&probe, nullptr, &probeReserve, &reserve) == 0;
  if (started) pthread_join(probe, nullptr);
  if (stack != MAP_FAILED) ::munmap(stack, kProbeStack);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return (reserve + 63) & ~size_t{63};
}

// --- the watch ---

struct ReportSetting {
  std::mutex lock;
  bool read = false;
  std::string path;
};

ReportSetting& reportSetting() {
  static auto* setting = new ReportSetting;
  return *setting;
}

std::string reportPath() {
  ReportSetting& setting = reportSetting();
  std::lock_guard<std::mutex> guard(setting.lock);
  if (!setting.read) {
    const char* value = std::getenv(stackwatch::kEnvironment);
    if (value != nullptr) setting.path = value;
    setting.read = true;
  }
  return setting.path;
}

}  // namespace

namespace stackwatch {

struct Entry {
  std::string path;  // the report file
  std::string name;
  std::string origin;
  size_t stack = 0;
  char* low = nullptr;   // lowest usable byte of the stack
  char* base = nullptr;  // top of the thread's own frames
  char* top = nullptr;   // top of the stack, above the C library's reserve
};

}  // namespace stackwatch

namespace {

using stackwatch::Entry;

// Threads being watched, for the report at exit of those still running then.
struct Running {
  std::mutex lock;
  std::vector<Entry*> entries;
};

Running& running() {
  static auto* list = new Running;
  return *list;
}

uintptr_t alignUp(const char* address) { return (reinterpret_cast<uintptr_t>(address) + 7) & ~uintptr_t{7}; }

// Writes the pattern from low up to a little below this function's own frame.
__attribute__((noinline)) void fillBelowHere(const char* low) {
  const auto high = reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) - kFillMargin;
  for (uintptr_t at = alignUp(low); at + sizeof kPattern <= high; at += sizeof kPattern) {
    *reinterpret_cast<volatile uint64_t*>(at) = kPattern;
  }
}

// Bytes of the thread's frames between its base and the deepest word that no longer holds the
// pattern.
size_t deepestUse(const Entry& entry) {
  const auto base = reinterpret_cast<uintptr_t>(entry.base);
  uintptr_t at = alignUp(entry.low);
  while (at < base && *reinterpret_cast<const volatile uint64_t*>(at) == kPattern) at += sizeof kPattern;
  return at < base ? base - at : 0;
}

void appendLine(const std::string& path, const std::string& line) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return;
  writeAll(fd, line.data(), line.size());
  ::close(fd);
}

// A field of a report line: its separators (a tab, a line end) in a name made of a path become blanks.
std::string field(std::string text) {
  for (char& c : text) {
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

void report(const Entry& entry, const char* when) {
  const size_t peak = deepestUse(entry);
  const bool over = peak > stackwatch::limit(entry.stack);
  const std::string line = std::string(program_invocation_short_name) + "\t" + std::to_string(processId()) + "\t" +
                           field(entry.name) + "\t" + field(entry.origin) + "\t" + std::to_string(entry.stack) + "\t" +
                           std::to_string(peak) + "\t" + std::to_string(entry.top - entry.base) + "\t" + when +
                           "\t" + (over ? "over" : "ok") + "\n";
  appendLine(entry.path, line);
  if (over && outputStream != nullptr) {
    *outputStream << "threadfunc: thread \"" << entry.name << "\" used " << peak << " of its " << entry.stack
                  << " bytes of stack: less than a quarter left\n"
                  << std::flush;
  }
}

void reportRunningAtExit() { detail::reportRunningStacks(); }

}  // namespace

size_t stackForFrames(uint32_t stackSize) {
  return static_cast<size_t>((stackSize < kMinStackSize ? kMinStackSize : stackSize) * kStackFactor);
}

size_t stackReserve() {
  static const size_t reserve = measureReserve();
  return reserve;
}

namespace stackwatch {

bool enabled() { return !kSanitized && !reportPath().empty(); }

size_t limit(size_t stackSize) { return stackSize - stackSize / 4; }

ThreadWatch::ThreadWatch(const std::string& name, const std::string& file, int32_t line, uint32_t stackSize,
                         const void* frameBase) {
  if (kSanitized) return;
  const std::string path = reportPath();
  if (path.empty()) return;
  char* low = nullptr;
  char* top = nullptr;
  if (!ownStackBounds(low, top)) return;
  auto* base = static_cast<char*>(const_cast<void*>(frameBase));
  if (base <= low || base > top) return;
  m_entry = new Entry{path, name, file + ":" + std::to_string(line), stackForFrames(stackSize), low, base, top};
  fillBelowHere(low);
  static std::once_flag atExit;
  std::call_once(atExit, [] { std::atexit(&reportRunningAtExit); });
  Running& list = running();
  std::lock_guard<std::mutex> guard(list.lock);
  list.entries.push_back(m_entry);
}

ThreadWatch::~ThreadWatch() {
  if (m_entry == nullptr) return;
  {
    Running& list = running();
    std::lock_guard<std::mutex> guard(list.lock);
    for (auto it = list.entries.begin(); it != list.entries.end(); ++it) {
      if (*it == m_entry) {
        list.entries.erase(it);
        break;
      }
    }
  }
  report(*m_entry, "end");
  delete m_entry;
}

}  // namespace stackwatch

namespace detail {

void reportRunningStacks() {
  Running& list = running();
  std::lock_guard<std::mutex> guard(list.lock);
  for (const Entry* entry : list.entries) report(*entry, "exit");
}

void setStackReport(const std::string& path) {
  ReportSetting& setting = reportSetting();
  std::lock_guard<std::mutex> guard(setting.lock);
  setting.path = path;
  setting.read = true;
}

}  // namespace detail

}  // namespace threadfunc
