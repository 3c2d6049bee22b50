// The termination signals: the stop flag, the handler and the watcher that wakes the event pump.
#include "apps/corrimal/main/corrimalSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "base/src/events/eventQueue.h"
#include "base/src/version/productInfo.h"

namespace {

std::atomic<bool> g_stop{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler needs a lock-free stop flag");

int g_pipe[2] = {-1, -1};
std::thread g_watcher;
constexpr unsigned char kEndWatcher = 0;  // no signal has number 0

// "<product>: HandleControlC( ", made before any signal can come: the handler only copies.
char g_prefix[96] = "Corrimal: HandleControlC( ";
size_t g_prefixLength = 0;

void preparePrefix() {
  const int n = std::snprintf(g_prefix, sizeof g_prefix, "%s: HandleControlC( ", productGetName());
  g_prefixLength = n > 0 && static_cast<size_t>(n) < sizeof g_prefix ? static_cast<size_t>(n) : std::strlen(g_prefix);
}

void writeAll(const char* text, size_t length) {
  while (length > 0) {
    const ssize_t n = ::write(STDOUT_FILENO, text, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text += n;
    length -= static_cast<size_t>(n);
  }
}

bool openPipe() {
  if (g_pipe[0] >= 0) return true;
  if (::pipe2(g_pipe, O_CLOEXEC) != 0) return false;
  ::fcntl(g_pipe[1], F_SETFL, O_NONBLOCK);
  return true;
}

void watch() {
  for (;;) {
    unsigned char byte = 0;
    const ssize_t n = ::read(g_pipe[0], &byte, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || byte == kEndWatcher) return;
    eventPost(0, 0, 0);  // the empty event only wakes the dispatch, which then sees the flag
  }
}

}  // namespace

void HandleControlC(int signalNumber) {
  const int saved = errno;
  if (g_stop.exchange(true)) std::abort();
  char line[128];
  size_t length = g_prefixLength;
  std::memcpy(line, g_prefix, length);
  // The number by hand: snprintf is no function for a signal handler.
  char digits[12];
  size_t count = 0;
  unsigned value = signalNumber < 0 ? 0u : static_cast<unsigned>(signalNumber);
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0 && count < sizeof digits);
  while (count > 0) line[length++] = digits[--count];
  std::memcpy(line + length, " )\n", 3);
  length += 3;
  writeAll(line, length);
  const unsigned char wake = 1;
  // A full pipe already holds wake-ups enough.
  if (g_pipe[1] >= 0 && ::write(g_pipe[1], &wake, 1) < 0) {
  }
  errno = saved;
}

void setupTerminationSignals(int signalNumber) {
  if (g_prefixLength == 0) preparePrefix();
  struct sigaction action {};
  action.sa_handler = &HandleControlC;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  if (!openPipe() || ::sigaction(signalNumber, &action, nullptr) != 0) {
    std::perror("setting up termination signal");
    std::exit(1);
  }
}

bool corrimalStopRequested() { return g_stop.load(); }
void corrimalRequestStop() { g_stop.store(true); }
void corrimalClearStop() { g_stop.store(false); }

void corrimalStartSignalWatcher() {
  if (g_pipe[0] >= 0 && !g_watcher.joinable()) g_watcher = std::thread(watch);
}

void corrimalStopSignalWatcher() {
  if (!g_watcher.joinable()) return;
  // Blocking on purpose: the watcher is reading, so the byte gets through.
  ::fcntl(g_pipe[1], F_SETFL, 0);
  if (::write(g_pipe[1], &kEndWatcher, 1) < 0) {
  }
  g_watcher.join();
  ::fcntl(g_pipe[1], F_SETFL, O_NONBLOCK);
  // The pipe stays open to the end of the process: a second signal during the stop sequence
  // still writes into it, and it must never name another file.
}
