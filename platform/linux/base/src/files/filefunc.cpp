// File helpers: path text, opening, reading, writing, syncing, whole files, attributes and space.
#include "platform/linux/base/src/files/filefunc.h"

#include "platform/linux/base/src/util/logSeam.h"
#include "platform/linux/base/src/util/stringFormat.h"
#include "platform/linux/base/src/files/filefuncInternal.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace filefunc {

const std::string lineTerminator = "\n";

namespace {
const char* const kCategory = "cfilefunc";
constexpr mode_t kFileMode = 0644;
constexpr int32_t kCopyBlock = 512;

std::mutex& workingFolderLock() {
  static std::mutex lock;
  return lock;
}
std::string& workingFolderStore() {
  static std::string folder;
  return folder;
}

std::string homeFolder() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  if (size <= 0) size = 16384;
  std::string buffer(static_cast<std::size_t>(size), '\0');
  struct passwd entry;
  struct passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, &buffer[0], buffer.size(), &found) != 0 || found == nullptr) return std::string();
  return found->pw_dir != nullptr ? std::string(found->pw_dir) : std::string();
}

int openFlags(int mode) {
  switch (mode) {
    case kOpenReadWrite: return O_RDWR | O_CREAT;
    case kOpenWrite: return O_WRONLY | O_CREAT;
    case kOpenReadAppend: return O_RDWR | O_CREAT | O_APPEND;
    case kOpenAppend: return O_WRONLY | O_CREAT | O_APPEND;
    case kOpenWriteTruncate: return O_WRONLY | O_CREAT | O_TRUNC;
    default: return O_RDONLY;
  }
}

// Opens a normalised path, creating its folder first when the flags create the file.
int openNormalised(const std::string& path, int flags) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
  if ((flags & O_CREAT) != 0 && !folder.empty() && !directoryExists(folder)) directoryCreate(folder);
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, kFileMode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

int16_t toShortHandle(int fd) {
  if (fd < 0) return -1;
  if (fd > std::numeric_limits<int16_t>::max()) {
    // A descriptor that the 16-bit layer cannot carry would be truncated into somebody else's.
    ::close(fd);
    LIBBASE_LOG_STREAM(LEV_WARNING, kCategory, "file descriptor " << fd << " does not fit a 16-bit handle");
    return -1;
  }
  return static_cast<int16_t>(fd);
}

uint32_t saturate32(uint64_t value) {
  return value > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                        : static_cast<uint32_t>(value);
}

bool isDriveOfRoot(char drive) {
  return drive == 'a' || drive == 'A' || drive == 'c' || drive == 'C' || drive == '/' || drive == '\\';
}
}  // namespace

namespace internal {
std::string errorText(int error) {
  char buffer[256];
  const char* text = strerror_r(error, buffer, sizeof buffer);
  return text != nullptr ? std::string(text) : std::to_string(error);
}

std::string logicalWorkingFolder() {
  std::lock_guard<std::mutex> guard(workingFolderLock());
  return workingFolderStore();
}

void setLogicalWorkingFolder(const std::string& folder) {
  std::lock_guard<std::mutex> guard(workingFolderLock());
  workingFolderStore() = folder;
}

std::string resolveShortPath(const char* path) {
  std::string resolved = expandHomePath(stringFromCString(path));
  if (resolved.empty() || pathIsAbsolute(resolved)) return resolved;
  const std::string folder = logicalWorkingFolder();
  return folder.empty() ? resolved : combinePath(folder, resolved);
}

std::string processWorkingFolder() {
  // The C library allocates a buffer of the folder's length.
  std::unique_ptr<char, void (*)(void*)> folder(::getcwd(nullptr, 0), &std::free);
  return folder ? std::string(folder.get()) : std::string();
}

std::string absolutePath(const std::string& path) {
  if (pathIsAbsolute(path)) return path;
  const std::string folder = processWorkingFolder();
  return folder.empty() ? path : combinePath(folder, path);
}

std::string globEscape(const std::string& folder) {
  std::string escaped;
  for (char c : folder) {
    if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\') escaped += '\\';
    escaped += c;
  }
  return escaped;
}
}  // namespace internal

using internal::errorText;

// ---- Path text ----

std::string expandHomePath(const std::string& path) {
  std::string result = path;
  if (!result.empty() && result[0] == '~') {
    const std::string home = homeFolder();
    if (!home.empty()) result.replace(0, 1, home);
  }
  for (char& c : result)
    if (c == '\\') c = '/';
  return result;
}

std::string pathDirname(const std::string& path, bool withSlash) {
  const std::size_t slash = path.rfind('/');
  std::string folder;
  if (slash == std::string::npos) folder = ".";
  else if (slash > 0) folder = path.substr(0, slash);
  if (withSlash) folder += '/';
  return folder;
}

std::string pathBasename(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string pathStem(const std::string& path) {
  const std::string name = pathBasename(path);
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string pathExtension(const std::string& path, bool withDot) {
  const std::string name = pathBasename(path);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot + 1 == name.size()) return std::string();
  return withDot ? name.substr(dot) : name.substr(dot + 1);
}

std::string pathDirnameExpanded(const std::string& path, bool withSlash) {
  return pathDirname(expandHomePath(path), withSlash);
}
std::string pathBasenameExpanded(const std::string& path) { return pathBasename(expandHomePath(path)); }
std::string pathStemExpanded(const std::string& path) { return pathStem(expandHomePath(path)); }
std::string pathExtensionExpanded(const std::string& path, bool withDot) {
  return pathExtension(expandHomePath(path), withDot);
}

std::string stringFromCString(const char* text) { return text != nullptr ? std::string(text) : std::string(); }

std::string fileRealPath(const std::string& path) { return realPath(path); }

std::string getPath(int handle) {
  // On the heap: every fileClose asks, on whatever thread closes, and threads have 16 KiB stacks.
  std::string path(PATH_MAX, '\0');
  const std::string link = "/proc/self/fd/" + std::to_string(handle);
  const ssize_t length = ::readlink(link.c_str(), &path[0], path.size() - 1);
  if (length < 0) {
    const int error = errno;
    LIBBASE_LOG_STREAM(LEV_WARNING, kCategory,
                  "failed to retrieve file path for file descriptor " << handle << ". " << errorText(error));
    return std::string();
  }
  path.resize(static_cast<size_t>(length));
  return path;
}

// ---- Opening, closing, syncing ----

int fileOpen(const std::string& path, int mode) { return openNormalised(expandHomePath(path), openFlags(mode)); }
int16_t fileOpenRead(const std::string& path) { return toShortHandle(fileOpen(path, kOpenRead)); }
int16_t fileOpenReadWrite(const std::string& path) { return toShortHandle(fileOpen(path, kOpenReadWrite)); }
int16_t fileOpenWrite(const std::string& path) { return toShortHandle(fileOpen(path, kOpenWrite)); }
int fileOpenAppend(const std::string& path) { return fileOpen(path, kOpenAppend); }

bool fileClose(int handle) {
  if (handle < 0) return false;
  const std::string path = getPath(handle);
  ::fdatasync(handle);
  // Linux releases the descriptor even when close is interrupted: closing again could close a
  // descriptor that another thread has just been given, so EINTR is not retried.
  const bool closed = ::close(handle) == 0 || errno == EINTR;
  if (!closed) {
    const int error = errno;
    LIBBASE_LOG_STREAM(LEV_DEBUG, kCategory, "failed to close file handle " << handle << " with errno " << errorText(error));
  }
  // Only a real file's folder (not a pipe or a file that is gone) is worth a sync.
  static const std::string deleted = " (deleted)";
  if (pathIsAbsolute(path) &&
      !(path.size() > deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0))
    syncParentDirectory(path);
  return closed;
}

bool fileFlush(int handle) {
  int rc;
  do {
    rc = ::fsync(handle);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    const int error = errno;
    LIBBASE_LOG_STREAM(LEV_DEBUG, kCategory, "failed to sync file handle " << handle << " with errno " << errorText(error));
  }
  return rc == 0;
}

bool fileChangeSize(int handle, uint32_t size) {
  int rc;
  do {
    rc = ::ftruncate(handle, static_cast<off_t>(size));
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    const int error = errno;
    LIBBASE_LOG_STREAM(LEV_DEBUG, kCategory, "failed to resize file handle " << handle << " with errno " << errorText(error));
  }
  return rc == 0;
}

void syncDirectory(const std::string& folder) {
  int fd;
  do {
    fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return;
  ::fdatasync(fd);
  ::close(fd);
}

void syncParentDirectory(const std::string& path) {
  std::string folder = pathDirname(path, false);
  if (folder.empty()) folder = "/";
  syncDirectory(folder);
}

// ---- Reading and writing ----

int32_t fileReadMax(int handle, void* buffer, int32_t count) {
  if (count < 0 || (buffer == nullptr && count > 0)) return -1;
  char* bytes = static_cast<char*>(buffer);
  int32_t total = 0;
  while (total < count) {
    const ssize_t got = ::read(handle, bytes + total, static_cast<size_t>(count - total));
    if (got > 0) {
      total += static_cast<int32_t>(got);
    } else if (got == 0) {
      break;
    } else if (errno != EINTR) {
      const int error = errno;
      LIBBASE_LOG_STREAM(LEV_DEBUG, kCategory, "failed to read file handle " << handle << " with errno " << errorText(error));
      return -1;
    }
  }
  return total;
}

bool fileRead(int handle, void* buffer, int32_t count) { return count >= 0 && fileReadMax(handle, buffer, count) == count; }

namespace {
template <typename Byte>
bool readIntoVector(int handle, std::vector<Byte>& buffer) {
  const std::size_t wanted = buffer.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())
                                 ? static_cast<std::size_t>(std::numeric_limits<int32_t>::max())
                                 : buffer.size();
  const int32_t got = fileReadMax(handle, buffer.data(), static_cast<int32_t>(wanted));
  buffer.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
  return got >= 0;
}
}  // namespace

bool fileReadBuffer(int handle, std::vector<char>& buffer) { return readIntoVector(handle, buffer); }
bool fileReadBuffer(int handle, std::vector<unsigned char>& buffer) { return readIntoVector(handle, buffer); }

bool fileWrite(int handle, const void* data, int32_t count) {
  if (count < 0 || (data == nullptr && count > 0)) return false;
  const char* bytes = static_cast<const char*>(data);
  int32_t done = 0;
  while (done < count) {
    const ssize_t wrote = ::write(handle, bytes + done, static_cast<size_t>(count - done));
    if (wrote > 0) {
      done += static_cast<int32_t>(wrote);
    } else if (wrote < 0 && errno == EINTR) {
      continue;
    } else {
      if (wrote < 0) {
        const int error = errno;
        LIBBASE_LOG_STREAM(LEV_DEBUG, kCategory, "failed to write file handle " << handle << " with errno " << errorText(error));
      }
      return false;
    }
  }
  return true;
}

bool fileWriteString(int handle, const std::string& text) {
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) return false;
  return fileWrite(handle, text.data(), static_cast<int32_t>(text.size()));
}

bool fileWriteLine(int handle, const std::string& text) {
  return fileWriteString(handle, text) && fileWriteString(handle, lineTerminator);
}

bool fileWriteLine(int handle, const char* text) { return fileWriteLine(handle, stringFromCString(text)); }

bool fileWriteByte(int handle, uint8_t byte) { return ::write(handle, &byte, 1) == 1; }

bool fileGetChar(int handle, uint8_t& byte) {
  ssize_t got;
  do {
    got = ::read(handle, &byte, 1);
  } while (got < 0 && errno == EINTR);
  if (got == 1) return true;
  if (got < 0) {
    const int error = errno;
    LIBBASE_LOG_STREAM(LEV_DEBUG, kCategory, "failed to get char " << handle << " with errno " << errorText(error));
  }
  byte = 0xFF;
  return false;
}

bool fileEof(int handle) {
  uint8_t byte;
  ssize_t got;
  do {
    got = ::read(handle, &byte, 1);
  } while (got < 0 && errno == EINTR);
  if (got == 1) {
    ::lseek(handle, -1, SEEK_CUR);
    return false;
  }
  return true;
}

bool fileStepBack(int handle) { return ::lseek(handle, -1, SEEK_CUR) != static_cast<off_t>(-1); }

bool fileSeek(int handle, int32_t offset) {
  const off_t rc = offset >= 0 ? ::lseek(handle, offset, SEEK_SET) : ::lseek(handle, static_cast<off_t>(offset) + 1, SEEK_END);
  return rc != static_cast<off_t>(-1);
}

bool fileSeekRelative(int handle, int32_t offset) { return ::lseek(handle, offset, SEEK_CUR) != static_cast<off_t>(-1); }

int64_t fileTell(int handle) { return static_cast<int64_t>(::lseek(handle, 0, SEEK_CUR)); }

bool fileReadLine(int handle, std::string& line, int32_t maximum) {
  line.clear();
  if (fileEof(handle)) return false;
  for (;;) {
    if (maximum >= 0 && line.size() >= static_cast<std::size_t>(maximum)) break;
    uint8_t c;
    if (!fileGetChar(handle, c)) break;
    if (c == '\r' || c == '\n') {
      uint8_t next;
      if (fileGetChar(handle, next)) {
        const bool pair = (c == '\r' && next == '\n') || (c == '\n' && next == '\r');
        if (!pair) fileStepBack(handle);
      }
      break;
    }
    line += static_cast<char>(c);
  }
  return true;
}

// ---- Whole files ----

namespace {
template <typename Store>
bool readWhole(const std::string& path, bool exact, Store store) {
  const std::string normalised = expandHomePath(path);
  const uint64_t size = fileSizeOfPath(normalised);
  if (size > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return false;
  const int fd = fileOpen(normalised, kOpenRead);
  if (fd < 0) return false;
  std::vector<char> buffer(static_cast<std::size_t>(size));
  bool ok;
  if (exact) {
    ok = fileRead(fd, buffer.data(), static_cast<int32_t>(size));
  } else {
    ok = fileReadBuffer(fd, buffer);
  }
  ok = fileClose(fd) && ok;
  if (ok) store(buffer);
  return ok;
}
}  // namespace

bool fileReadAll(const std::string& path, std::string& text, bool exact) {
  return readWhole(path, exact, [&text](const std::vector<char>& bytes) { text.assign(bytes.begin(), bytes.end()); });
}

bool fileReadAllVector(const std::string& path, std::vector<unsigned char>& bytes, bool exact) {
  return readWhole(path, exact, [&bytes](const std::vector<char>& read) { bytes.insert(bytes.end(), read.begin(), read.end()); });
}

bool fileReadLines(const std::string& path, std::vector<std::string>& lines) {
  const int fd = fileOpen(path, kOpenRead);
  if (fd < 0) return false;
  std::string line;
  while (fileReadLine(fd, line, -1)) lines.push_back(line);
  return fileClose(fd);
}

bool fileWriteAll(const std::string& path, const std::string& text, bool asLine, int mode) {
  const int fd = fileOpen(path, mode);
  if (fd < 0) return false;
  bool ok = fileWriteString(fd, text);
  if (ok && asLine) ok = fileWriteString(fd, lineTerminator);
  return fileClose(fd) && ok;
}

bool fileWriteLines(const std::string& path, const std::vector<std::string>& lines, int mode) {
  const int fd = fileOpen(path, mode);
  if (fd < 0) return false;
  bool ok = true;
  for (const std::string& line : lines) {
    if (!fileWriteLine(fd, line)) {
      ok = false;
      break;
    }
  }
  return fileClose(fd) && ok;
}

bool fileWriteBytes(const std::string& path, const std::vector<unsigned char>& bytes, int mode) {
  const int fd = fileOpen(path, mode);
  if (fd < 0) return false;
  bool ok = true;
  if (!bytes.empty()) {
    ok = bytes.size() <= static_cast<std::size_t>(std::numeric_limits<int32_t>::max()) &&
         fileWrite(fd, bytes.data(), static_cast<int32_t>(bytes.size()));
  }
  return fileClose(fd) && ok;
}

namespace {

// A new file for a copy in the destination's folder: hidden, so that no pattern of the folder's
// files takes a copy cut short for one of them. Its name goes to `part`.
int openCopyPart(const std::string& to, std::string& part) {
  static std::atomic<unsigned> counter{0};
  const std::string folder = pathDirname(to, true);
  const std::string name = to.substr(to.rfind('/') == std::string::npos ? 0 : to.rfind('/') + 1);
  for (int attempt = 0; attempt < 100; ++attempt) {
    part = folder + "." + name.substr(0, 64) + ".part-" + std::to_string(::getpid()) + "-" +
           std::to_string(counter++);
    const int fd = openNormalised(part, O_WRONLY | O_CREAT | O_EXCL);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// The whole copy takes the destination's name; without overwrite only while that name is free.
bool publishCopy(const std::string& part, const std::string& to, bool overwrite) {
  int rc = overwrite ? ::rename(part.c_str(), to.c_str())
                     : ::renameat2(AT_FDCWD, part.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
  // A file system without the no-replace rename: the check and the rename apart.
  if (rc != 0 && !overwrite && (errno == EINVAL || errno == ENOSYS))
    rc = fileExists(to) ? -1 : ::rename(part.c_str(), to.c_str());
  if (rc != 0) return false;
  syncParentDirectory(to);
  return true;
}

}  // namespace

// The bytes go to a new file beside the destination, which takes the destination's name only
// once all of them are on the medium: a copy cut short by a full disk or a power cut never leaves
// a part of the source under the destination's name.
bool fileCopy(const std::string& destination, const std::string& source, bool overwrite) {
  const std::string to = expandHomePath(destination);
  const std::string from = expandHomePath(source);
  if (!overwrite && fileExists(to)) return false;
  struct stat fromStat;
  struct stat toStat;
  if (::stat(from.c_str(), &fromStat) == 0 && ::stat(to.c_str(), &toStat) == 0 && fromStat.st_dev == toStat.st_dev &&
      fromStat.st_ino == toStat.st_ino) {
    // Truncating the destination would empty the source.
    LIBBASE_LOG_STREAM(LEV_DEBUG, kCategory, "refused to copy " << source << " onto itself");
    return false;
  }
  // The source first: a destination must not be emptied for a source that cannot be read.
  const int in = fileOpen(from, kOpenRead);
  if (in < 0) return false;
  std::string part;
  const int out = openCopyPart(to, part);
  if (out < 0) {
    fileClose(in);
    return false;
  }
  uint64_t remaining = 0;
  bool ok = fileGetSize(in, remaining);
  char block[kCopyBlock];
  while (ok && remaining > 0) {
    const int32_t chunk = remaining > static_cast<uint64_t>(kCopyBlock) ? kCopyBlock : static_cast<int32_t>(remaining);
    ok = fileRead(in, block, chunk) && fileWrite(out, block, chunk);
    remaining -= static_cast<uint64_t>(chunk);
  }
  // A disk that fills only when the data are written out (delayed allocation) says so here.
  ok = ok && fileFlush(out);
  const bool inClosed = fileClose(in);
  const bool outClosed = fileClose(out);
  if (ok && inClosed && outClosed && publishCopy(part, to, overwrite)) return true;
  ::unlink(part.c_str());
  return false;
}

bool fileCopyNoOverwrite(const std::string& destination, const std::string& source) {
  return fileCopy(destination, source, false);
}

std::string fileMakeTempName() {
  // mkstemp creates the file exclusively with mode 0600: no predictable name, no link followed.
  char name[] = "/tmp/filefunc_tmpfile_XXXXXX";
  const int fd = ::mkstemp(name);
  if (fd < 0) return std::string();
  ::close(fd);
  return name;
}

bool fileRename(const std::string& oldPath, const std::string& newPath) {
  const std::string from = expandHomePath(oldPath);
  const std::string to = expandHomePath(newPath);
  int rc;
  do {
    rc = ::rename(from.c_str(), to.c_str());
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    const int error = errno;
    LIBBASE_LOG_STREAM(LEV_DEBUG, kCategory, "failed to rename " << oldPath << " with errno " << errorText(error));
    return false;
  }
  const std::string fromFolder = pathDirname(from, false);
  const std::string toFolder = pathDirname(to, false);
  syncDirectory(fromFolder.empty() ? "/" : fromFolder);
  if (toFolder != fromFolder) syncDirectory(toFolder.empty() ? "/" : toFolder);
  return true;
}

bool fileDelete(const std::string& path) {
  const std::string normalised = expandHomePath(path);
  if (::remove(normalised.c_str()) != 0) {
    const int error = errno;
    LIBBASE_LOG_STREAM(LEV_DEBUG, kCategory, "failed to delete " << path << " with errno : " << errorText(error));
    return false;
  }
  syncParentDirectory(normalised);
  return true;
}

// ---- Attributes, sizes and space ----

bool fileExists(const std::string& path) {
  if (path.empty()) return false;
  struct stat st;
  return ::stat(expandHomePath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool directoryExists(const std::string& path) {
  if (path.empty()) return false;
  struct stat st;
  return ::stat(expandHomePath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool fileGetSize(int handle, uint64_t& size) {
  struct stat st;
  if (::fstat(handle, &st) != 0) {
    size = 0;
    return false;
  }
  size = static_cast<uint64_t>(st.st_size);
  return true;
}

uint64_t fileSizeOfHandle(int handle) {
  uint64_t size = 0;
  fileGetSize(handle, size);
  return size;
}

uint64_t fileSizeOfPath(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

TFileInfo fileGetInfo(const std::string& path) {
  TFileInfo info;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return info;
  info.modificationFraction = static_cast<uint32_t>(st.st_mtim.tv_nsec);
  struct tm local;
  const time_t modified = st.st_mtim.tv_sec;
  if (localtime_r(&modified, &local) != nullptr) {
    info.time = static_cast<uint32_t>(local.tm_sec + local.tm_min * 100 + local.tm_hour * 10000);
    info.date = static_cast<uint32_t>(local.tm_mday + (local.tm_mon + 1) * 100 + local.tm_year * 10000 + 19000000);
  }
  info.size = saturate32(static_cast<uint64_t>(st.st_size));
  if (S_ISDIR(st.st_mode)) info.attributes |= TFileInfo::kFolder;
  if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) info.attributes |= TFileInfo::kSystem;
  if ((st.st_mode & S_IWUSR) == 0) info.attributes |= TFileInfo::kReadOnly;
  info.name = pathBasename(path);
  return info;
}

std::string fileAttributesToString(const TFileInfo& info) {
  return stringFormat("attrib: 0x%2X; time: %6u; date: %6u; size: %10u; '%s'", info.attributes, info.time, info.date,
                      info.size, info.name.c_str());
}

namespace {
bool changeOwnerWrite(const std::string& path, bool writable) {
  const std::string normalised = expandHomePath(path);
  struct stat st;
  if (::stat(normalised.c_str(), &st) != 0) return false;
  const mode_t mode = writable ? (st.st_mode | S_IWUSR) : (st.st_mode & ~static_cast<mode_t>(S_IWUSR));
  return ::chmod(normalised.c_str(), mode & 07777) == 0;
}
}  // namespace

bool fileSetReadOnly(const std::string& path) { return changeOwnerWrite(path, false); }
bool fileSetWritable(const std::string& path) { return changeOwnerWrite(path, true); }

bool diskSpaceOfPath(const std::string& path, uint64_t* freeBytes, uint64_t* totalBytes) {
  const std::string resolved = realPath(expandHomePath(path));
  if (resolved.empty()) return false;
  struct statvfs vfs;
  if (::statvfs(resolved.c_str(), &vfs) != 0) return false;
  // Block counts are in fragment units; f_bfree includes the blocks kept for the superuser.
  if (freeBytes != nullptr) *freeBytes = static_cast<uint64_t>(vfs.f_frsize) * static_cast<uint64_t>(vfs.f_bfree);
  if (totalBytes != nullptr) *totalBytes = static_cast<uint64_t>(vfs.f_frsize) * static_cast<uint64_t>(vfs.f_blocks);
  return true;
}

bool diskSpaceOfDrive(char drive, uint64_t* freeBytes, uint64_t* totalBytes) {
  return isDriveOfRoot(drive) && diskSpaceOfPath("/", freeBytes, totalBytes);
}

int64_t fileFreeSpace(char drive) {
  uint64_t value = 0;
  return diskSpaceOfDrive(drive, &value, nullptr) ? static_cast<int64_t>(value) : -1;
}

int64_t fileTotalSpace(char drive) {
  uint64_t value = 0;
  return diskSpaceOfDrive(drive, nullptr, &value) ? static_cast<int64_t>(value) : -1;
}

int64_t fileFreeSpaceOfPath(const std::string& path) {
  uint64_t value = 0;
  return diskSpaceOfPath(path, &value, nullptr) ? static_cast<int64_t>(value) : -1;
}

int64_t fileTotalSpaceOfPath(const std::string& path) {
  uint64_t value = 0;
  return diskSpaceOfPath(path, nullptr, &value) ? static_cast<int64_t>(value) : -1;
}

bool fileDiskSpace(char drive, uint64_t* freeBytes, uint64_t* totalBytes) {
  return diskSpaceOfDrive(drive, freeBytes, totalBytes);
}

// ---- Short-handle layer ----

bool fileDiskSpace(char drive, uint32_t* freeBytes, uint32_t* totalBytes) {
  uint64_t freeValue = 0;
  uint64_t totalValue = 0;
  if (!diskSpaceOfDrive(drive, &freeValue, &totalValue)) return false;
  // A 32-bit field cannot carry a modern disk: the largest value it can hold, not the low bits.
  if (freeBytes != nullptr) *freeBytes = saturate32(freeValue);
  if (totalBytes != nullptr) *totalBytes = saturate32(totalValue);
  return true;
}

int16_t fileOpenRead(const char* path) {
  LIBBASE_LOG_STREAM(LEV_DEBUG, "cDefault", "filename = " << (path != nullptr ? path : ""));
  return toShortHandle(fileOpen(internal::resolveShortPath(path), kOpenRead));
}
int16_t fileOpenReadWrite(const char* path) {
  return toShortHandle(fileOpen(internal::resolveShortPath(path), kOpenReadWrite));
}
int16_t fileOpenWrite(const char* path) { return toShortHandle(fileOpen(internal::resolveShortPath(path), kOpenWrite)); }
bool fileClose(int16_t handle) { return fileClose(static_cast<int>(handle)); }
bool fileFlush(int16_t handle) { return fileFlush(static_cast<int>(handle)); }
bool fileChangeSize(int16_t handle, uint32_t size) { return fileChangeSize(static_cast<int>(handle), size); }
bool fileEof(int16_t handle) { return fileEof(static_cast<int>(handle)); }
bool fileStepBack(int16_t handle) { return fileStepBack(static_cast<int>(handle)); }
bool fileSeek(int16_t handle, int32_t offset) { return fileSeek(static_cast<int>(handle), offset); }
bool fileSeekRelative(int16_t handle, int32_t offset) { return fileSeekRelative(static_cast<int>(handle), offset); }

int32_t fileTell(int16_t handle) {
  const int64_t position = fileTell(static_cast<int>(handle));
  return position > std::numeric_limits<int32_t>::max() ? -1 : static_cast<int32_t>(position);
}

bool fileWriteByte(int16_t handle, uint8_t byte) { return fileWriteByte(static_cast<int>(handle), byte); }

bool fileGetSize(int16_t handle, uint32_t* size) {
  uint64_t value = 0;
  const bool ok = fileGetSize(static_cast<int>(handle), value);
  if (size != nullptr) *size = saturate32(value);
  return ok;
}

bool fileRead(int16_t handle, void* buffer, int16_t count) {
  return fileRead(static_cast<int>(handle), buffer, static_cast<int32_t>(count));
}
bool fileRead(int16_t handle, void* buffer, int32_t count) { return fileRead(static_cast<int>(handle), buffer, count); }
bool fileWrite(int16_t handle, const void* data, int16_t count) {
  return fileWrite(static_cast<int>(handle), data, static_cast<int32_t>(count));
}
bool fileWrite(int16_t handle, const void* data, int32_t count) { return fileWrite(static_cast<int>(handle), data, count); }

bool fileGetChar(int16_t handle, uint8_t* byte) {
  uint8_t value = 0;
  const bool ok = fileGetChar(static_cast<int>(handle), value);
  if (byte != nullptr) *byte = value;
  return ok;
}

bool fileReadLine(int16_t handle, char* buffer, uint8_t size) {
  std::string line;
  const int32_t maximum = (buffer == nullptr || size == 0) ? 0 : size - 1;
  const bool ok = fileReadLine(static_cast<int>(handle), line, maximum);
  if (buffer != nullptr && size > 0) {
    std::memcpy(buffer, line.data(), line.size());
    buffer[line.size()] = '\0';
  }
  return ok;
}

bool fileWriteLine(int16_t handle, const char* text) { return fileWriteLine(static_cast<int>(handle), stringFromCString(text)); }

bool fileRename(const char* oldPath, const char* newPath) {
  return fileRename(internal::resolveShortPath(oldPath), internal::resolveShortPath(newPath));
}
bool fileDelete(const char* path) { return fileDelete(internal::resolveShortPath(path)); }
bool fileExists(const char* path) { return fileExists(internal::resolveShortPath(path)); }
bool directoryExists(const char* path) { return directoryExists(internal::resolveShortPath(path)); }
bool fileCopy(const char* destination, const char* source) {
  return fileCopyNoOverwrite(internal::resolveShortPath(destination), internal::resolveShortPath(source));
}

bool fileWriteAll(const char* path, const void* buffer, uint32_t length) {
  if (length > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) return false;
  const int fd = fileOpen(internal::resolveShortPath(path), kOpenReadWrite);
  if (fd < 0) return false;
  // Cut to the new length, so that a shorter buffer does not leave the old file's tail behind.
  const bool ok = fileWrite(fd, buffer, static_cast<int32_t>(length)) && fileChangeSize(fd, length);
  return fileClose(fd) && ok;
}

uint32_t fileReadAll(const char* path, void* buffer, uint32_t capacity) {
  const int16_t handle = fileOpenRead(path);
  if (handle < 0) return 0;
  uint32_t size = 0;
  bool ok = fileGetSize(handle, &size) && size <= capacity &&
            size <= static_cast<uint32_t>(std::numeric_limits<int32_t>::max());
  if (ok) ok = fileRead(handle, buffer, static_cast<int32_t>(size));
  ok = fileClose(handle) && ok;
  return ok ? size : 0;
}

}  // namespace filefunc
