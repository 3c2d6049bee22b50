// Tells a program when watched files and folders appear or disappear, by looking at them twice a second.
#include "platform/linux/base/src/files/fileWatcher.h"

#include "base/src/events/eventQueue.h"
#include "platform/linux/base/src/files/filefunc.h"

#include <vector>

namespace filefunc {

namespace {
constexpr uint32_t kWatcherPriority = 90;
constexpr int32_t kEventPriority = 2;
}  // namespace

FileSystemWatcher::FileSystemWatcher(const std::string& name)
    : m_trigger(100), m_tick(&m_trigger, 0, static_cast<uint32_t>(kIntervalMs)) {
  m_thread = threadfunc::ThreadCreate(kWatcherPriority, &FileSystemWatcher::updateThread, this, 0, __FILE__, __LINE__,
                                      name + "_updateThread");
  m_tick.startPeriodic();
}

FileSystemWatcher::~FileSystemWatcher() { stopWatching(); }

void FileSystemWatcher::stopWatching() {
  m_tick.stop();
  if (m_stopping.exchange(true)) return;
  if (m_thread != 0) {
    m_trigger.push(0);
    threadfunc::threadJoin(m_thread);
    m_thread = 0;
  }
}

void FileSystemWatcher::watchFile(const std::string& path) {
  m_mutex.lock();
  m_watched.push_back(TWatchedPath{path, true, false});
  m_mutex.unlock();
}

void FileSystemWatcher::watchDirectory(const std::string& path) {
  m_mutex.lock();
  m_watched.push_back(TWatchedPath{path, false, false});
  m_mutex.unlock();
}

void* FileSystemWatcher::updateThread(void* object) {
  FileSystemWatcher* watcher = static_cast<FileSystemWatcher*>(object);
  for (;;) {
    watcher->m_trigger.pop();
    if (watcher->m_stopping) return nullptr;
    watcher->look();
  }
}

void FileSystemWatcher::look() {
  std::vector<TWatchedPath> changed;
  m_mutex.lock();
  for (TWatchedPath& entry : m_watched) {
    const bool exists = entry.isFile ? fileExists(entry.path) : directoryExists(entry.path);
    if (exists != entry.exists) {
      entry.exists = exists;
      changed.push_back(entry);
    }
  }
  m_mutex.unlock();
  // Without the lock: notify may add further paths.
  for (const TWatchedPath& entry : changed) {
    if (m_stopping) return;
    notify(entry);
  }
}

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

void FileSystemWatcher_VLevents::notify(const TWatchedPath& entry) {
  uint32_t event = 0;  // a path added without a number posts 0, which the queue ignores
  watchLock().lock();
  const auto found = m_events.find(entry.path);
  if (found != m_events.end()) event = found->second;
  watchLock().unlock();
  eventPost(kEventPriority, event, entry.exists ? 1u : 0u);
}

}  // namespace filefunc
