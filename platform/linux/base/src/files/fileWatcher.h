// Tells a program when watched files and folders appear or disappear, by looking at them twice a second.
#pragma once

#include "sw_drv/RTkernel/linux/src/threadQueue.h"
#include "sw_drv/RTkernel/linux/src/threadTimer.h"
#include "sw_drv/RTkernel/linux/src/threadfunc.h"

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <string>

namespace filefunc {

struct TWatchedPath {
  std::string path;
  bool isFile = true;   // a regular file; false: a folder
  bool exists = false;  // as seen at the last look
};

// A thread of its own looks at every watched path every 500 ms and reports each change of
// existence through notify, on that thread and without the watcher's lock held. A path that
// exists when it is added is reported as appeared at the first look.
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

  static constexpr int32_t kIntervalMs = 500;

protected:
  // Ends the looks and joins the thread. A subclass calls it first in its destructor, so that
  // notify never runs on a half-destroyed object; calling it again does nothing.
  void stopWatching();
  threadfunc::mutex& watchLock() { return m_mutex; }

private:
  static void* updateThread(void* object);
  void look();

  std::atomic<bool> m_stopping{false};
  threadfunc::mutex m_mutex;
  threadfunc::queue_template<int> m_trigger;
  threadfunc::TThreadHandle m_thread = 0;
  threadfunc::timer_template<int> m_tick;
  std::list<TWatchedPath> m_watched;
};

// Posts each change as an event of the process-wide queue: the path's event number at priority 2,
// with the parameter 1 when the path appeared and 0 when it went.
class FileSystemWatcher_VLevents : private FileSystemWatcher {
public:
  explicit FileSystemWatcher_VLevents(const std::string& name);
  ~FileSystemWatcher_VLevents() override;

  // The process-wide watcher "GlobalWatcher_ev", created on first use.
  static FileSystemWatcher_VLevents& instance();

  void watchFile(const std::string& path, uint32_t event);
  void watchDirectory(const std::string& path, uint32_t event);

private:
  // The one-argument forms stay private: every path watched here needs its event number.
  using FileSystemWatcher::watchDirectory;
  using FileSystemWatcher::watchFile;
  void notify(const TWatchedPath& entry) override;

  std::map<std::string, uint32_t> m_events;
};

}  // namespace filefunc
