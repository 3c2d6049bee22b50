// Folder creation, the logical working folder, the current drive, directory search and deletion walks.
#include "platform/linux/base/src/files/filefunc.h"

#include "platform/linux/base/src/util/logSeam.h"
#include "platform/linux/base/src/files/filefuncInternal.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace filefunc {

namespace {
const char* const kCategory = "cfilefunc";

std::atomic<char>& currentDrive() {
  static std::atomic<char> drive{'/'};
  return drive;
}

// The one process-wide search of fileFindFirst and fileFindNext.
struct SearchState {
  std::mutex lock;
  std::vector<std::string> paths;
  std::size_t position = 0;
};

SearchState& searchState() {
  static SearchState state;
  return state;
}

// A glob path's record; the name comes from the path also when the entry cannot be examined (a
// dangling link), so that a record never stands for its folder.
TFileInfo infoOfMatch(const std::string& path) {
  TFileInfo info = fileGetInfo(path);
  info.name = pathBasename(path);
  return info;
}

bool isLink(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Matches of a pattern, globbed below a folder taken literally (empty: the pattern as it is).
std::vector<TFileInfo> findBelow(const std::string& folder, const std::string& pattern, const std::string& namePrefix) {
  const std::string normalised = expandHomePath(pattern);
  const std::string full = folder.empty() || pathIsAbsolute(normalised)
                               ? normalised
                               : combinePath(internal::globEscape(folder), normalised);
  std::vector<TFileInfo> found;
  for (const std::string& path : globPaths(full, false)) {
    TFileInfo info = infoOfMatch(path);
    info.name = namePrefix + info.name;
    found.push_back(info);
  }
  return found;
}

// The folder's entries that "*" would match (names beginning with "." are left out).
std::vector<TFileInfo> visibleEntries(const std::string& folder) {
  std::vector<TFileInfo> entries;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return entries;
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    entries.push_back(infoOfMatch(combinePath(folder, entry->d_name)));
  }
  ::closedir(dir);
  return entries;
}

// Creates a missing working folder; an empty one stands for the process's own.
std::string enterWorkingFolder(const std::string& workingFolder) {
  const std::string folder = expandHomePath(workingFolder);
  if (!folder.empty() && !directoryExists(folder)) directoryCreate(folder);
  return folder;
}

std::string inFolder(const std::string& folder, const std::string& path) {
  return folder.empty() ? path : combinePath(folder, path);
}

}  // namespace

namespace internal {
// A whole tree, hidden entries and read-only files included; links are unlinked, never followed.
bool deleteTree(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir != nullptr) {
    while (const dirent* entry = ::readdir(dir)) {
      const char* name = entry->d_name;
      if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
      const std::string path = combinePath(folder, name);
      struct stat st;
      if (::lstat(path.c_str(), &st) != 0) continue;
      if (S_ISDIR(st.st_mode)) deleteTree(path);
      else fileDelete(path);
    }
    ::closedir(dir);
  }
  return fileDelete(folder);
}
}  // namespace internal

// ---- Folders ----

bool directoryCreate(const std::string& path) {
  const std::string normalised = expandHomePath(path);
  if (normalised.empty()) return true;
  std::string built;
  std::size_t position = 0;
  if (normalised[0] == '/') {
    built = "/";
    position = 1;
  }
  bool ok = true;
  while (position < normalised.size()) {
    const std::size_t slash = normalised.find('/', position);
    const std::string part = normalised.substr(position, slash == std::string::npos ? std::string::npos : slash - position);
    if (part.empty()) {  // two separators in a row
      ok = false;
      break;
    }
    built = combinePath(built, part);
    if (!isDirectory(built, true)) {
      if (::mkdir(built.c_str(), 0755) == 0) {
        syncParentDirectory(built);
      } else if (!(errno == EEXIST && isDirectory(built, true))) {
        ok = false;
        break;
      }
    }
    if (slash == std::string::npos) break;
    position = slash + 1;
  }
  syncParentDirectory(normalised);
  return ok;
}

bool changeDirectory(const std::string& path) {
  std::string folder = expandHomePath(path);
  if (!pathIsAbsolute(folder)) folder = combinePath(getCurrentDirectory(), folder);
  const std::string resolved = realPath(folder);
  if (resolved.empty() || !isDirectory(resolved, true)) return false;
  internal::setLogicalWorkingFolder(resolved);
  return true;
}

bool getCurrentDirectory(char, std::string& folder) {
  const std::string logical = internal::logicalWorkingFolder();
  if (!logical.empty()) {
    folder = logical;
    return true;
  }
  const std::string current = internal::processWorkingFolder();
  if (current.empty()) return false;
  folder = current;
  return true;
}

std::string getCurrentDirectory() {
  std::string folder;
  getCurrentDirectory('/', folder);
  return folder;
}

bool fileSetDrive(char drive) {
  currentDrive() = drive;
  return true;
}

bool fileGetDrive(char& drive) {
  drive = currentDrive();
  return true;
}

// ---- Directory search ----

bool fileFindFirst(TFileInfo& info, const std::string& pattern) {
  SearchState& state = searchState();
  std::lock_guard<std::mutex> guard(state.lock);
  state.paths = globPaths(expandHomePath(pattern), false);
  state.position = 0;
  if (state.paths.empty()) return false;
  info = infoOfMatch(state.paths[0]);
  return true;
}

bool fileFindNext(TFileInfo& info) {
  SearchState& state = searchState();
  std::lock_guard<std::mutex> guard(state.lock);
  if (state.paths.empty()) return false;
  if (++state.position >= state.paths.size()) {
    state.paths.clear();
    state.position = 0;
    return false;
  }
  info = infoOfMatch(state.paths[state.position]);
  return true;
}

bool fileFind(const std::string& pattern, std::vector<TFileInfo>& found, bool withFolder) {
  // A search of its own: an ongoing fileFindFirst/fileFindNext walk is not disturbed.
  const std::vector<TFileInfo> matches = findBelow(std::string(), pattern, withFolder ? pathDirnameExpanded(pattern, true) : std::string());
  found.insert(found.end(), matches.begin(), matches.end());
  return !matches.empty();
}

bool directoryIsEmpty(const std::string& path) {
  const std::string folder = expandHomePath(path);
  return !directoryExists(folder) || visibleEntries(folder).empty();
}

std::vector<TFileInfo> collectFiles(const std::vector<std::string>& patterns, const std::string& workingFolder) {
  const std::string folder = enterWorkingFolder(workingFolder);
  std::vector<TFileInfo> found;
  for (const std::string& pattern : patterns) {
    const std::vector<TFileInfo> matches = findBelow(folder, pattern, pathDirnameExpanded(pattern, true));
    found.insert(found.end(), matches.begin(), matches.end());
  }
  return found;
}

std::vector<std::string> collectFileNames(const std::vector<std::string>& patterns, const std::string& workingFolder) {
  std::vector<std::string> names;
  for (const TFileInfo& info : collectFiles(patterns, workingFolder)) names.push_back(info.name);
  return names;
}

// ---- Deletion ----

bool deleteFiles(const std::vector<std::string>& patterns, const std::string& workingFolder) {
  const std::string folder = enterWorkingFolder(workingFolder);
  bool result = true;
  for (const TFileInfo& entry : collectFiles(patterns, folder)) {
    const std::string path = inFolder(folder, entry.name);
    const bool ok = isDirectory(path, false) ? internal::deleteTree(path) : fileDelete(path);
    result = result && ok;
  }
  return result;
}

bool deleteFilesMatching(const std::string& folder, const std::string& pattern, bool recursive, bool force) {
  const std::string base = expandHomePath(folder);
  return deleteDirectoryEntries(base, pattern, recursive, force, findBelow(base, pattern, std::string()));
}

bool deleteDirectoryEntries(const std::string& folder, const std::string& pattern, bool recursive, bool force,
                            const std::vector<TFileInfo>& entries) {
  const std::string base = expandHomePath(folder);
  bool result = true;
  for (const TFileInfo& entry : entries) {
    const std::string path = base + "/" + entry.name;
    bool allowed = true;
    // A link is removed as it stands: what it points to is not part of this folder.
    if (!isLink(path)) {
      if ((entry.attributes & TFileInfo::kReadOnly) != 0 && !force) {
        allowed = false;
      } else if (TFileInfo::isFolder(entry.attributes)) {
        const std::vector<TFileInfo> contents = visibleEntries(path);
        if (!contents.empty())
          allowed = recursive && deleteDirectoryEntries(path, std::string(), recursive, force, contents);
      }
    }
    if (allowed) {
      fileDelete(path);
    } else {
      result = false;
      LIBBASE_LOG_STREAM(LEV_DEBUG, kCategory, "Access denied: Unable to delete " << path);
    }
  }
  if (recursive && !pattern.empty()) {
    for (const TFileInfo& entry : visibleEntries(base)) {
      const std::string sub = base + "/" + entry.name;
      if (!isDirectory(sub, false)) continue;
      const std::vector<TFileInfo> matches = findBelow(sub, pattern, std::string());
      if (!matches.empty() && !deleteDirectoryEntries(sub, pattern, recursive, force, matches)) result = false;
    }
  }
  return result;
}

// ---- Short-handle layer ----

bool directoryCreate(const char* path) { return directoryCreate(internal::resolveShortPath(path)); }
bool changeDirectory(const char* path) { return changeDirectory(internal::resolveShortPath(path)); }

bool getCurrentDirectory(char drive, char* buffer, uint32_t size) {
  std::string folder;
  if (!getCurrentDirectory(drive, folder)) return false;
  if (buffer != nullptr && size > 0) {
    const std::size_t count = folder.size() + 1 < size ? folder.size() + 1 : size;
    std::memcpy(buffer, folder.c_str(), count);
    buffer[size - 1] = '\0';
  }
  return true;
}

bool fileGetDrive(char* drive) {
  if (drive != nullptr) *drive = currentDrive();
  return true;
}

namespace {
void fillRecord(TFindRecord* record, const TFileInfo& info) {
  if (record == nullptr) return;
  record->attributes = info.attributes;
  record->time = info.time;
  record->date = info.date;
  record->size = info.size;
  std::memset(record->name, 0, sizeof record->name);
  std::strncpy(record->name, info.name.c_str(), sizeof record->name - 1);
}
}  // namespace

bool fileFindFirst(TFindRecord* record, const char* pattern) {
  TFileInfo info;
  if (!fileFindFirst(info, internal::resolveShortPath(pattern))) return false;
  fillRecord(record, info);
  return true;
}

bool fileFindNext(TFindRecord* record) {
  TFileInfo info;
  if (!fileFindNext(info)) return false;
  fillRecord(record, info);
  return true;
}

}  // namespace filefunc
