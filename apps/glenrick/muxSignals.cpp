// The stop signals through a self-pipe.
#include "apps/glenrick/muxSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "apps/glenrick/muxEvents.h"
#include "platform/linux/base/src/util/timeHelpers.h"
#include "protocol/ISO11783/base/src/events/evq.h"
#include "sw_drv/RTkernel/linux/src/threadfunc.h"

namespace {

int g_pipe[2] = {-1, -1};
constexpr unsigned char kStopWatcher = 0;  // no signal has number 0

}  // namespace

void TMuxStopSignals::handleControlC(int signal) {
  const int saved = errno;
  const unsigned char number = static_cast<unsigned char>(signal);
  // A full pipe already holds more quit requests than the queue can take.
  if (::write(g_pipe[1], &number, 1) < 0) {
  }
  errno = saved;
}

bool TMuxStopSignals::install() {
  if (::pipe2(g_pipe, O_CLOEXEC) != 0) return false;
  ::fcntl(g_pipe[1], F_SETFL, O_NONBLOCK);
  m_watcher = std::thread([this] {
    threadfunc::setThreadName("mux_signals");
    watch();
  });
  struct sigaction action {};
  action.sa_handler = &TMuxStopSignals::handleControlC;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  m_installed = true;
  return ::sigaction(SIGINT, &action, nullptr) == 0 && ::sigaction(SIGTERM, &action, nullptr) == 0;
}

void TMuxStopSignals::watch() {
  for (;;) {
    unsigned char number = 0;
    const ssize_t n = ::read(g_pipe[0], &number, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || number == kStopWatcher) return;
    evqPost(0, MUX_EVENT_QUIT, 0);
    std::printf("%6.3f HandleControlC( %i )\n", timeToHhmmss(timeGetTimeOfDay()), static_cast<int>(number));
    std::fflush(stdout);
  }
}

TMuxStopSignals::~TMuxStopSignals() {
  if (m_installed) {
    // Signals that come while glenrick is stopping change nothing.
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
  // The pipe stays open to the end of the process: a handler that was already running when the
  // signals were switched off must never write into a descriptor that names another file.
}
