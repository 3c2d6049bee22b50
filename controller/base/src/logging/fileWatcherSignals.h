// The process-wide file-system watcher that reports a watched path's appearance and disappearance
// to a slot of the interested object.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "base/src/sigslot/libbaseSignal.h"
#include "platform/linux/base/src/files/fileWatcher.h"
#include "sw_drv/RTkernel/linux/src/threadfunc.h"

namespace filefunc {

// Each watched path has one signal; every slot handed in for that path is connected to it and
// gets the new existence flag on the watcher's thread, about twice a second. A slot that is
// destroyed leaves by itself (the connection ends with it). A path that exists when it is added
// is reported once at the next look.
class FileSystemWatcher_Signals : private FileSystemWatcher {
public:
  explicit FileSystemWatcher_Signals(const std::string& name);
  ~FileSystemWatcher_Signals() override;

  // The process-wide watcher "GlobalWatcher_sig", created on first use.
  static FileSystemWatcher_Signals& instance();

  void watchFile(const std::string& path, libbase::Slot<bool>* slot);
  void watchDirectory(const std::string& path, libbase::Slot<bool>* slot);

private:
  using FileSystemWatcher::watchDirectory;
  using FileSystemWatcher::watchFile;
  void notify(const TWatchedPath& entry) override;
  void add(const std::string& path, libbase::Slot<bool>* slot, bool isFile);

  threadfunc::mutex m_lock;  // guards m_signals
  std::map<std::string, std::unique_ptr<libbase::Signal<bool>>> m_signals;
};

}  // namespace filefunc
