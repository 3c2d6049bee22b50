// Stored versions as files: <folder>/<NAME as 16 hex digits>/<label as 14 hex digits>.pool.
#include "sim/vt/server/vtVersionStore.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace SimVt {

namespace {

constexpr size_t kLargestStoredPool = 64u * 1024u * 1024u;

std::string hex(const uint8_t* p, size_t n) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    out += digits[p[i] >> 4];
    out += digits[p[i] & 15];
  }
  return out;
}

bool unhex(const std::string& text, std::string& out) {
  if (text.size() % 2 != 0) return false;
  out.clear();
  for (size_t i = 0; i < text.size(); i += 2) {
    unsigned v = 0;
    if (std::sscanf(text.substr(i, 2).c_str(), "%2X", &v) != 1) return false;
    out += static_cast<char>(v);
  }
  return true;
}

bool makeFolder(const std::string& path) { return ::mkdir(path.c_str(), 0755) == 0 || errno == EEXIST; }

}  // namespace

std::string TVersionStore::nameFolder(uint64_t name) const {
  char text[17];
  std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(name));
  return folder_ + "/" + text;
}

std::string TVersionStore::pathOf(uint64_t name, const TVersionLabel& label) const {
  return nameFolder(name) + "/" + hex(reinterpret_cast<const uint8_t*>(label.data()), label.size()) + ".pool";
}

std::vector<TVersionLabel> TVersionStore::labels(uint64_t name) const {
  std::vector<TVersionLabel> out;
  if (folder_.empty()) return out;
  DIR* dir = ::opendir(nameFolder(name).c_str());
  if (dir == nullptr) return out;
  std::vector<std::string> files;
  while (dirent* e = ::readdir(dir)) {
    const std::string file = e->d_name;
    if (file.size() == 14 + 5 && file.compare(14, 5, ".pool") == 0) files.push_back(file.substr(0, 14));
  }
  ::closedir(dir);
  std::sort(files.begin(), files.end());
  for (const std::string& f : files) {
    std::string label;
    if (unhex(f, label) && label.size() == 7) out.push_back(label);
  }
  return out;
}

bool TVersionStore::exists(uint64_t name, const TVersionLabel& label) const {
  struct stat st {};
  return !folder_.empty() && ::stat(pathOf(name, label).c_str(), &st) == 0;
}

bool TVersionStore::store(uint64_t name, const TVersionLabel& label, const std::vector<uint8_t>& records,
                          std::string& error) {
  if (folder_.empty()) {
    error = "no version folder";
    return false;
  }
  if (!makeFolder(folder_) || !makeFolder(nameFolder(name))) {
    error = "cannot make the version folder: " + std::string(std::strerror(errno));
    return false;
  }
  const std::string path = pathOf(name, label);
  const std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(records.data()), static_cast<std::streamsize>(records.size()));
    if (!out) {
      error = "cannot write " + temp;
      ::unlink(temp.c_str());
      return false;
    }
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    error = "cannot rename " + temp + ": " + std::strerror(errno);
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

bool TVersionStore::load(uint64_t name, const TVersionLabel& label, std::vector<uint8_t>& records,
                         std::string& error) const {
  std::ifstream in(pathOf(name, label), std::ios::binary);
  if (!in) {
    error = "no such version";
    return false;
  }
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size < 0 || static_cast<uint64_t>(size) > kLargestStoredPool) {
    error = "stored version of unusable size";
    return false;
  }
  in.seekg(0);
  records.resize(static_cast<size_t>(size));
  in.read(reinterpret_cast<char*>(records.data()), size);
  if (!in) {
    error = "cannot read the stored version";
    return false;
  }
  return true;
}

bool TVersionStore::remove(uint64_t name, const TVersionLabel& label) {
  return !folder_.empty() && ::unlink(pathOf(name, label).c_str()) == 0;
}

}  // namespace SimVt
