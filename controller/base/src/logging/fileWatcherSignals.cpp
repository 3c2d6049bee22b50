// The file-system watcher that reports through slots.
#include "controller/base/src/logging/fileWatcherSignals.h"

#include <mutex>

namespace filefunc {

FileSystemWatcher_Signals::FileSystemWatcher_Signals(const std::string& name) : FileSystemWatcher(name) {}

FileSystemWatcher_Signals::~FileSystemWatcher_Signals() { stopWatching(); }

FileSystemWatcher_Signals& FileSystemWatcher_Signals::instance() {
  static FileSystemWatcher_Signals watcher("GlobalWatcher_sig");
  return watcher;
}

void FileSystemWatcher_Signals::watchFile(const std::string& path, libbase::Slot<bool>* slot) { add(path, slot, true); }

void FileSystemWatcher_Signals::watchDirectory(const std::string& path, libbase::Slot<bool>* slot) {
  add(path, slot, false);
}

void FileSystemWatcher_Signals::add(const std::string& path, libbase::Slot<bool>* slot, bool isFile) {
  bool known = true;
  {
    std::lock_guard<threadfunc::mutex> guard(m_lock);
    auto& signal = m_signals[path];
    if (!signal) {
      signal.reset(new libbase::Signal<bool>());
      known = false;
    }
    if (slot != nullptr) signal->connect(slot);
  }
  if (known) return;
  if (isFile)
    FileSystemWatcher::watchFile(path);
  else
    FileSystemWatcher::watchDirectory(path);
}

void FileSystemWatcher_Signals::notify(const TWatchedPath& entry) {
  libbase::Signal<bool>* signal = nullptr;
  {
    std::lock_guard<threadfunc::mutex> guard(m_lock);
    const auto found = m_signals.find(entry.path);
    if (found != m_signals.end()) signal = found->second.get();
  }
  // Signals are never removed while the watcher lives, so the pointer stays valid here.
  if (signal != nullptr) signal->emit(entry.exists);
}

}  // namespace filefunc
