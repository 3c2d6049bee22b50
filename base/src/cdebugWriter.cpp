// The debug log's writer thread and its configuration re-reader.
#include <cstdio>

#include "base/src/cdebugThreads.h"
#include "platform/linux/base/src/filefunc.h"

namespace {

// Marks the one message that ends the writer: it carries no time, like the empty messages of a
// silenced log, but a level that no caller uses.
constexpr int32_t kStopLevel = INT32_MIN;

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
  if (!msg.hasText()) return mRunning.load() || msg.level != kStopLevel;
  mOwner->writeMessage(msg);
  return true;
}

void TMsgQueueUpdateThread::flush() {
  std::lock_guard<std::mutex> output(mOwner->mOutputLock);
  std::fflush(stdout);
}

bool TMsgQueueUpdateThread::onWriterThread() { return tOnWriterThread; }

TIniFileUpdateThread::TIniFileUpdateThread(Cdebug* owner)
    : threadfunc::TimerThread("cdebug_TIniFileUpdateThread", 99, kIntervalMs, true, 0), mOwner(owner) {
  start();
}

void TIniFileUpdateThread::update() { mOwner->update(); }
