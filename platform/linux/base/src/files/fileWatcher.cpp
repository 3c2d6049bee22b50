// Tells a program when watched files and folders appear or disappear, by looking at them twice a second.
#include "platform/linux/base/src/files/fileWatcher.h"

#include "platform/linux/base/src/files/filefunc.h"

#include <vector>

namespace filefunc {

namespace {
constexpr uint32_t kWatcherPriority = 90;
}  // namespace

FileSystemWatcher::FileSystemWatcher(const std::string& name)
    : m_trigger(100), m_name(name), m_tick(&m_trigger, 0, static_cast<uint32_t>(kIntervalMs)) {}

FileSystemWatcher::~FileSystemWatcher() {
  bool looking;
  m_mutex.lock();
  looking = m_thread != 0 && !m_stopping;
  m_mutex.unlock();
  if (looking) threadfunc::reportLateStop("filefunc::FileSystemWatcher", m_name);
  stopWatching();
}

void FileSystemWatcher::startLocked() {
  if (m_thread != 0 || m_stopping) return;
  m_thread = threadfunc::ThreadCreate(kWatcherPriority, &FileSystemWatcher::updateThread, this, 0, __FILE__, __LINE__,
                                      m_name + "_updateThread");
  if (m_thread != 0) m_tick.startPeriodic();
}

void FileSystemWatcher::stopWatching() {
  m_tick.stop();
  if (m_stopping.exchange(true)) return;
  m_mutex.lock();
  const threadfunc::TThreadHandle thread = m_thread;
  m_mutex.unlock();
  if (thread != 0) {
    m_trigger.push(0);
    threadfunc::threadJoin(thread);
    m_mutex.lock();
    m_thread = 0;
    m_mutex.unlock();
  }
}

void FileSystemWatcher::watchFile(const std::string& path) {
  m_mutex.lock();
  m_watched.push_back(TWatchedPath{path, true, false});
  startLocked();
  m_mutex.unlock();
}

void FileSystemWatcher::watchDirectory(const std::string& path) {
  m_mutex.lock();
  m_watched.push_back(TWatchedPath{path, false, false});
  startLocked();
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
  m_looks.fetch_add(1);
}

}  // namespace filefunc
