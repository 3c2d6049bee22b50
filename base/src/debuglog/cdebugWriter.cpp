// The debug log's writer thread and its configuration re-reader.
#include <iostream>

#include "base/src/debuglog/cdebugThreads.h"
#include "platform/linux/base/src/files/filefunc.h"

namespace {

// Marks the one message that ends the writer: it carries no time, like the empty messages of a
// silenced log, but a level that no caller uses.
constexpr int32_t kStopLevel = INT32_MIN;
// Marks a flush request.
constexpr int32_t kFlushLevel = INT32_MIN + 1;

thread_local bool tOnWriterThread = false;

}  // namespace

TMsgQueueUpdateThread::TMsgQueueUpdateThread(Cdebug* owner)
    : threadfunc::Thread("cdebug_TMsgQueueUpdateThread", 12, 0), mOwner(owner) {
  const std::string folder = clStorageDebugDir();
  if (filefunc::directoryCreate(folder)) mDebugFolder = folder;
}

TMsgQueueUpdateThread::~TMsgQueueUpdateThread() {
  mRunning.store(false);
  CDebugMsg stop;
  stop.level = kStopLevel;
  push(stop);
  join();
}

void TMsgQueueUpdateThread::push(const CDebugMsg& msg) {
  if (mPosted.push(msg)) mWake.post();
}

size_t TMsgQueueUpdateThread::byteSize(const CDebugMsg& msg) {
  return sizeof msg + msg.time.size() + msg.category.size() + msg.file.size() + msg.function.size() +
         msg.message.size();
}

void TMsgQueueUpdateThread::post(const CDebugMsg& msg) {
  if (!msg.hasText()) return;  // writes nothing
  if (!mQueued.load()) {
    mOwner->writeMessage(msg);
    return;
  }
  const size_t bytes = byteSize(msg);
  // Every message counts against the limit; a fatal one is queued even beyond it.
  if (mQueuedBytes.fetch_add(bytes) + bytes > mByteLimit.load() && msg.level != LEV_FATAL) {
    mQueuedBytes.fetch_sub(bytes);
    mDropped.fetch_add(1);
    mDroppedTotal.fetch_add(1);
    return;
  }
  push(msg);
}

void TMsgQueueUpdateThread::reportDropped() {
  const uint64_t dropped = mDropped.exchange(0);
  if (dropped == 0) return;
  CDebugMsg report;
  report.time = Cdebug::formatTimestamp("%F %X");
  report.category = "cDebug";
  report.level = LEV_WARNING;
  report.line = __LINE__;
  report.file = __FILE__;
  report.function = __func__;
  report.message = std::to_string(dropped) + " messages dropped: the log output did not keep up";
  mOwner->writeMessage(report);
}

void TMsgQueueUpdateThread::run() {
  tOnWriterThread = true;
  bool running = true;
  while (running) {
    mWake.wait();
    // After the stop marker only the list's memory is left to free.
    mPosted.takeAll([&](const CDebugMsg& msg) {
      if (running) running = handleMessage(msg);
    });
  }
}

bool TMsgQueueUpdateThread::handleMessage(const CDebugMsg& msg) {
  reportDropped();
  if (msg.hasText()) {
    mOwner->writeMessage(msg);
    mQueuedBytes.fetch_sub(byteSize(msg));
    return true;
  }
  if (msg.level == kFlushLevel) {
    {
      std::lock_guard<std::mutex> output(mOwner->mOutputLock);
      std::cout.flush();
    }
    std::lock_guard<std::mutex> guard(mFlushLock);
    ++mFlushDone;
    mFlushed.notify_all();
    return true;
  }
  return mRunning.load() || msg.level != kStopLevel;
}

void TMsgQueueUpdateThread::flush() {
  if (mQueued.load() && !onWriterThread()) {
    uint64_t ticket = 0;
    {
      std::lock_guard<std::mutex> post(mFlushPostLock);
      ticket = ++mFlushRequested;
      CDebugMsg marker;
      marker.level = kFlushLevel;
      push(marker);
    }
    std::unique_lock<std::mutex> guard(mFlushLock);
    mFlushed.wait(guard, [&] { return mFlushDone >= ticket; });
    return;
  }
  std::lock_guard<std::mutex> output(mOwner->mOutputLock);
  std::cout.flush();
}

bool TMsgQueueUpdateThread::onWriterThread() { return tOnWriterThread; }

TIniFileUpdateThread::TIniFileUpdateThread(Cdebug* owner)
    : threadfunc::TimerThread("cdebug_TIniFileUpdateThread", 99, kIntervalMs, true, 0), mOwner(owner) {
  start();
}

void TIniFileUpdateThread::update() { mOwner->update(); }
