// Carries SIGINT and SIGTERM of the flasher programs out of the signal handler: the handler only
// writes the signal number into a pipe (async-signal-safe), and a relay thread reads it and does
// what may take locks (printing, posting the quit event).
#pragma once

#include <functional>

#include "sw_drv/RTkernel/linux/src/threadfunc.h"

namespace CANFlasher {

class TSignalRelay {
public:
  using TAction = std::function<void(int signal)>;

  // Makes the pipe and starts the relay thread, which runs action for every relayed signal.
  explicit TSignalRelay(TAction action);
  // Ends and joins the relay thread; signals relayed after this are dropped.
  ~TSignalRelay();
  TSignalRelay(const TSignalRelay&) = delete;
  TSignalRelay& operator=(const TSignalRelay&) = delete;

  bool running() const { return thread_ != 0; }

  // For the signal handler: hands the signal number to the relay (async-signal-safe).
  static void relay(int signal);
  // Installs handler for SIGINT, then SIGTERM, with an empty mask and no flags; false when
  // sigaction fails (errno tells why).
  static bool install(void (*handler)(int));

private:
  static void* threadMain(void* self);
  void run();

  TAction action_;
  threadfunc::TThreadHandle thread_{};
};

}  // namespace CANFlasher
