// File-system watcher that turns each change into an event of the process-wide event queue.
#include "base/src/events/fileWatcherEvents.h"

#include "base/src/events/eventQueue.h"

namespace filefunc {

FileSystemWatcher_VLevents::FileSystemWatcher_VLevents(const std::string& name) : FileSystemWatcher(name) {}

FileSystemWatcher_VLevents::~FileSystemWatcher_VLevents() { stopWatching(); }

FileSystemWatcher_VLevents& FileSystemWatcher_VLevents::instance() {
  static FileSystemWatcher_VLevents watcher("GlobalWatcher_ev");
  return watcher;
}

void FileSystemWatcher_VLevents::watchFile(const std::string& path, uint32_t event) {
  watchLock().lock();
  m_events[path] = event;
  watchLock().unlock();
  FileSystemWatcher::watchFile(path);
}

void FileSystemWatcher_VLevents::watchDirectory(const std::string& path, uint32_t event) {
  watchLock().lock();
  m_events[path] = event;
  watchLock().unlock();
  FileSystemWatcher::watchDirectory(path);
}

void FileSystemWatcher_VLevents::setEventPriority(int32_t priority) {
  if (priority >= 0 && priority < kEventPriorityLevels) m_priority.store(priority);
}

void FileSystemWatcher_VLevents::notify(const TWatchedPath& entry) {
  uint32_t event = 0;  // a path added without a number posts 0, which the queue ignores
  watchLock().lock();
  const auto found = m_events.find(entry.path);
  if (found != m_events.end()) event = found->second;
  watchLock().unlock();
  eventPost(m_priority.load(), event, entry.exists ? 1u : 0u);
}

}  // namespace filefunc
