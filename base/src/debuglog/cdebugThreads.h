// The two threads of the debug log: the writer that turns queued messages into lines, and the
// re-reader that checks the configuration files every 5000 ms.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "base/src/debuglog/cdebug.h"
#include "sw_drv/RTkernel/linux/src/postList.h"
#include "sw_drv/RTkernel/linux/src/threadfunc.h"
#include "sw_drv/RTkernel/linux/src/threadTimer.h"

// Callers hand messages over through a lock-free list (one compare-and-swap per message), so a
// real-time thread that logs never waits for a lock another thread holds; the writer takes the
// whole list at once and writes it in the order it was posted.
class TMsgQueueUpdateThread : public threadfunc::Thread {
public:
  explicit TMsgQueueUpdateThread(Cdebug* owner);
  // Writes every message queued before it, then ends and joins the thread.
  ~TMsgQueueUpdateThread() override;

  // At most this many bytes of messages wait for the writer: a burst of 100 000 messages of the
  // usual size fits, as it did in the former bound by count.
  static constexpr size_t kDefaultByteLimit = 32u << 20;

  // Queued: into the command queue; otherwise written at once. Never waits for the writer: while
  // the queued messages hold the byte limit (standard output does not drain), a message is
  // dropped and counted, and the writer reports the count before its next line. Fatal messages
  // are never dropped (they may end the program).
  void post(const CDebugMsg& msg);
  void setByteLimit(size_t bytes) { mByteLimit.store(bytes); }
  // Messages dropped so far.
  uint64_t droppedCount() const { return mDroppedTotal.load(); }
  void run() override;
  void setQueued(bool queued) { mQueued.store(queued); }
  bool isQueued() const { return mQueued.load(); }
  // Returns when every message queued before the call has been written, and standard output
  // has been flushed.
  void flush();
  const std::string& debugFolder() const { return mDebugFolder; }

  // True on the writer thread itself.
  static bool onWriterThread();

private:
  // Appends to the list; wakes the writer when the list was empty.
  void push(const CDebugMsg& msg);
  // Handles one message on the writer thread; false once the stop marker came.
  bool handleMessage(const CDebugMsg& msg);
  static size_t byteSize(const CDebugMsg& msg);
  // Writes the line that tells how many messages were dropped since the last one (writer thread).
  void reportDropped();

  Cdebug* mOwner;
  std::atomic<bool> mQueued{true};
  std::atomic<size_t> mByteLimit{kDefaultByteLimit};
  std::atomic<size_t> mQueuedBytes{0};
  std::atomic<uint64_t> mDropped{0};       // since the last report
  std::atomic<uint64_t> mDroppedTotal{0};
  std::atomic<bool> mRunning{true};
  std::string mDebugFolder;
  threadfunc::PostList<CDebugMsg> mPosted;
  threadfunc::semaphore mWake{0};  // one per time the list stopped being empty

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
