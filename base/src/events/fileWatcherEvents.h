// File-system watcher that turns each change into an event of the process-wide event queue.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>

#include "platform/linux/base/src/files/fileWatcher.h"

namespace filefunc {

// Posts each change as an event of the process-wide queue: the path's event number at the
// watcher's priority (2 unless the program sets another), with the parameter 1 when the path
// appeared and 0 when it went.
class FileSystemWatcher_VLevents : private FileSystemWatcher {
public:
  explicit FileSystemWatcher_VLevents(const std::string& name);
  ~FileSystemWatcher_VLevents() override;

  // The process-wide watcher "GlobalWatcher_ev", created on first use.
  static FileSystemWatcher_VLevents& instance();

  void watchFile(const std::string& path, uint32_t event);
  void watchDirectory(const std::string& path, uint32_t event);
  // The priority of the events posted from now on, 0..2; another value changes nothing.
  void setEventPriority(int32_t priority);
  using FileSystemWatcher::lookCount;

private:
  // The one-argument forms stay private: every path watched here needs its event number.
  using FileSystemWatcher::watchDirectory;
  using FileSystemWatcher::watchFile;
  void notify(const TWatchedPath& entry) override;

  std::map<std::string, uint32_t> m_events;
  std::atomic<int32_t> m_priority{2};
};

}  // namespace filefunc
