// The clock programs' thread: runs them through the command runner with a time limit, off the event thread.
#include "apps/corrimal/applscr/applscrClockWorker.h"

#include <chrono>
#include <cstdio>

#include "platform/linux/base/src/util/commandRunner.h"

TApplscrClockWorker::~TApplscrClockWorker() { stop(); }

void TApplscrClockWorker::stop() {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_stop = true;
    m_pending.clear();
    m_hasPending = false;
  }
  m_stopFlag = true;
  m_changed.notify_all();
  if (m_thread.joinable()) m_thread.join();
}

void TApplscrClockWorker::run(TCommands commands) {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_stop) return;
    m_pending = std::move(commands);
    m_hasPending = true;
    if (!m_thread.joinable()) m_thread = std::thread([this] { loop(); });
  }
  m_changed.notify_all();
}

bool TApplscrClockWorker::waitIdle(int timeoutMs) {
  std::unique_lock<std::mutex> guard(m_lock);
  return m_changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), [this] { return !m_hasPending && !m_busy; });
}

void TApplscrClockWorker::loop() {
  std::unique_lock<std::mutex> guard(m_lock);
  for (;;) {
    m_changed.wait(guard, [this] { return m_stop || m_hasPending; });
    if (m_stop) return;
    const TCommands commands = std::move(m_pending);
    m_hasPending = false;
    m_busy = true;
    guard.unlock();
    for (const std::vector<std::string>& command : commands) {
      if (m_stopFlag) break;  // the program stops: the rest of the set is not started
      const libbase::TCommandResult r = libbase::runCommand(command, false, m_timeLimitMs, &m_stopFlag);
      if (r.stopped)
        std::printf("applscrSetSystemDate: %s killed, the program stops\n", command.front().c_str());
      else if (!r.started)
        std::printf("applscrSetSystemDate: cannot start %s\n", command.front().c_str());
      else if (r.timedOut)
        std::printf("applscrSetSystemDate: %s stopped after %u ms\n", command.front().c_str(),
                    static_cast<unsigned>(m_timeLimitMs));
      else if (!r.succeeded())
        std::printf("applscrSetSystemDate: %s failed (exit status %d)\n", command.front().c_str(), r.exitStatus);
    }
    std::fflush(stdout);
    guard.lock();
    m_busy = false;
    m_changed.notify_all();
  }
}

TApplscrClockWorker& applscrClockWorker() {
  static TApplscrClockWorker worker(10000);
  return worker;
}
