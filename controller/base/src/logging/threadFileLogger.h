// Typed, time-stamped text records written into rotating numbered log files by a writer thread of
// the logger's own, switched on and off through a small control file and remote requests.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_set>

#include "base/src/logfiles/fileLogger.h"
#include "base/src/settings/iniFile.h"
#include "base/src/sigslot/libbaseSignal.h"
#include "base/src/text/stringHelpers.h"
#include "controller/base/src/threads/cmdThreadHandler.h"
#include "sw_drv/RTkernel/linux/src/postList.h"
#include "sw_drv/RTkernel/linux/src/threadQueue.h"

namespace threadfunc {

// Producers format a record on their own thread and queue it; only the writer thread touches the
// open file. Which record types are written and whether logging runs is kept in the control file
// ("[record types]" name=enabled|disabled, "[control]" log active=yes|no), so logging resumes by
// itself after a restart. The whole state is published through the signals; the slots take the
// requests. Signals are emitted on the thread that caused them; a consumer must not call back
// into the request slots from inside a delivery.
class ThreadFileLogger {
public:
  enum LogCommands : int { CmdStop = 0, CmdWrite = 1 };

  libbase::Signal<stdlibHelpers::TStringList> recordTypesChanged;
  libbase::Signal<bool> logActiveChanged;
  libbase::Signal<bool> exportDone;
  libbase::Signal<std::string, bool> recordTypeChanged;
  // file count, maximum file count, last file number, export possible
  libbase::Signal<unsigned int, unsigned int, unsigned int, bool> fileStateChanged;

  ThreadFileLogger(const std::string& controlFile, const std::string& logFile, const std::string& exportFolder,
                   const stdlibHelpers::TStringList& recordTypes, uint32_t maxFileSize, uint32_t maxFiles,
                   bool createFolder);
  ThreadFileLogger(const ThreadFileLogger&) = delete;
  ThreadFileLogger& operator=(const ThreadFileLogger&) = delete;
  // Stops logging without changing "log active", so that logging resumes at the next start.
  virtual ~ThreadFileLogger();

  // Queues the record when logging is active and the type is enabled.
  bool log(const std::string& type, const std::string& text);
  bool isActive() const { return m_active.load(); }
  bool isRecordTypeEnabled(const std::string& type) const;
  void flush();
  void publishState();

  unsigned int fileCount();
  unsigned int maxFiles();
  unsigned int lastIndex();
  bool folderExists();

  const std::string& exportFolder() const { return m_exportFolder; }

  // What a control file asks for: the enabled record types (only those of the logger, only with
  // the exact value "enabled") and whether logging is to start ("log active" exactly "yes" and a
  // type enabled).
  struct TControlState {
    std::unordered_set<std::string> enabled;
    bool start = false;
  };
  static TControlState evaluateControl(const TIniFile& settings, const std::unordered_set<std::string>& allowed);

private:
  void readControlFile();
  // Both run with m_controlLock held.
  void startLoggingLocked();
  void stopLoggingLocked(bool clearSetting);
  void setRecordTypeEnabled(const std::string& name, bool enabled);
  void requestLogActive(bool on);
  void requestExport();
  void filesChanged(unsigned int count, unsigned int maximum, unsigned int last);
  void mediumChanged(bool present);
  void controlFileChanged(bool exists);
  void emitFileState();
  void emitActive();
  void writeRecord(const std::string& type, const std::string& text);
  void writeStamp(const char* kind);
  bool handleCommand(LogCommands command);

  TIniFile m_settings;
  const std::string m_exportFolder;
  libbase::FileLoggerString m_fileLogger;
  std::recursive_mutex m_fileLock;  // the file logger: the writer's writes against everybody else
  // Lines wait here without a lock (a real-time caller never waits for a preempted one); the
  // writer is woken once per time the list stops being empty.
  threadfunc::PostList<std::string> m_lines;
  std::atomic<uint32_t> m_queuedLines{0};
  CmdThreadHandler<LogCommands> m_writerThread;
  const stdlibHelpers::TStringList m_recordTypes;
  const std::unordered_set<std::string> m_allowedTypes;

  // Start, stop, export, type switches and the control file, one at a time.
  std::mutex m_controlLock;
  bool m_closing = false;  // guarded by m_controlLock
  // Producers hold it shared while they queue, the start and the stop exclusively.
  std::shared_mutex m_logLock;
  std::atomic<bool> m_active{false};
  mutable std::shared_mutex m_typesLock;
  std::unordered_set<std::string> m_enabledTypes;

  std::mutex m_stateLock;  // the file state below
  uint32_t m_knownFileCount = 0;
  uint32_t m_knownMaxFiles = 0;
  uint32_t m_knownLastIndex = 0;
  bool m_exportPossible = false;
  bool m_mediumPresent = false;

public:
  // The slots come last, so they are destroyed first: a delivery still running into one of them
  // is waited for while every member it uses is whole.
  libbase::Slot<bool> logActiveRequest;
  libbase::Slot<> exportRequest;
  libbase::Slot<std::string, bool> recordTypeRequest;
  libbase::Slot<unsigned int, unsigned int, unsigned int> onFilesChanged;
  libbase::Slot<bool> onMediumChanged;
  libbase::Slot<bool> onControlFileChanged;
};

}  // namespace threadfunc
