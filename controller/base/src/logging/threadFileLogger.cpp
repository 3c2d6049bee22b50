// The thread file logger: control file, start and stop, records, export and state publication.
#include "controller/base/src/logging/threadFileLogger.h"

#include <vector>

#include "base/src/text/stringHelpers.h"
#include "controller/base/src/logging/fileWatcherSignals.h"
#include "platform/linux/base/src/files/filefunc.h"
#include "sw_drv/RTkernel/linux/src/rtkernel.h"

namespace threadfunc {

namespace {

constexpr uint32_t kQueueCapacity = 100000;
// The writer rotates files and hands the new file state to its listeners (the IPC clients) on its
// own stack.
constexpr int kWriterStackSize = 64 * 1024;
constexpr size_t kWriteBatch = 256;
const char* const kTypes = "record types";
const char* const kControl = "control";
const char* const kLogActive = "log active";

}  // namespace

ThreadFileLogger::ThreadFileLogger(const std::string& controlFile, const std::string& logFile,
                                   const std::string& exportFolder, const stdlibHelpers::TStringList& recordTypes,
                                   uint32_t maxFileSize, uint32_t maxFiles, bool createFolder)
    : m_settings(controlFile),
      m_exportFolder(exportFolder),
      m_fileLogger(logFile, maxFileSize, maxFiles, createFolder),
      m_writerThread("ThreadFileLogger" + filefunc::pathBasename(logFile),
                     [this](LogCommands command) { return handleCommand(command); },
                     static_cast<int>(threadPriorityMain()), kWriterStackSize),
      m_recordTypes(recordTypes),
      m_allowedTypes(recordTypes.begin(), recordTypes.end()),
      logActiveRequest([this](bool on) { requestLogActive(on); }),
      exportRequest([this]() { requestExport(); }),
      recordTypeRequest([this](std::string name, bool enabled) { setRecordTypeEnabled(name, enabled); }),
      onFilesChanged([this](unsigned int count, unsigned int maximum, unsigned int last) {
        filesChanged(count, maximum, last);
      }),
      onMediumChanged([this](bool present) { mediumChanged(present); }),
      onControlFileChanged([this](bool exists) { controlFileChanged(exists); }) {
  m_mediumPresent = filefunc::directoryExists(exportFolder);
  m_fileLogger.filesChanged.connect(&onFilesChanged);
  m_fileLogger.moveDone.connect(&exportDone);
  filefunc::FileSystemWatcher_Signals& watcher = filefunc::FileSystemWatcher_Signals::instance();
  watcher.watchDirectory(exportFolder, &onMediumChanged);
  watcher.watchFile(controlFile, &onControlFileChanged);
  readControlFile();
}

ThreadFileLogger::~ThreadFileLogger() {
  {
    std::lock_guard<std::mutex> control(m_controlLock);
    m_closing = true;
    stopLoggingLocked(false);
  }
  emitActive();
  emitFileState();
}

ThreadFileLogger::TControlState ThreadFileLogger::evaluateControl(const TIniFile& settings,
                                                                  const std::unordered_set<std::string>& allowed) {
  TControlState state;
  for (const std::string& key : settings.getKeys(kTypes))
    if (settings.getValue(kTypes, key) == "enabled" && allowed.count(key) != 0) state.enabled.insert(key);
  state.start = !state.enabled.empty() && settings.getValue(kControl, kLogActive) == "yes";
  return state;
}

void ThreadFileLogger::readControlFile() {
  bool started = false;
  {
    std::lock_guard<std::mutex> control(m_controlLock);
    if (m_closing) return;
    TControlState state = evaluateControl(m_settings, m_allowedTypes);
    const bool anyEnabled = !state.enabled.empty();
    {
      std::unique_lock<std::shared_mutex> types(m_typesLock);
      m_enabledTypes.swap(state.enabled);
    }
    if (!anyEnabled) {
      // A running log is not stopped here; only the stored switch follows.
      m_settings.setValue(kControl, kLogActive, "no");
      m_settings.saveFile("");
    } else if (state.start) {
      startLoggingLocked();
      started = true;
    }
  }
  if (started) {
    emitActive();
    emitFileState();
  }
}

void ThreadFileLogger::startLoggingLocked() {
  if (m_active.load()) return;
  std::unique_lock<std::shared_mutex> producers(m_logLock);
  bool opened = false;
  {
    std::lock_guard<std::recursive_mutex> file(m_fileLock);
    opened = m_fileLogger.open();
  }
  if (!opened) return;
  if (m_writerThread.create() == 0) {
    std::lock_guard<std::recursive_mutex> file(m_fileLock);
    m_fileLogger.close();
    return;
  }
  m_active.store(true);
  m_settings.setValue(kControl, kLogActive, "yes");
  m_settings.saveFile("");
  writeStamp("logStart");
}

void ThreadFileLogger::stopLoggingLocked(bool clearSetting) {
  if (!m_active.load()) return;
  std::unique_lock<std::shared_mutex> producers(m_logLock);
  writeStamp("logStop");
  if (clearSetting) m_settings.setValue(kControl, kLogActive, "no");
  m_settings.saveFile("");
  // The writer writes every record queued before the stop command, then ends.
  m_writerThread.postCmd(CmdStop);
  m_writerThread.join();
  m_active.store(false);
  std::lock_guard<std::recursive_mutex> file(m_fileLock);
  m_fileLogger.close();
}

void ThreadFileLogger::requestLogActive(bool on) {
  {
    std::lock_guard<std::mutex> control(m_controlLock);
    if (m_closing) return;
    if (on)
      startLoggingLocked();
    else
      stopLoggingLocked(true);
  }
  emitActive();
  emitFileState();
}

void ThreadFileLogger::requestExport() {
  std::lock_guard<std::mutex> control(m_controlLock);
  if (m_closing) return;
  // Refused by the file logger while a file is open or the folder is missing; its result arrives
  // through exportDone.
  std::lock_guard<std::recursive_mutex> file(m_fileLock);
  m_fileLogger.moveLogFiles(m_exportFolder);
}

void ThreadFileLogger::setRecordTypeEnabled(const std::string& name, bool enabled) {
  {
    std::lock_guard<std::mutex> control(m_controlLock);
    if (m_closing) return;
    if (m_allowedTypes.count(name) != 0) {
      {
        std::unique_lock<std::shared_mutex> types(m_typesLock);
        if (enabled)
          m_enabledTypes.insert(name);
        else
          m_enabledTypes.erase(name);
      }
      m_settings.setValue(kTypes, name, enabled ? "enabled" : "disabled");
      m_settings.saveFile("");
    }
  }
  recordTypeChanged.emit(name, isRecordTypeEnabled(name));
}

void ThreadFileLogger::filesChanged(unsigned int count, unsigned int maximum, unsigned int last) {
  {
    std::lock_guard<std::mutex> state(m_stateLock);
    m_knownFileCount = count;
    m_knownMaxFiles = maximum;
    m_knownLastIndex = last;
  }
  emitFileState();
}

void ThreadFileLogger::mediumChanged(bool present) {
  {
    std::lock_guard<std::mutex> state(m_stateLock);
    m_mediumPresent = present;
  }
  emitFileState();
}

void ThreadFileLogger::controlFileChanged(bool exists) {
  if (exists) readControlFile();
}

void ThreadFileLogger::emitFileState() {
  bool open = false;
  {
    std::lock_guard<std::recursive_mutex> file(m_fileLock);
    open = m_fileLogger.isOpen();
  }
  uint32_t count = 0;
  uint32_t maximum = 0;
  uint32_t last = 0;
  bool possible = false;
  {
    std::lock_guard<std::mutex> state(m_stateLock);
    m_exportPossible = !open && m_knownFileCount != 0 && m_mediumPresent;
    count = m_knownFileCount;
    maximum = m_knownMaxFiles;
    last = m_knownLastIndex;
    possible = m_exportPossible;
  }
  fileStateChanged.emit(count, maximum, last, possible);
}

void ThreadFileLogger::emitActive() { logActiveChanged.emit(isActive()); }

bool ThreadFileLogger::log(const std::string& type, const std::string& text) {
  if (!m_active.load(std::memory_order_relaxed)) return false;
  std::shared_lock<std::shared_mutex> producers(m_logLock);
  if (!m_active.load()) return false;
  if (!isRecordTypeEnabled(type)) return false;
  writeRecord(type, text);
  return true;
}

bool ThreadFileLogger::isRecordTypeEnabled(const std::string& type) const {
  std::shared_lock<std::shared_mutex> types(m_typesLock);
  return m_enabledTypes.count(type) != 0;
}

void ThreadFileLogger::writeRecord(const std::string& type, const std::string& text) {
  std::string line = stringPrintf("%f", rtkTimeMs() * 0.001);
  line.reserve(line.size() + type.size() + text.size() + 2);
  line += ',';
  line += type;
  line += ',';
  line += text;
  // While the writer is 100000 lines behind, the caller waits for room as it always did, but
  // sleeping, not spinning.
  while (m_queuedLines.load(std::memory_order_acquire) >= kQueueCapacity) threadfunc::sleep(1, 0);
  m_queuedLines.fetch_add(1, std::memory_order_acq_rel);
  if (m_lines.push(std::move(line))) m_writerThread.postCmd(CmdWrite);
}

void ThreadFileLogger::writeStamp(const char* kind) {
  TRtkDate date{};
  rtkGetDate(&date);
  char dateText[32] = "";
  rtkFormatDate(dateText, sizeof dateText, date, "cy.m.d");
  char timeText[32] = "";
  rtkFormatTime(timeText, sizeof timeText, rtkGetTimeOfDay(), "h:m:s");
  writeRecord(kind, std::string(dateText) + "," + timeText);
}

bool ThreadFileLogger::handleCommand(LogCommands command) {
  if (command == CmdStop) return false;
  if (command == CmdWrite) {
    // Every line queued so far in one go, written in batches. The order and the size limit stay
    // those of one line at a time.
    std::vector<std::string> lines;
    const auto writeBatch = [&] {
      if (lines.empty()) return;
      {
        std::lock_guard<std::recursive_mutex> file(m_fileLock);
        m_fileLogger.writeLines(lines);
      }
      m_queuedLines.fetch_sub(static_cast<uint32_t>(lines.size()), std::memory_order_acq_rel);
      lines.clear();
    };
    m_lines.takeAll([&](std::string& line) {
      lines.push_back(std::move(line));
      if (lines.size() >= kWriteBatch) writeBatch();
    });
    writeBatch();
  }
  return true;
}

void ThreadFileLogger::flush() {
  std::lock_guard<std::recursive_mutex> file(m_fileLock);
  m_fileLogger.flush();
}

void ThreadFileLogger::publishState() {
  recordTypesChanged.emit(m_recordTypes);
  std::vector<std::string> enabled;
  {
    std::shared_lock<std::shared_mutex> types(m_typesLock);
    enabled.assign(m_enabledTypes.begin(), m_enabledTypes.end());
  }
  for (const std::string& type : enabled) recordTypeChanged.emit(type, true);
  emitActive();
  std::lock_guard<std::recursive_mutex> file(m_fileLock);
  m_fileLogger.emitStatus();
}

unsigned int ThreadFileLogger::fileCount() {
  std::lock_guard<std::recursive_mutex> file(m_fileLock);
  return m_fileLogger.fileCount();
}

unsigned int ThreadFileLogger::maxFiles() {
  std::lock_guard<std::recursive_mutex> file(m_fileLock);
  return m_fileLogger.maxFiles();
}

unsigned int ThreadFileLogger::lastIndex() {
  std::lock_guard<std::recursive_mutex> file(m_fileLock);
  return m_fileLogger.lastIndex();
}

bool ThreadFileLogger::folderExists() {
  std::lock_guard<std::recursive_mutex> file(m_fileLock);
  return m_fileLogger.folderExists();
}

}  // namespace threadfunc
