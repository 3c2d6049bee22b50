// Bellhaven's stop signals. The handler of SIGINT and SIGTERM stores the signal's number, sets the
// stop request and writes the number to a pipe; a watcher thread wakes the event loop with the
// empty event, since posting is not safe inside a signal handler.
#pragma once

#include <thread>

class TBridgeStopSignals {
public:
  TBridgeStopSignals() = default;
  TBridgeStopSignals(const TBridgeStopSignals&) = delete;
  TBridgeStopSignals& operator=(const TBridgeStopSignals&) = delete;
  // Ignores the signals from now on and joins the watcher.
  ~TBridgeStopSignals();

  // Makes the pipe and installs the handler of SIGINT, then of SIGTERM; false (errno set) when
  // one of them fails.
  bool install();
  // Starts the watcher. Separate from install, since a thread does not survive detaching.
  void startWatcher();

private:
  static void handleControlC(int signal);
  void watch();

  std::thread m_watcher;
  bool m_installed = false;
};
