// Crash reports: the per-thread signal set-up, the segmentation-fault reporter and the
// termination handler with its folded backtrace.
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <iomanip>
#include <iostream>
#include <mutex>
#include <sstream>

#include "sw_drv/RTkernel/linux/src/fdWrite.h"
#include "sw_drv/RTkernel/linux/src/threadTable.h"
#include "sw_drv/RTkernel/linux/src/threadfunc.h"

namespace threadfunc {

namespace {

std::terminate_handler g_previousTerminate = nullptr;
std::once_flag g_terminateInstalled;

// --- async-signal-safe output: plain write(2) of text built in fixed buffers ---

class SignalSafeLine {
public:
  void text(const char* s) {
    while (*s != '\0' && m_used < sizeof m_buffer) m_buffer[m_used++] = *s++;
  }
  void text(const std::string& s) {
    for (size_t i = 0; i < s.size() && m_used < sizeof m_buffer; ++i) m_buffer[m_used++] = s[i];
  }
  void number(int64_t value) {
    char digits[24];
    size_t n = 0;
    uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    do {
      digits[n++] = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) digits[n++] = '-';
    while (n > 0 && m_used < sizeof m_buffer) m_buffer[m_used++] = digits[--n];
  }
  void unsignedNumber(uint64_t value) {
    char digits[24];
    size_t n = 0;
    do {
      digits[n++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    while (n > 0 && m_used < sizeof m_buffer) m_buffer[m_used++] = digits[--n];
  }
  void pointer(const void* address) {
    static const char hex[] = "0123456789abcdef";
    uintptr_t value = reinterpret_cast<uintptr_t>(address);
    if (value == 0) {
      text("0");
      return;
    }
    char digits[2 * sizeof value];
    size_t n = 0;
    while (value != 0) {
      digits[n++] = hex[value & 0xF];
      value >>= 4;
    }
    text("0x");
    while (n > 0 && m_used < sizeof m_buffer) m_buffer[m_used++] = digits[--n];
  }
  void flush(int fd) {
    writeAll(fd, m_buffer, m_used);
    m_used = 0;
  }

private:
  char m_buffer[1024];
  size_t m_used = 0;
};

// The descriptor behind the library's output stream, as far as a signal handler can know it.
int reportDescriptor() { return outputStream == &std::cout ? STDOUT_FILENO : STDERR_FILENO; }

std::string symbolName(void* address) {
  Dl_info info;
  if (dladdr(address, &info) != 0 && info.dli_sname != nullptr) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
    std::ostringstream text;
    text << (status == 0 && demangled != nullptr ? demangled : info.dli_sname) << "+0x" << std::hex
         << (reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(info.dli_saddr));
    std::free(demangled);
    return text.str();
  }
  char** symbols = backtrace_symbols(&address, 1);
  std::string result;
  if (symbols != nullptr) {
    result = symbols[0];
    std::free(symbols);
  } else {
    std::ostringstream text;
    text << address;
    result = text.str();
  }
  return result;
}

TThreadInfo ownRecordCopy() {
  detail::ThreadTable& table = detail::threadTable();
  table.lock.lock();
  TThreadInfo copy;
  auto found = table.records.find(pthread_self());
  if (found != table.records.end()) copy = found->second;
  table.lock.unlock();
  return copy;
}

}  // namespace

void threadSignalSetup(uint32_t priority) {
  // Every signal but the segmentation fault goes to the main thread.
  sigset_t mask;
  sigfillset(&mask);
  sigdelset(&mask, SIGSEGV);
  pthread_sigmask(SIG_SETMASK, &mask, nullptr);

  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_sigaction = &segfaultHandler;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  if (sigaction(SIGSEGV, &action, nullptr) != 0) {
    std::perror("sigaction");
    std::exit(1);
  }
  std::call_once(g_terminateInstalled, [] { g_previousTerminate = std::set_terminate(&terminateHandler); });
  InitThread(priority);
}

// Runs in signal context: no stream, no allocation, no lock that could be held by the crashed
// code; only write(2) and the thread's own table record, which never moves.
void segfaultHandler(int signal, siginfo_t* info, void*) {
  if (signal != SIGSEGV) return;
  const int fd = reportDescriptor();
  SignalSafeLine line;
  line.text("Segmentation fault reported. Signal address ");
  line.pointer(info != nullptr ? info->si_addr : nullptr);
  line.text(". Thread info:\n");
  line.flush(fd);
  const TThreadInfo* record = detail::ownThreadRecord();
  if (record != nullptr && record->handle != 0) {
    line.text("Process: ");
    line.number(record->processId);
    line.text(", thread: ");
    line.number(record->threadId);
    line.text(" (");
    line.unsignedNumber(static_cast<uint64_t>(record->handle));
    line.text("), priority: ");
    line.number(record->priority);
    line.text(", thread name: ");
    line.text(record->name);
    line.text("\n");
    line.flush(fd);
    line.text("Call origin: ");
    line.text(record->name);
    line.text(" in ");
    line.text(record->file);
    line.text(" line ");
    line.number(record->line);
    line.text("\n");
    line.flush(fd);
    if (!record->debugString.empty()) {
      line.text("debug string: ");
      line.text(record->debugString);
      line.text("\n");
      line.flush(fd);
    }
  } else {
    line.text("Process: Main process, thread name: ");
    if (record != nullptr) line.text(record->name);
    line.text("\n");
    line.flush(fd);
  }
  _exit(1);
}

void terminateHandler() {
  static std::atomic<bool> firstCall{true};
  std::ostringstream text;
  text << std::string(80, '-') << "\n";
  if (firstCall.exchange(false)) {
    if (std::exception_ptr active = std::current_exception()) {
      try {
        std::rethrow_exception(active);
      } catch (const std::exception& error) {
        text << "threadfunc::terminateHandler() caught unhandled exception. what(): " << error.what() << "\n";
      } catch (...) {
        text << "threadfunc::terminateHandler() caught unknown/unhandled exception.\n";
      }
    }
  }
  text << "\n" << "threadfunc::terminateHandler() called from:\n";
  printThreadInfo(ownRecordCopy(), text);

  void* frames[100];
  const int taken = backtrace(frames, 100);
  text << "\n" << "Backtrace returned " << taken << " frames:\n";
  // Runs of one return address (a recursion) print once with their repetition count.
  int index = 0;
  for (int i = 0; i < taken && frames[i] != nullptr;) {
    int count = 1;
    while (i + count < taken && frames[i + count] == frames[i]) ++count;
    text << "  " << std::setw(3) << index << ": iterations: " << std::setw(3) << count << " - "
         << symbolName(frames[i]) << "\n";
    ++index;
    i += count;
  }
  text << "\n";
  if (outputStream != nullptr) *outputStream << text.str() << std::flush;

  if (g_previousTerminate != nullptr) {
    if (outputStream != nullptr) *outputStream << "Calling next termination handler\n" << std::flush;
    g_previousTerminate();
  }
  std::abort();
}

}  // namespace threadfunc
