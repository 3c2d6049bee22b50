// Naming, scanning and rotation of a numbered log series.
#include "base/src/logfiles/numberedLogSeries.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <set>

#include "platform/linux/base/src/files/filefunc.h"

namespace libbase {

bool isDecimalNumber(const std::string& text) {
  if (text.empty()) return false;
  for (const char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

bool toUnsigned32(const std::string& text, uint32_t& value) {
  if (!isDecimalNumber(text)) return false;
  uint64_t result = 0;
  for (const char c : text) {
    result = result * 10 + static_cast<uint64_t>(c - '0');
    if (result > UINT32_MAX) return false;
  }
  value = static_cast<uint32_t>(result);
  return true;
}

NumberedLogSeries::NumberedLogSeries(const std::string& path) {
  const std::string expanded = filefunc::expandHomePath(path);
  const std::size_t slash = expanded.rfind('/');
  if (slash == std::string::npos)
    m_folder = "./";
  else if (slash == 0)
    m_folder = "/";
  else
    m_folder = expanded.substr(0, slash) + "/";
  const std::string name = slash == std::string::npos ? expanded : expanded.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  m_prefix = (dot == std::string::npos ? name : name.substr(0, dot)) + "_";
  m_extension = dot == std::string::npos ? std::string() : name.substr(dot);
  m_pathPrefix = m_folder + m_prefix;
}

std::string NumberedLogSeries::filePath(uint32_t number) const {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%05u", number);
  return m_pathPrefix + digits + m_extension;
}

std::vector<NumberedLogSeries::TEntry> NumberedLogSeries::list() const {
  std::vector<TEntry> entries;
  DIR* dir = ::opendir(m_folder.c_str());
  if (dir == nullptr) return entries;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    // prefix + "*" + extension, matched as text: the log's own name never acts as a pattern.
    if (name.size() < m_prefix.size() + m_extension.size()) continue;
    if (name.compare(0, m_prefix.size(), m_prefix) != 0) continue;
    if (name.compare(name.size() - m_extension.size(), m_extension.size(), m_extension) != 0) continue;
    std::string digits = name.substr(m_prefix.size());
    const std::size_t dot = digits.rfind('.');
    if (dot != std::string::npos) digits.erase(dot);
    uint32_t number = 0;
    if (!toUnsigned32(digits, number)) continue;
    struct stat st;
    if (::stat((m_folder + name).c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
    entries.push_back(TEntry{number, name});
  }
  ::closedir(dir);
  return entries;
}

TLogWindow NumberedLogSeries::scan(uint32_t maxFiles) const {
  std::set<std::string> undeletable;
  for (;;) {
    TLogWindow window;
    window.count = 0;
    window.first = UINT32_MAX;
    window.last = 0;
    std::string oldest;
    for (const TEntry& entry : list()) {
      if (undeletable.count(entry.name) != 0) continue;
      ++window.count;
      if (entry.number > window.last) window.last = entry.number;
      if (window.count == 1 || entry.number < window.first) {
        window.first = entry.number;
        oldest = entry.name;
      }
    }
    if (window.count == 0) return TLogWindow();
    if (static_cast<uint64_t>(window.first) + maxFiles > window.last) return window;
    // Each round deletes one file or gives one up, so the loop ends.
    if (!filefunc::fileDelete(m_folder + oldest)) undeletable.insert(oldest);
  }
}

uint32_t NumberedLogSeries::nextFreeNumber(uint32_t last) const {
  uint32_t number = last;
  struct stat st;
  do {
    if (number == UINT32_MAX) return number;
    ++number;
  } while (::lstat(filePath(number).c_str(), &st) == 0);
  return number;
}

void NumberedLogSeries::advanceWindow(TLogWindow& window, uint32_t maxFiles) const {
  while (static_cast<uint64_t>(window.first) + maxFiles <= window.last) {
    const std::string oldest = filePath(window.first);
    // A gap in the numbers, or a file the scan had to leave, was never counted.
    if (filefunc::fileExists(oldest) && filefunc::fileDelete(oldest) && window.count > 0) --window.count;
    ++window.first;
  }
  ++window.count;
}

}  // namespace libbase
