// The debug-log object: creation, the enable test, composing messages and handing them over.
#include "base/src/debuglog/cdebug.h"

#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <new>
#include <signal.h>
#include <unistd.h>
#include <thread>

#include "base/src/debuglog/cdebugThreads.h"
#include "platform/linux/base/src/files/filefunc.h"

namespace {

// The log is built into static storage and never destroyed: code that logs from other threads
// or from static destructors while the process ends still finds a valid object. At exit only
// its threads are stopped (shutdownAtExit), after which messages are written directly.
alignas(Cdebug) unsigned char gStorage[sizeof(Cdebug)];
std::atomic<Cdebug*> gReady{nullptr};
Cdebug* gBuilt = nullptr;  // guarded by initLock()

std::recursive_mutex& initLock() {
  static std::recursive_mutex* lock = new std::recursive_mutex;
  return *lock;
}

// The layers below the log (file helpers, persistent objects) log through the seam; with the log
// linked in, their messages take the same rules and output as every other message. The log itself
// is still created on first use.
bool seamEnabled(const char* category, int32_t level) { return Cdebug::getInstance().isEnabled(category, level); }
void seamWrite(int32_t level, const char* category, int32_t line, const char* file, const char* function,
               const std::string& message) {
  Cdebug::getInstance().log(level, category != nullptr ? category : "", line, file != nullptr ? file : "",
                            function != nullptr ? function : "", message);
}
[[maybe_unused]] const bool gSeamInstalled = (libbase::setLogSink(&seamEnabled, &seamWrite), true);

}  // namespace

Cdebug& Cdebug::getInstance() {
  Cdebug* instance = gReady.load(std::memory_order_acquire);
  if (instance != nullptr) return *instance;
  std::lock_guard<std::recursive_mutex> guard(initLock());
  // A file or thread function that logs while the log starts up comes back here on the same
  // thread and gets the object that is being started (it writes directly until the writer runs).
  if (gBuilt != nullptr) return *gBuilt;
  gBuilt = new (gStorage) Cdebug();
  gBuilt->start();
  std::atexit(&Cdebug::shutdownAtExit);
  gReady.store(gBuilt, std::memory_order_release);
  return *gBuilt;
}

Cdebug::Cdebug() {
  for (auto& option : mOutputOptions) option.store(0);
  for (auto& levelSwitch : mLevelSwitch) levelSwitch.store(false);
  initConfigDefaults();
}

void Cdebug::start() {
  mConfigDir = clStorageCfgDir();
  mIniPath = mConfigDir + "/cdebug.ini";
  mCnfPath = mConfigDir + "/cdebug.cnf";
  mIniThread.reset(new TIniFileUpdateThread(this));
  {
    std::unique_ptr<TMsgQueueUpdateThread> writer(new TMsgQueueUpdateThread(this));
    writer->start();
    std::unique_lock<std::shared_mutex> guard(mPostLock);
    mWriter = std::move(writer);
  }
  filefunc::directoryCreate(mConfigDir);
  initConfigDefaults();
  update();
}

void Cdebug::shutdownAtExit() {
  Cdebug* instance = gReady.load(std::memory_order_acquire);
  if (instance != nullptr) instance->shutdown();
}

void Cdebug::shutdown() {
  std::unique_ptr<TIniFileUpdateThread> iniThread;
  std::unique_ptr<TMsgQueueUpdateThread> writer;
  {
    std::lock_guard<std::recursive_mutex> files(mFileLock);
    iniThread = std::move(mIniThread);
  }
  if (iniThread) iniThread->stop();
  {
    // From here on every message is written on its caller's thread.
    std::unique_lock<std::shared_mutex> guard(mPostLock);
    writer = std::move(mWriter);
  }
  if (TMsgQueueUpdateThread::onWriterThread()) {
    // exit() called from a message the writer is writing: it cannot join itself.
    writer.release();
  } else {
    writer.reset();  // writes what is still queued, then joins
  }
  iniThread.reset();
  std::lock_guard<std::mutex> output(mOutputLock);
  std::cout.flush();
}

bool Cdebug::isEnabled(const char* category, int32_t level) {
  if (category == nullptr) return false;
  if (level >= 0 && level <= 5 && mLevelSwitch[level].load(std::memory_order_relaxed)) return true;
  {
    std::shared_lock<std::shared_mutex> guard(mLock);
    const auto rule = mRules.find(category);
    if (rule != mRules.end()) return rule->second.isLevelEnabled(level);
  }
  // First use of the category: it gets the default rule and is written to "cdebug.ini" next time.
  std::unique_lock<std::shared_mutex> guard(mLock);
  auto rule = mRules.find(category);
  if (rule == mRules.end()) rule = mRules.emplace(std::string(category), CDebugRule()).first;
  return rule->second.check(rule->first, level);
}

bool Cdebug::isEnabled(const std::string& category, int32_t level) { return isEnabled(category.c_str(), level); }

void Cdebug::log(int32_t level, const std::string& category, int32_t line, const std::string& file,
                 const std::string& function, const std::string& message) {
  std::string format;
  {
    std::shared_lock<std::shared_mutex> guard(mLock);
    format = mConfigTimeFormat;
  }
  CDebugMsg msg;
  msg.time = formatTimestamp(format);
  msg.category = category;
  msg.level = level;
  msg.line = line;
  msg.file = file;
  msg.function = function;
  msg.message = message;
  post(msg);
}

void Cdebug::logf(int32_t level, const std::string& category, int32_t line, const std::string& file,
                  const std::string& function, const char* format, ...) {
  char buffer[1024];
  buffer[0] = '\0';
  if (format != nullptr) {
    va_list args;
    va_start(args, format);
    // Longer texts are cut at 1023 characters; a format error leaves the text empty.
    if (std::vsnprintf(buffer, sizeof buffer, format, args) < 0) buffer[0] = '\0';
    va_end(args);
  }
  log(level, category, line, file, function, buffer);
}

void Cdebug::logStream(int32_t level, const std::string& category, int32_t line, const std::string& file,
                       const std::string& function, const std::ostringstream& stream) {
  log(level, category, line, file, function, stream.str());
}

void Cdebug::post(const CDebugMsg& msg) {
  {
    std::shared_lock<std::shared_mutex> guard(mPostLock);
    // The writer writes its own messages at once: queueing them could wait on itself.
    if (mWriter && mWriter->isQueued() && !TMsgQueueUpdateThread::onWriterThread()) {
      mWriter->post(msg);
      return;
    }
  }
  writeMessage(msg);
}

void Cdebug::writeMessage(const CDebugMsg& msg) {
  if (!msg.hasText()) return;
  std::shared_ptr<CDebugOutput> hook;
  {
    std::lock_guard<std::mutex> guard(mOutputHookLock);
    hook = mOutputHook;
  }
  if (hook) {
    hook->write(msg);
    if (msg.level == LEV_FATAL && getOutputOption(OPT_EXIT_ON_ASSERT) != 0) fatalExit();
    return;
  }
  std::string text;
  if (msg.category == "cProdCmd") {
    text = msg.message;
  } else if (msg.category == "cProdRes") {
    text = msg.message;
    if (msg.level == LEV_LOGGING) text += '\n';
  } else {
    text = formatLine(msg);
    text += '\n';
  }
  if (getOutputOption(OPT_CONSOLE) != 0 || msg.level == LEV_FATAL) {
    std::lock_guard<std::mutex> output(mOutputLock);
    std::cout << text;
  }
  if (msg.level == LEV_FATAL && getOutputOption(OPT_EXIT_ON_ASSERT) != 0) fatalExit();
}

void Cdebug::fatalExit() {
  updateFiles(false);
  {
    std::lock_guard<std::mutex> output(mOutputLock);
    std::cout.flush();
    std::cout << ">>> gracefully shutting down!!! <<<\n";
    std::cout.flush();
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  // To the process, not to this thread: the threads of the runtime block every signal but the
  // segmentation fault, so a signal raised here would never reach the program's own handler.
  kill(getpid(), SIGINT);
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  std::abort();
}

void Cdebug::setEnabled(bool enabled) { mEnabled.store(enabled); }

void Cdebug::resetForTest() {
  flush();  // what was logged so far goes out under the options it was logged with
  setOutput(nullptr);
  setQueueByteLimit(TMsgQueueUpdateThread::kDefaultByteLimit);
  setEnabled(true);
  std::lock_guard<std::recursive_mutex> files(mFileLock);
  {
    std::unique_lock<std::shared_mutex> guard(mLock);
    mRules.clear();
    mConfigMap.clear();
  }
  initConfigDefaults();
  std::remove(mIniPath.c_str());
  std::remove(mCnfPath.c_str());
  mIniState.clear();
  mCnfState.clear();
  mRuleCount = 0;
  updateFiles(true);
}

void Cdebug::flush() {
  std::shared_ptr<CDebugOutput> hook;
  {
    std::lock_guard<std::mutex> guard(mOutputHookLock);
    hook = mOutputHook;
  }
  bool flushed = false;
  {
    std::shared_lock<std::shared_mutex> guard(mPostLock);
    if (mWriter) {
      mWriter->flush();
      flushed = true;
    }
  }
  if (!flushed) {
    std::lock_guard<std::mutex> output(mOutputLock);
    std::cout.flush();
  }
  if (hook) hook->flush();
}

void Cdebug::setOutput(std::shared_ptr<CDebugOutput> output) {
  std::lock_guard<std::mutex> guard(mOutputHookLock);
  mOutputHook = std::move(output);
}

void Cdebug::setQueueByteLimit(size_t bytes) {
  std::shared_lock<std::shared_mutex> guard(mPostLock);
  if (mWriter) mWriter->setByteLimit(bytes);
}

uint64_t Cdebug::droppedCount() {
  std::shared_lock<std::shared_mutex> guard(mPostLock);
  return mWriter ? mWriter->droppedCount() : 0;
}

int32_t Cdebug::getOutputOption(uint32_t index) const {
  return index < 8 ? mOutputOptions[index].load(std::memory_order_relaxed) : 0;
}

void Cdebug::setQueuedFromOptions() {
  std::shared_lock<std::shared_mutex> guard(mPostLock);
  if (mWriter) mWriter->setQueued(getOutputOption(OPT_QUEUE_SIZE) > 0);
}
