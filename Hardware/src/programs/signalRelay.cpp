// The signal relay of the flasher programs: a self-pipe and the thread that reads it.
#include "Hardware/src/programs/signalRelay.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace CANFlasher {

namespace {

// The pipe of the one relay of the process: written by the handler, read by the relay thread.
std::atomic<int> relayReadFd{-1};
std::atomic<int> relayWriteFd{-1};
// A byte that is no signal number: it ends the relay thread.
constexpr unsigned char kStopByte = 0xFF;

void writeByte(int fd, unsigned char byte) {
  if (fd < 0) return;
  while (::write(fd, &byte, 1) < 0 && errno == EINTR) {
  }
}

}  // namespace

TSignalRelay::TSignalRelay(TAction action) : action_(std::move(action)) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return;
  relayReadFd = fds[0];
  relayWriteFd = fds[1];
  thread_ = threadfunc::ThreadCreate(threadfunc::threadPriorityMain(), &TSignalRelay::threadMain, this, 0, __FILE__,
                                     __LINE__, "signalRelay");
}

TSignalRelay::~TSignalRelay() {
  if (thread_ != 0) {
    writeByte(relayWriteFd, kStopByte);
    threadfunc::threadJoin(thread_);
  }
  const int readFd = relayReadFd.exchange(-1);
  const int writeFd = relayWriteFd.exchange(-1);
  if (writeFd >= 0) ::close(writeFd);
  if (readFd >= 0) ::close(readFd);
}

void TSignalRelay::relay(int signal) {
  const int saved = errno;
  writeByte(relayWriteFd.load(), static_cast<unsigned char>(signal));
  errno = saved;
}

bool TSignalRelay::install(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  return ::sigaction(SIGINT, &action, nullptr) == 0 && ::sigaction(SIGTERM, &action, nullptr) == 0;
}

void* TSignalRelay::threadMain(void* self) {
  static_cast<TSignalRelay*>(self)->run();
  return nullptr;
}

void TSignalRelay::run() {
  for (;;) {
    unsigned char byte = 0;
    const ssize_t got = ::read(relayReadFd.load(), &byte, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0 || byte == kStopByte) return;
    action_(byte);
  }
}

}  // namespace CANFlasher
