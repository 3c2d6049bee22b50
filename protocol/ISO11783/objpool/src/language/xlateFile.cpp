// File access of the language module: plain names inside the languages folder, matched without regard to letter case when needed.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <limits>

#include "platform/linux/base/src/files/filefunc.h"
#include "protocol/ISO11783/objpool/src/language/xlate.h"

namespace {

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// A name that stays inside the folder: not empty, no folder part, not "." or "..".
bool plainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\\') == std::string::npos && name.find('\0') == std::string::npos;
}

// The path of the folder's regular file with that name, or with a name that differs only in
// letter case (language files may come from a stick written elsewhere); empty for none.
std::string resolve(const std::string& name) {
  if (!plainName(name)) return std::string();
  const std::filesystem::path folder(xlateGetBasePath().empty() ? "." : xlateGetBasePath());
  std::error_code error;
  const std::filesystem::path exact = folder / name;
  if (std::filesystem::is_regular_file(exact, error)) return exact.string();
  const std::string wanted = lower(name);
  std::filesystem::directory_iterator entries(folder, error);
  std::vector<std::string> matches;
  for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
    const std::string entry = entries->path().filename().string();
    if (lower(entry) == wanted && std::filesystem::is_regular_file(entries->path(), error)) matches.push_back(entry);
  }
  if (matches.empty()) return std::string();
  std::sort(matches.begin(), matches.end());
  return (folder / matches.front()).string();
}

}  // namespace

bool xlateFileExists(const std::string& name) { return !resolve(name).empty(); }

int xlateFileOpen(const std::string& name) {
  const std::string path = resolve(name);
  if (path.empty()) return -1;
  return filefunc::fileOpen(path, filefunc::kOpenRead);
}

bool xlateFileSeek(int handle, uint32_t offset) {
  if (handle < 0 || offset > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) return false;
  return filefunc::fileSeek(handle, static_cast<int32_t>(offset));
}

bool xlateFileRead(int handle, void* buffer, uint32_t count) {
  if (handle < 0 || buffer == nullptr || count > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()))
    return false;
  return count == 0 || filefunc::fileRead(handle, buffer, static_cast<int32_t>(count));
}

bool xlateFileSize(int handle, uint32_t& size) {
  uint64_t bytes = 0;
  if (handle < 0 || !filefunc::fileGetSize(handle, bytes) || bytes > std::numeric_limits<uint32_t>::max()) return false;
  size = static_cast<uint32_t>(bytes);
  return true;
}

void xlateFileClose(int handle) {
  if (handle >= 0) filefunc::fileClose(handle);
}
