// Path joining and splitting, folder creation and removal, temporary folders and a backup guard.
#include "platform/linux/base/src/files/pathHelpers.h"

#include "platform/linux/base/src/util/stringFormat.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <glob.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const std::string kSeparator = "/";

// Entries of a folder without "." and ".."; names beginning with "." only when asked for.
std::vector<std::string> folderEntries(const std::string& path, bool withHidden) {
  std::vector<std::string> names;
  DIR* dir = opendir(path.c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = readdir(dir)) {
    const char* name = entry->d_name;
    if (name[0] == '.' && (!withHidden || name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
    names.emplace_back(name);
  }
  closedir(dir);
  return names;
}

// Contents first, then the folder itself. A link (also one to a folder) is only unlinked.
void removeTreeContents(const std::string& path) {
  for (const std::string& name : folderEntries(path, false)) {
    const std::string entry = combinePath(path, name);
    struct stat st;
    if (lstat(entry.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      removeTreeContents(entry);
      rmdir(entry.c_str());
    } else {
      unlink(entry.c_str());
    }
  }
}
}  // namespace

std::string combinePath(const std::string& first, const std::string& second) {
  if (second.empty()) return first;
  if (second[0] == '/') return second;
  if (first.empty()) return second;
  if (first.back() == '/') return first + second;
  return first + kSeparator + second;
}

std::string combinePath(const std::string& a, const std::string& b, const std::string& c) {
  return combinePath(combinePath(a, b), c);
}

std::string combinePath(const std::string& a, const std::string& b, const std::string& c, const std::string& d) {
  return combinePath(combinePath(a, b, c), d);
}

std::string combinePath(const std::string& a, const std::string& b, const std::string& c, const std::string& d,
                        const std::string& e) {
  return combinePath(combinePath(a, b, c, d), e);
}

bool pathIsAbsolute(const std::string& path) { return !path.empty() && path[0] == '/'; }

std::string pathFileName(const std::string& path, bool withoutExtension) {
  const std::size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (withoutExtension) {
    // Only a "." of the file name itself counts; one in a folder name is not an extension.
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.resize(dot);
  }
  return name;
}

std::string pathFolder(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return std::string();
  return path.substr(0, slash);
}

std::string pathFileExtension(const std::string& path, bool withDot) {
  const std::size_t slash = path.rfind('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot < nameStart) return std::string();
  return path.substr(withDot ? dot : dot + 1);
}

std::pair<std::string, std::string> splitFileExtension(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot < nameStart) return {path, std::string()};
  return {path.substr(0, dot), path.substr(dot)};
}

std::string pathSeparatorString() { return kSeparator; }

std::string realPath(const std::string& path) {
  // The C library allocates the result (a PATH_MAX buffer on a 16 KiB thread stack is a quarter of it).
  std::unique_ptr<char, void (*)(void*)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  return resolved ? std::string(resolved.get()) : std::string();
}

bool makeDirectoryPath(const std::string& path) {
  const std::vector<std::string> parts = stringSplit(path, kSeparator);
  if (parts.empty()) return true;
  std::string built = parts[0].empty() ? kSeparator : std::string();
  bool result = true;
  for (const std::string& part : parts) {
    built = combinePath(built, part);
    if (built.empty() || isDirectory(built, true)) continue;
    if (mkdir(built.c_str(), 0755) != 0 && !(errno == EEXIST && isDirectory(built, true))) result = false;
  }
  return result;
}

bool makeTempDirectory(std::string& path) {
  path.clear();
  char buffer[] = "/tmp/toolsmisc-XXXXXX";
  if (mkdtemp(buffer) == nullptr) return false;
  path = buffer;
  return true;
}

int removeDirectory(const std::string& path, bool recursive) {
  struct stat st;
  // The folder itself must be a folder: a link to one is not a tree of ours to empty.
  if (recursive && lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) removeTreeContents(path);
  if (rmdir(path.c_str()) == 0) return 1;
  return errno == ENOTEMPTY || errno == EEXIST ? 2 : 0;
}

bool isRegularFileNoFollow(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isDirectory(const std::string& path, bool followLinks) {
  struct stat st;
  const int rc = followLinks ? stat(path.c_str(), &st) : lstat(path.c_str(), &st);
  return rc == 0 && S_ISDIR(st.st_mode);
}

bool isMountPoint(const std::string& path) {
  const std::string parent = combinePath(path, "..");
  struct stat own;
  struct stat up;
  if (isDirectory(path, true) && lstat(path.c_str(), &own) == 0 && stat(parent.c_str(), &up) == 0 &&
      own.st_dev != up.st_dev)
    return true;
  return path == "/";
}

int64_t fileModificationTime(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return 0;
  return static_cast<int64_t>(st.st_mtime);
}

int64_t pathFileSize(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

std::vector<std::string> globPaths(const std::string& pattern, bool ignoreErrors) {
  std::vector<std::string> paths;
  glob_t result;
  std::memset(&result, 0, sizeof result);
  const int flags = ignoreErrors ? GLOB_NOSORT : (GLOB_NOSORT | GLOB_ERR);
  if (glob(pattern.c_str(), flags, nullptr, &result) == 0) {
    for (std::size_t i = 0; i < result.gl_pathc; ++i) paths.emplace_back(result.gl_pathv[i]);
  }
  globfree(&result);
  return paths;
}

bool renamePath(const std::string& oldPath, const std::string& newPath) {
  return rename(oldPath.c_str(), newPath.c_str()) != -1;
}

bool fileDeleteIfRegular(const std::string& path) {
  if (!isRegularFileNoFollow(path)) return false;
  return unlink(path.c_str()) == 0;
}

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

uint8_t sentenceChecksum(const std::string& sentence) {
  if (sentence.empty()) return 0;
  const std::size_t length = sentence.size();
  std::size_t first = sentence[0] == '$' ? 1 : 0;
  std::size_t end = length;  // one past the last summed character
  if (length > 1 && end >= 2 && sentence[end - 2] == '\r' && sentence[end - 1] == '\n') end -= 2;
  if (length > 2 && end >= 3 && sentence[end - 3] == '*' && isHexDigit(sentence[end - 2]) &&
      isHexDigit(sentence[end - 1]))
    end -= 3;
  if (length > 1 && end >= 1 && sentence[end - 1] == '*') end -= 1;
  uint8_t sum = 0;
  for (std::size_t i = first; i < end; ++i) sum ^= static_cast<uint8_t>(sentence[i]);
  return sum;
}

std::string sentenceChecksumText(const std::string& sentence) {
  const uint8_t sum = sentenceChecksum(sentence);
  std::string text = numberToBaseString(sum, 16, true);
  if (sum < 16) text.insert(text.begin(), '0');
  return text;
}

TFileBackupGuard::TFileBackupGuard(const std::string& path) : name_(path) {
  // Without an earlier file nothing is backed up; the guard still works.
  renamePath(name_, name_ + "~");
}

TFileBackupGuard::~TFileBackupGuard() {
  // A guard left without a commit (an early return, an exception) must not keep a half-written file.
  release(false);
}

void TFileBackupGuard::release(bool commit) {
  if (!active_) return;
  restore_ = restore_ || !commit;
  active_ = false;
  const std::string backup = name_ + "~";
  if (restore_) {
    fileDeleteIfRegular(name_);
    renamePath(backup, name_);
  } else {
    fileDeleteIfRegular(backup);
  }
}
