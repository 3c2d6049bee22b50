// Small named values kept in one file each and written behind the caller's back on a thread of their own.
#include "platform/linux/base/src/files/persistentObject.h"

#include "platform/linux/base/src/util/logSeam.h"
#include "platform/linux/base/src/files/filefunc.h"
#include "platform/linux/base/src/util/byteOrderMark.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <unistd.h>

namespace {
const char* const kCategory = "cfilefunc";
constexpr uint32_t kWriterPriority = 10;
}  // namespace

PersistentObjectPath::PersistentObjectPath(const std::string& typeName, const std::string& folder, int32_t delay,
                                           int32_t maximumDelay, std::size_t maximumBytes)
    : m_folder(folder),
      m_filePath(combinePath(folder, "Persistent" + typeName)),
      m_tempPath(m_filePath + ".tmp"),
      m_delay(delay),
      m_maximumDelay(maximumDelay),
      m_maximumBytes(maximumBytes),
      m_commands(5),
      m_delayTimer(&m_commands, kWrite, 0),
      m_maximumDelayTimer(&m_commands, kWrite, 0) {
  if (!filefunc::directoryExists(m_folder)) filefunc::directoryCreate(m_folder);

  // An interrupted write: the writer replaces the file with a rename, so a temporary file beside
  // the file is an unfinished write, and one without the file is the last complete content.
  if (filefunc::fileExists(m_tempPath)) {
    if (filefunc::fileExists(m_filePath)) filefunc::fileDelete(m_tempPath);
    else filefunc::fileRename(m_tempPath, m_filePath);
  }

  if (filefunc::fileExists(m_filePath)) loadFile();

  m_thread = threadfunc::ThreadCreate(kWriterPriority, &PersistentObjectPath::updateThread, this, 0, __FILE__, __LINE__,
                                      m_filePath + "_updateThread");
  if (m_thread == 0) LIBBASE_LOG_STREAM(LEV_WARNING, kCategory, "no writer thread for " << m_filePath << ": writes wait for the disk");
}

PersistentObjectPath::~PersistentObjectPath() {
  if (m_thread != 0) {
    m_commands.push(kWriteAndStop);
    threadfunc::threadJoin(m_thread);
  } else {
    writePending();
  }
  m_delayTimer.stop();
  m_maximumDelayTimer.stop();
}

void PersistentObjectPath::setData(const std::string& text) {
  m_lock.lock();
  m_content = text;
  const bool wasClean = !m_dirty;
  m_dirty = true;
  m_lock.unlock();

  if (m_thread == 0) {
    writePending();
    return;
  }
  if (m_delay != 0) {
    // Restarted by every change: the write follows the last of a burst.
    m_delayTimer.start(m_delay, kWrite);
    if (m_maximumDelay != 0 && wasClean) m_maximumDelayTimer.start(m_maximumDelay, kWrite);
  } else if (wasClean) {
    m_commands.push(kWrite);
  }
}

void PersistentObjectPath::loadFile() {
  const int fd = filefunc::fileOpen(m_filePath, filefunc::kOpenRead);
  if (fd < 0) return;
  const uint64_t size = filefunc::fileSizeOfHandle(fd);
  if (size > m_maximumBytes) {
    m_refusedBytes = size;
    m_storedFileFound = true;
    filefunc::fileClose(fd);
    return;
  }
  // Read in pieces up to one byte past the maximum: a file that grew meanwhile, or one whose size
  // says nothing (a device, a pipe), is refused as soon as it shows more than the maximum.
  std::string content;
  char chunk[4096];
  bool failed = false;
  for (;;) {
    const std::size_t room = m_maximumBytes + 1 - content.size();
    const int32_t got = filefunc::fileReadMax(fd, chunk, static_cast<int32_t>(room < sizeof chunk ? room : sizeof chunk));
    if (got < 0) failed = true;
    if (got <= 0) break;
    content.append(chunk, static_cast<std::size_t>(got));
    if (content.size() > m_maximumBytes) break;
  }
  filefunc::fileClose(fd);
  // A file that cannot be read is taken as missing, as one that cannot be opened is.
  if (failed) return;
  m_storedFileFound = true;
  if (content.size() > m_maximumBytes) {
    m_refusedBytes = content.size();
    return;
  }
  m_content.swap(content);
}

void* PersistentObjectPath::updateThread(void* object) {
  static_cast<PersistentObjectPath*>(object)->serve();
  return nullptr;
}

void PersistentObjectPath::serve() {
  for (;;) {
    const int command = m_commands.pop();
    const bool written = writePending();
    if (command == kWriteAndStop) return;
    // The change stays pending; without a further change it is tried again after a while.
    if (!written) m_delayTimer.start(m_delay > kRetryMs ? m_delay : kRetryMs, kWrite);
  }
}

bool PersistentObjectPath::writePending() {
  std::string copy;
  m_lock.lock();
  const bool pending = m_dirty;
  if (pending) {
    copy = m_content;
    m_dirty = false;
    m_delayTimer.stop();
    m_maximumDelayTimer.stop();
  }
  m_lock.unlock();
  if (!pending) return true;

  const bool ok = writeFile(copy);
  if (ok) {
    if (m_failureLogged) LIBBASE_LOG_STREAM(LEV_WARNING, kCategory, "wrote " << m_filePath << " again");
    m_failureLogged = false;
    return true;
  }
  m_lock.lock();
  m_dirty = true;  // a newer change, if any, holds the content to write next
  m_lock.unlock();
  if (!m_failureLogged) {
    LIBBASE_LOG_STREAM(LEV_WARNING, kCategory, "failed to write " << m_filePath << "; the change is kept and tried again");
    m_failureLogged = true;
  }
  return false;
}

bool PersistentObjectPath::writeFile(const std::string& content) {
  // The file exists before the first temporary file does, so that a temporary file without the
  // file can only be a complete content left by a rename that did not happen.
  if (!filefunc::fileExists(m_filePath)) {
    const int fd = filefunc::fileOpen(m_filePath, filefunc::kOpenWrite);
    if (fd < 0 || !filefunc::fileClose(fd)) return false;
  }
  const int fd = filefunc::fileOpen(m_tempPath, filefunc::kOpenWriteTruncate);
  if (fd < 0) return false;
  const bool written = content.size() <= static_cast<std::size_t>(INT32_MAX) &&
                       filefunc::fileWrite(fd, content.data(), static_cast<int32_t>(content.size()));
  // Closing syncs the data to the device before the rename makes it the file.
  const bool closed = filefunc::fileClose(fd);
  if (!written || !closed) {
    filefunc::fileDelete(m_tempPath);
    return false;
  }
  return filefunc::fileRename(m_tempPath, m_filePath);
}

PersistentObject::PersistentObject(const std::string& typeName, int32_t delay, int32_t maximumDelay,
                                   std::size_t maximumBytes)
    : PersistentObjectPath(typeName, clStorageCfgDir(), delay, maximumDelay, maximumBytes) {}

PersistentString::PersistentString(const std::string& name, int32_t delay, int32_t maximumDelay)
    : PersistentObject("String" + name, delay, maximumDelay) {
  if (refusedBytes() != 0) {
    LIBBASE_LOG_STREAM(LEV_WARNING, kCategory,
                       "refused " << filePath() << " (" << refusedBytes() << " bytes, more than the " << maximumBytes()
                                  << " a list may hold); writing it again empty");
    setData(std::string());
    return;
  }
  const std::string content = withoutByteOrderMark(getData());
  std::size_t start = 0;
  while (start < content.size()) {
    const std::size_t end = content.find('\n', start);
    // A last line without a line feed is kept.
    if (end == std::string::npos) {
      m_lines.push_back(content.substr(start));
      break;
    }
    m_lines.push_back(content.substr(start, end - start));
    start = end + 1;
  }
}

const std::string& PersistentString::getString(unsigned index) const {
  static const std::string empty;
  return index < m_lines.size() ? m_lines[index] : empty;
}

void PersistentString::setString(const std::string& value, unsigned index) {
  if (value.find('\n') != std::string::npos) {
    LIBBASE_LOG_STREAM(LEV_WARNING, kCategory, "refused a line with a line feed for " << filePath() << " line " << index);
    return;
  }
  if (getString(index) == value) return;
  if (index >= m_lines.size()) m_lines.resize(static_cast<std::size_t>(index) + 1);
  m_lines[index] = value;
  saveLines();
}

void PersistentString::keepFirstLines(std::size_t count) {
  if (m_lines.size() <= count) return;
  m_lines.resize(count);
  saveLines();
}

void PersistentString::saveLines() {
  std::string text;
  // Each line whole: a line holding a NUL byte keeps what follows it.
  for (const std::string& line : m_lines) {
    text += line;
    text += '\n';
  }
  setData(text);
}
