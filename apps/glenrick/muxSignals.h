// glenrick's stop signals. The handler of SIGINT and SIGTERM only writes the signal's number to
// a pipe; a watcher thread turns each one into the quit event on the event queue and logs it,
// since posting takes a lock and printing is not safe inside a signal handler.
#pragma once

#include <thread>

class TMuxStopSignals {
public:
  TMuxStopSignals() = default;
  TMuxStopSignals(const TMuxStopSignals&) = delete;
  TMuxStopSignals& operator=(const TMuxStopSignals&) = delete;
  // Gives the signals their default handling back and joins the watcher.
  ~TMuxStopSignals();

  // Makes the pipe, starts the watcher and installs the handler of SIGINT, then of SIGTERM;
  // false (errno set) when one of them fails.
  bool install();

private:
  static void handleControlC(int signal);
  void watch();

  std::thread m_watcher;
  bool m_installed = false;
};
