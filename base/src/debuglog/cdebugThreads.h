// The two threads of the debug log: the writer that turns queued messages into lines, and the
// re-reader that checks the configuration files every 5000 ms.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "base/src/debuglog/cdebug.h"
#include "sw_drv/RTkernel/linux/src/threadQueue.h"
#include "sw_drv/RTkernel/linux/src/threadTimer.h"

class TMsgQueueUpdateThread : public threadfunc::CmdThread<CDebugMsg> {
public:
  explicit TMsgQueueUpdateThread(Cdebug* owner);
  // Writes every message queued before it, then ends and joins the thread.
  ~TMsgQueueUpdateThread() override;

  // Queued: into the command queue (waiting while it is full); otherwise written at once.
  void post(const CDebugMsg& msg);
  void run() override;
  bool handleCommand(CDebugMsg msg) override;
  void setQueued(bool queued) { mQueued.store(queued); }
  bool isQueued() const { return mQueued.load(); }
  // Returns when every message queued before the call has been written, and standard output
  // has been flushed.
  void flush();
  const std::string& debugFolder() const { return mDebugFolder; }

  // True on the writer thread itself.
  static bool onWriterThread();

private:
  Cdebug* mOwner;
  std::atomic<bool> mQueued{true};
  std::atomic<bool> mRunning{true};
  std::string mDebugFolder;

  // Flush requests travel through the queue as markers, so they come after what was queued.
  std::mutex mFlushPostLock;  // numbers and queues the markers in the same order
  std::mutex mFlushLock;
  std::condition_variable mFlushed;
  uint64_t mFlushRequested = 0;  // guarded by mFlushPostLock
  uint64_t mFlushDone = 0;       // guarded by mFlushLock
};

class TIniFileUpdateThread : public threadfunc::TimerThread {
public:
  static constexpr int32_t kIntervalMs = 5000;

  explicit TIniFileUpdateThread(Cdebug* owner);
  ~TIniFileUpdateThread() override { stopThread(); }

  void update() override;

private:
  Cdebug* mOwner;
};
