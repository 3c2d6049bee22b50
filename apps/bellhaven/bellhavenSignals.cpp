// The stop signals through a self-pipe.
#include "apps/bellhaven/bellhavenSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "apps/bellhaven/bellhavenState.h"
#include "base/src/events/eventQueue.h"

namespace {

int g_pipe[2] = {-1, -1};
constexpr unsigned char kStopWatcher = 0;  // no signal has number 0

}  // namespace

void TBridgeStopSignals::handleControlC(int signal) {
  const int saved = errno;
  Bellhaven::stopSignalNumber = signal;
  Bellhaven::stopRequested = 1;
  const unsigned char number = static_cast<unsigned char>(signal);
  // A full pipe already holds wake-ups enough.
  if (::write(g_pipe[1], &number, 1) < 0) {
  }
  errno = saved;
}

bool TBridgeStopSignals::install() {
  if (::pipe2(g_pipe, O_CLOEXEC) != 0) return false;
  ::fcntl(g_pipe[1], F_SETFL, O_NONBLOCK);
  struct sigaction action {};
  action.sa_handler = &TBridgeStopSignals::handleControlC;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  m_installed = true;
  return ::sigaction(SIGINT, &action, nullptr) == 0 && ::sigaction(SIGTERM, &action, nullptr) == 0;
}

void TBridgeStopSignals::startWatcher() {
  if (m_installed && !m_watcher.joinable()) m_watcher = std::thread([this] { watch(); });
}

void TBridgeStopSignals::watch() {
  for (;;) {
    unsigned char number = 0;
    const ssize_t n = ::read(g_pipe[0], &number, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || number == kStopWatcher) return;
    eventPost(0, 0, 0);  // the empty event only wakes the dispatch, which then sees the request
  }
}

TBridgeStopSignals::~TBridgeStopSignals() {
  if (m_installed) {
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
  }
  if (m_watcher.joinable()) {
    // Blocking on purpose: the watcher is reading, so the byte gets through.
    ::fcntl(g_pipe[1], F_SETFL, 0);
    if (::write(g_pipe[1], &kStopWatcher, 1) < 0) {
    }
    m_watcher.join();
  }
  // The pipe stays open to the end of the process: a handler already running when the signals
  // were switched off must never write into a descriptor that names another file.
}
