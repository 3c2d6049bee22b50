// Tells a program when watched files and folders appear or disappear, by looking at them twice a second.
#pragma once

#include "sw_drv/RTkernel/linux/src/threadQueue.h"
#include "sw_drv/RTkernel/linux/src/threadTimer.h"
#include "sw_drv/RTkernel/linux/src/threadfunc.h"

#include <atomic>
#include <cstdint>
#include <list>
#include <string>

namespace filefunc {

struct TWatchedPath {
  std::string path;
  bool isFile = true;   // a regular file; false: a folder
  bool exists = false;  // as seen at the last look
};

// A thread of its own looks at every watched path every 500 ms and reports each change of
// existence through notify, on that thread and without the watcher's lock held. A path that
// exists when it is added is reported as appeared at the first look. The thread starts with the
// first watched path, so notify never runs before the subclass is complete.
//
// What a subclass must do: call stopWatching() first in its own destructor, so that notify never
// runs on a half-destroyed object. A watcher still looking when this base is destroyed is
// reported by threadfunc::reportLateStop (the test build aborts), then stopped.
class FileSystemWatcher {
public:
  explicit FileSystemWatcher(const std::string& name);
  FileSystemWatcher(const FileSystemWatcher&) = delete;
  FileSystemWatcher& operator=(const FileSystemWatcher&) = delete;
  virtual ~FileSystemWatcher();

  virtual void watchFile(const std::string& path);
  virtual void watchDirectory(const std::string& path);
  // entry.exists is the new state.
  virtual void notify(const TWatchedPath& entry) = 0;

  // Looks completed so far (each after its reports were made).
  uint64_t lookCount() const { return m_looks.load(); }

  static constexpr int32_t kIntervalMs = 500;

protected:
  // Ends the looks and joins the thread; calling it again does nothing.
  void stopWatching();
  threadfunc::mutex& watchLock() { return m_mutex; }

private:
  static void* updateThread(void* object);
  void look();
  // Under m_mutex.
  void startLocked();

  std::atomic<bool> m_stopping{false};
  std::atomic<uint64_t> m_looks{0};
  threadfunc::mutex m_mutex;
  threadfunc::queue_template<int> m_trigger;
  std::string m_name;
  threadfunc::TThreadHandle m_thread = 0;  // guarded by m_mutex until stopWatching
  threadfunc::timer_template<int> m_tick;
  std::list<TWatchedPath> m_watched;
};

}  // namespace filefunc
