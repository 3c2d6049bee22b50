// The thread that runs the clock programs: a slow "date" or "hwclock" never holds the event thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Runs each queued set of commands in order, each within its time limit, and logs every one that
// failed. A set queued while another waits replaces it (the newer time is the one to set). The
// thread starts with the first set and is joined when the worker goes.
class TApplscrClockWorker {
public:
  using TCommands = std::vector<std::vector<std::string>>;

  explicit TApplscrClockWorker(uint32_t timeLimitMs) : m_timeLimitMs(timeLimitMs) {}
  ~TApplscrClockWorker();
  TApplscrClockWorker(const TApplscrClockWorker&) = delete;
  TApplscrClockWorker& operator=(const TApplscrClockWorker&) = delete;

  // Returns at once.
  void run(TCommands commands);
  // True once nothing waits or runs, false when that took longer than the time (tests).
  bool waitIdle(int timeoutMs);

private:
  void loop();

  const uint32_t m_timeLimitMs;
  std::mutex m_lock;
  std::condition_variable m_changed;
  TCommands m_pending;
  bool m_hasPending = false;
  bool m_busy = false;
  bool m_stop = false;
  std::thread m_thread;
};

// The process's worker (its programs get 10 s each).
TApplscrClockWorker& applscrClockWorker();
