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
    : threadfunc::CmdThread<CDebugMsg>("cdebug_TMsgQueueUpdateThread", 12, 0), mOwner(owner) {
  const std::string folder = clStorageDebugDir();
  if (filefunc::directoryCreate(folder)) mDebugFolder = folder;
}

TMsgQueueUpdateThread::~TMsgQueueUpdateThread() {
  mRunning.store(false);
  CDebugMsg stop;
  stop.level = kStopLevel;
  postCmd(stop);
  join();
}

void TMsgQueueUpdateThread::post(const CDebugMsg& msg) {
  if (mQueued.load())
    postCmd(msg);
  else
    mOwner->writeMessage(msg);
}

void TMsgQueueUpdateThread::run() {
  tOnWriterThread = true;
  threadfunc::CmdThread<CDebugMsg>::run();
}

bool TMsgQueueUpdateThread::handleCommand(CDebugMsg msg) {
  if (msg.hasText()) {
    mOwner->writeMessage(msg);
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
      postCmd(marker);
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
