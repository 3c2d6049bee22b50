// The thread that runs the clock programs: a slow "date" or "hwclock" never holds the event thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Runs each queued set of commands in order, each within its time limit, and logs every one that
// failed. A set queued while another waits replaces it (the newer time is the one to set). The
// thread starts with the first set and is joined by stop() or when the worker goes.
class TApplscrClockWorker {
public:
  using TCommands = std::vector<std::vector<std::string>>;

  explicit TApplscrClockWorker(uint32_t timeLimitMs) : m_timeLimitMs(timeLimitMs) {}
  ~TApplscrClockWorker();
  TApplscrClockWorker(const TApplscrClockWorker&) = delete;
  TApplscrClockWorker& operator=(const TApplscrClockWorker&) = delete;

  // Returns at once; does nothing once stopped.
  void run(TCommands commands);
  // Drops what waits, kills a program still running (a hanging clock must not hold the program's
  // exit) and joins the thread. The worker runs nothing after it.
  void stop();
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
  std::atomic<bool> m_stopFlag{false};  // m_stop for the program that runs, read without the lock
  std::thread m_thread;
};

// The process's worker (its programs get 10 s each).
TApplscrClockWorker& applscrClockWorker();
