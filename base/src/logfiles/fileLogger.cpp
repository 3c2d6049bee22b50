// Numbered log files: opening, writing with rotation, and moving the series elsewhere.
#include "base/src/logfiles/fileLogger.h"

#include <dirent.h>

#include <cstdio>

#include "base/src/debuglog/cdebug.h"
#include "platform/linux/base/src/files/filefunc.h"

namespace libbase {

namespace {

constexpr const char* kCategory = "cFileLogger";

// The copy is closed (data and folder entry synced) before it counts as done, so a source is
// deleted only once its copy is on the medium.
bool copyAndSync(const std::string& destination, const std::string& source) {
  if (!filefunc::fileCopyNoOverwrite(destination, source)) return false;
  filefunc::syncDirectory(filefunc::pathDirname(destination, false));
  return true;
}

}  // namespace

FileLoggerBase::FileLoggerBase(const std::string& path, unsigned int maxFileSize, unsigned int maxFiles,
                               bool createFolder)
    : m_maxFileSize(maxFileSize),
      m_maxFiles(maxFiles > 0 ? maxFiles : 1),
      m_series(path),
      m_createFolder(createFolder),
      m_copy(&copyAndSync) {
  scan();
}

FileLoggerBase::~FileLoggerBase() { close(); }

void FileLoggerBase::scan() {
  m_window = m_series.scan(m_maxFiles);
  filesChanged.emit(m_window.count, m_maxFiles, m_window.last);
}

bool FileLoggerBase::openFile() {
  if (!m_createFolder && !folderExists()) return false;
  m_fd = filefunc::fileOpenAppend(m_series.filePath(m_window.last));
  return m_fd >= 0;
}

bool FileLoggerBase::open() {
  if (isOpen()) return true;
  scan();
  if (openFile()) openChanged.emit(true);
  return isOpen();
}

void FileLoggerBase::close() {
  if (!isOpen()) return;
  filefunc::fileClose(m_fd);
  m_fd = -1;
  openChanged.emit(false);
}

void FileLoggerBase::rotate() {
  filefunc::fileClose(m_fd);
  m_fd = -1;
  m_window.last = m_series.nextFreeNumber(m_window.last);
  m_series.advanceWindow(m_window, m_maxFiles);
  filesChanged.emit(m_window.count, m_maxFiles, m_window.last);
  openFile();
}

bool FileLoggerBase::write(const void* data, unsigned int count) {
  if (isOpen()) {
    const uint64_t size = filefunc::fileSizeOfHandle(m_fd);
    if (size != 0 && size + count > m_maxFileSize) rotate();
  }
  if (!isOpen()) return false;
  return filefunc::fileWrite(m_fd, data, static_cast<int32_t>(count));
}

void FileLoggerBase::flush() {
  if (isOpen()) filefunc::fileFlush(m_fd);
}

bool FileLoggerBase::folderExists() const { return filefunc::directoryExists(m_series.folder()); }

void FileLoggerBase::emitStatus() {
  openChanged.emit(isOpen());
  filesChanged.emit(m_window.count, m_maxFiles, m_window.last);
}

bool FileLoggerBase::moveLogFiles(const std::string& destination) {
  if (isOpen() || !filefunc::directoryExists(destination)) {
    moveDone.emit(false);
    return false;
  }
  // The new folder takes the number after the highest one found there, so earlier exports stay.
  const std::string destinationPrefix = combinePath(destination, m_series.prefix());
  uint64_t next = 0;
  if (DIR* dir = ::opendir(destination.c_str())) {
    const std::string& prefix = m_series.prefix();
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name.compare(0, prefix.size(), prefix) != 0) continue;
      std::string digits = name.substr(prefix.size());
      const std::size_t dot = digits.rfind('.');
      if (dot != std::string::npos) digits.erase(dot);
      uint32_t number = 0;
      if (toUnsigned32(digits, number) && number + uint64_t(1) > next) next = number + uint64_t(1);
    }
    ::closedir(dir);
  }
  char digits[24];
  std::snprintf(digits, sizeof digits, "%05llu", static_cast<unsigned long long>(next));
  const std::string folder = destinationPrefix + digits;

  bool result = true;
  for (const NumberedLogSeries::TEntry& entry : m_series.list()) {
    const std::string source = m_series.folder() + entry.name;
    const std::string copy = combinePath(folder, entry.name);
    if (!m_copy(copy, source)) {
      result = false;
      CDEBUG_STREAM(LEV_WARNING, kCategory, "Unable to copy log file: '" << source << "' to '" << copy << "'");
      break;
    }
    filefunc::fileDelete(source);
    if (m_window.count > 0) --m_window.count;
    filesChanged.emit(m_window.count, m_maxFiles, m_window.last);
  }
  moveDone.emit(result);
  return result;
}

bool FileLoggerString::write(const std::string& text, bool newline) {
  const bool written = FileLoggerBase::write(text.data(), static_cast<unsigned int>(text.size()));
  if (!newline || !written) return written;
  return FileLoggerBase::write("\n", 1);
}

}  // namespace libbase
