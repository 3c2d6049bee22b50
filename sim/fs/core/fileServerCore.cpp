// The test file server's engine: ISO 11783-13 requests answered from a folder, faults on request.
#include "sim/fs/core/fileServerCore.h"

#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "protocol/ISO11783/base/src/fileclient/fileServerMessages.h"

namespace SimFs {

namespace fsm = Isobus::fsmsg;
namespace stdfs = std::filesystem;

namespace {

enum : uint8_t {
  kErrAccessDenied = 1,
  kErrTooManyOpen = 3,
  kErrNotFound = 4,
  kErrInvalidHandle = 5,
  kErrWriteFailed = 9,
  kErrReadFailed = 11,
  kErrNotSupported = 12,
  kErrInvalidLength = 42,
  kErrEndOfFile = 45
};

constexpr uint8_t kAttrReadOnly = 0x01;
constexpr uint8_t kAttrDirectory = 0x10;
constexpr uint8_t kAttrVolume = 0x20;

std::vector<uint8_t> base(uint8_t code, uint8_t tan, uint8_t error) { return {code, tan, error}; }

void pad(std::vector<uint8_t>& out) {
  if (out.size() < 8) out.resize(8, 0xFF);
}

// FAT-style date and time of a modification time.
void dateTime(time_t t, uint16_t& date, uint16_t& tm) {
  struct tm local {};
  localtime_r(&t, &local);
  date = static_cast<uint16_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
  tm = static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
}

bool textAt(const uint8_t* data, std::size_t length, std::size_t at, std::string& out) {
  if (at + 2 > length) return false;
  const uint16_t n = fsm::getU16(data + at);
  if (at + 2 + n > length) return false;
  out.assign(reinterpret_cast<const char*>(data + at + 2), n);
  return true;
}

}  // namespace

FileServerCore::FileServerCore(const TServerOptions& options) : m_options(options) {}

FileServerCore::~FileServerCore() {
  for (auto& entry : m_files) {
    if (entry.second.fd >= 0) ::close(entry.second.fd);
  }
}

std::vector<uint8_t> FileServerCore::statusMessage() const {
  std::vector<uint8_t> out{fsm::kStatus, static_cast<uint8_t>(m_files.empty() ? 0 : 1),
                           static_cast<uint8_t>(std::min<std::size_t>(m_files.size(), 255))};
  pad(out);
  return out;
}

std::size_t FileServerCore::requestCount(uint8_t code) const {
  const auto it = m_counts.find(code);
  return it == m_counts.end() ? 0 : it->second;
}

std::vector<std::string> FileServerCore::volumeNames() const {
  std::vector<std::string> names;
  std::error_code ec;
  for (stdfs::directory_iterator it(m_options.root, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_directory(ec)) names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string FileServerCore::localPath(const std::string& isoPath, std::string* pattern) const {
  std::string path = isoPath;
  std::string local = m_options.root;
  std::size_t pos = 0;
  if (path.compare(0, 2, "\\\\") == 0) {
    if (!m_options.multiVolume) return std::string();
    pos = 2;
  } else if (m_options.multiVolume) {
    // Without a volume the path is taken on the first volume.
    const std::vector<std::string> names = volumeNames();
    if (names.empty()) return std::string();
    local += "/" + names.front();
  }
  std::vector<std::string> parts;
  std::string part;
  for (; pos <= path.size(); ++pos) {
    if (pos == path.size() || path[pos] == '\\') {
      if (!part.empty() && part != ".") parts.push_back(part);
      part.clear();
    } else {
      part += path[pos];
    }
  }
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string& p = parts[i];
    if (p == ".." || p.find('/') != std::string::npos || p.find('\0') != std::string::npos) return std::string();
    const bool wild = p.find_first_of("*?") != std::string::npos;
    if (wild) {
      if (i + 1 != parts.size() || pattern == nullptr) return std::string();
      *pattern = p;
      break;
    }
    local += "/" + p;
  }
  return local;
}

std::vector<uint8_t> FileServerCore::handleRequest(const uint8_t* data, std::size_t length) {
  if (data == nullptr || length == 0) return {};
  ++m_counts[data[0]];
  std::vector<uint8_t> out = answer(data, length);
  if (out.empty()) return out;
  for (auto it = m_faults.begin(); it != m_faults.end(); ++it) {
    if (it->code != 0xFF && it->code != out[0]) continue;
    if (out[0] == fsm::kStatus || out[0] == fsm::kProperties || out[0] == fsm::kVolumeStatus) {
      if (it->code == 0xFF) continue;  // "any" means the TAN responses only
    }
    const TFault fault = *it;
    if (--it->remaining <= 0) m_faults.erase(it);
    switch (fault.kind) {
      case TFault::drop: return {};
      case TFault::truncate: out.resize(std::min(out.size(), fault.length)); return out;
      case TFault::error:
        if (out.size() >= 3) {
          out.resize(3);
          out[2] = fault.errorCode;
          // The fields after the error keep their places, as a server sends them.
          out.resize(8, 0xFF);
          if (out[0] == fsm::kReadFile || out[0] == fsm::kWriteFile) out[3] = out[4] = 0;
        }
        return out;
    }
  }
  return out;
}

std::vector<uint8_t> FileServerCore::answer(const uint8_t* data, std::size_t length) {
  const uint8_t code = data[0];
  const uint8_t tan = length > 1 ? data[1] : 0xFF;
  std::vector<uint8_t> out;
  switch (code) {
    case fsm::kStatus:  // connection maintenance: no answer
      return {};
    case fsm::kProperties:
      if (!m_options.answerProperties) return {};
      out = {fsm::kProperties, m_options.version, m_options.maxOpenFiles,
             static_cast<uint8_t>(m_options.multiVolume ? 1 : 0)};
      break;
    case fsm::kVolumeStatus: {
      std::string name;
      if (!textAt(data, length, 2, name)) return {};
      out = {fsm::kVolumeStatus, 0 /* present */, 255, 0xFF};
      fsm::putU16(out, static_cast<uint16_t>(name.size()));
      out.insert(out.end(), name.begin(), name.end());
      break;
    }
    case fsm::kCurrentDirectory: {
      out = base(code, tan, 0);
      fsm::putU32(out, 0x10000000);
      fsm::putU32(out, 0x08000000);
      const std::vector<std::string> names = volumeNames();
      const std::string dir = m_options.multiVolume && !names.empty() ? "\\\\" + names.front() + "\\" : "\\";
      fsm::putU16(out, static_cast<uint16_t>(dir.size()));
      out.insert(out.end(), dir.begin(), dir.end());
      break;
    }
    case fsm::kChangeDirectory: {
      std::string path;
      if (!textAt(data, length, 2, path)) return base(code, tan, kErrInvalidLength);
      const std::string local = localPath(path, nullptr);
      out = base(code, tan, !local.empty() && stdfs::is_directory(local) ? 0 : kErrNotFound);
      break;
    }
    case fsm::kOpenFile: {
      std::string path;
      if (length < 3 || !textAt(data, length, 3, path)) {
        out = base(code, tan, kErrInvalidLength);
        out.push_back(0xFF);
        out.push_back(0);
        break;
      }
      out = openFile(tan, data[2], path);
      break;
    }
    case fsm::kSeekFile: {
      if (length < 8) return base(code, tan, kErrInvalidLength);
      auto it = m_files.find(data[2]);
      out = base(code, tan, 0);
      out.push_back(0xFF);
      if (it == m_files.end() || it->second.directory) {
        out[2] = kErrInvalidHandle;
        fsm::putU32(out, 0);
        break;
      }
      const int64_t offset = static_cast<int32_t>(fsm::getU32(data + 4));
      struct stat st {};
      fstat(it->second.fd, &st);
      const int64_t from = data[3] == 0 ? 0 : data[3] == 2 ? st.st_size : static_cast<int64_t>(it->second.position);
      const int64_t target = from + offset;
      if (target < 0) out[2] = 44;
      else it->second.position = static_cast<uint64_t>(target);
      fsm::putU32(out, static_cast<uint32_t>(it->second.position));
      break;
    }
    case fsm::kReadFile:
      if (length < 5) return base(code, tan, kErrInvalidLength);
      out = readFile(tan, data[2], fsm::getU16(data + 3));
      break;
    case fsm::kWriteFile: {
      if (length < 5) return base(code, tan, kErrInvalidLength);
      auto it = m_files.find(data[2]);
      uint16_t count = fsm::getU16(data + 3);
      out = base(code, tan, 0);
      if (it == m_files.end() || it->second.directory || (it->second.flags & 3) == 0) {
        out[2] = it == m_files.end() ? kErrInvalidHandle : kErrAccessDenied;
        fsm::putU16(out, 0);
        break;
      }
      if (5u + count > length) count = static_cast<uint16_t>(length - 5);
      const ssize_t n = pwrite(it->second.fd, data + 5, count, static_cast<off_t>(it->second.position));
      if (n < 0) {
        out[2] = kErrWriteFailed;
        fsm::putU16(out, 0);
        break;
      }
      it->second.position += static_cast<uint64_t>(n);
      fsm::putU16(out, static_cast<uint16_t>(n));
      break;
    }
    case fsm::kCloseFile: {
      if (length < 3) return base(code, tan, kErrInvalidLength);
      auto it = m_files.find(data[2]);
      out = base(code, tan, it == m_files.end() ? kErrInvalidHandle : 0);
      if (it != m_files.end()) {
        if (it->second.fd >= 0) ::close(it->second.fd);
        m_files.erase(it);
      }
      break;
    }
    case fsm::kDeleteFile: {
      std::string path;
      if (length < 3 || !textAt(data, length, 3, path)) return base(code, tan, kErrInvalidLength);
      const std::string local = localPath(path, nullptr);
      std::error_code ec;
      out = base(code, tan, !local.empty() && stdfs::is_regular_file(local) && stdfs::remove(local, ec) ? 0 : kErrNotFound);
      break;
    }
    case fsm::kGetAttributes: {
      std::string path;
      out = base(code, tan, 0);
      const std::string local = textAt(data, length, 2, path) ? localPath(path, nullptr) : std::string();
      struct stat st {};
      if (local.empty() || stat(local.c_str(), &st) != 0) {
        out[2] = kErrNotFound;
        out.push_back(0);
        fsm::putU32(out, 0);
        break;
      }
      uint8_t attributes = S_ISDIR(st.st_mode) ? kAttrDirectory : 0;
      if (access(local.c_str(), W_OK) != 0) attributes |= kAttrReadOnly;
      out.push_back(attributes);
      fsm::putU32(out, static_cast<uint32_t>(st.st_size) + (S_ISDIR(st.st_mode) ? 0 : m_sizeLie));
      break;
    }
    case fsm::kSetAttributes:
      out = base(code, tan, kErrNotSupported);
      break;
    case fsm::kGetDateTime: {
      std::string path;
      out = base(code, tan, 0);
      const std::string local = textAt(data, length, 2, path) ? localPath(path, nullptr) : std::string();
      struct stat st {};
      uint16_t date = 0;
      uint16_t tm = 0;
      if (local.empty() || stat(local.c_str(), &st) != 0) out[2] = kErrNotFound;
      else dateTime(st.st_mtime, date, tm);
      fsm::putU16(out, date);
      fsm::putU16(out, tm);
      break;
    }
    default:
      out = base(code, tan, kErrNotSupported);
      break;
  }
  pad(out);
  return out;
}

std::vector<uint8_t> FileServerCore::openFile(uint8_t tan, uint8_t flags, const std::string& path) {
  std::vector<uint8_t> out = base(fsm::kOpenFile, tan, 0);
  if (m_options.traceOpens) {
    // What a client asked for, so that a test can tell which files it read.
    std::string shown;
    for (char ch : path) shown += (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) ? '?' : ch;
    std::printf("sim-fileserver: open %s (flags %u)\n", shown.c_str(), static_cast<unsigned>(flags));
    std::fflush(stdout);
  }
  auto fail = [&](uint8_t error) {
    out[2] = error;
    out.push_back(0xFF);
    out.push_back(0);
    return out;
  };
  if (m_files.size() >= m_options.maxOpenFiles) return fail(kErrTooManyOpen);
  while (m_files.count(m_nextHandle) != 0 || m_nextHandle == 0xFF) ++m_nextHandle;
  TOpenFile f;
  f.flags = flags;
  if ((flags & 3) == 3) {
    f.directory = true;
    if (path == "\\\\") {
      if (!m_options.multiVolume) return fail(kErrNotFound);
      f.volumeList = true;
      listVolumes(f);
    } else {
      std::string pattern;
      const std::string local = localPath(path, &pattern);
      if (local.empty() || !stdfs::is_directory(local)) return fail(kErrNotFound);
      listFolder(f, local, pattern);
    }
  } else {
    const std::string local = localPath(path, nullptr);
    if (local.empty()) return fail(kErrNotFound);
    int mode = (flags & 3) == 0 ? O_RDONLY : (flags & 3) == 1 ? O_WRONLY : O_RDWR;
    if (flags & 4) mode |= O_CREAT;
    if (flags & 8) mode |= O_APPEND;
    f.fd = ::open(local.c_str(), mode | O_CLOEXEC, 0644);
    if (f.fd < 0) return fail(errno == ENOENT ? kErrNotFound : kErrAccessDenied);
    struct stat st {};
    fstat(f.fd, &st);
    if (S_ISDIR(st.st_mode)) {
      ::close(f.fd);
      return fail(kErrAccessDenied);
    }
    if (flags & 8) f.position = static_cast<uint64_t>(st.st_size);
    f.local = local;
  }
  const uint8_t handle = m_nextHandle++;
  m_files[handle] = std::move(f);
  out.push_back(handle);
  out.push_back(m_files[handle].directory ? kAttrDirectory : 0);
  return out;
}

void FileServerCore::listFolder(TOpenFile& f, const std::string& local, const std::string& pattern) {
  std::vector<stdfs::directory_entry> found;
  std::error_code ec;
  for (stdfs::directory_iterator it(local, ec), end; !ec && it != end; it.increment(ec)) found.push_back(*it);
  std::sort(found.begin(), found.end(), [](const stdfs::directory_entry& a, const stdfs::directory_entry& b) {
    return a.path().filename() < b.path().filename();
  });
  for (const auto& e : found) {
    const std::string name = e.path().filename().string();
    if (!pattern.empty() && fnmatch(pattern.c_str(), name.c_str(), 0) != 0) continue;
    struct stat st {};
    if (stat(e.path().c_str(), &st) != 0) continue;
    fsm::TRawDirEntry d;
    d.name = name;
    d.attributes = S_ISDIR(st.st_mode) ? kAttrDirectory : 0;
    dateTime(st.st_mtime, d.date, d.time);
    d.size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint32_t>(st.st_size);
    std::vector<uint8_t> bytes;
    fsm::putDirEntry(bytes, d);
    f.entries.push_back(std::move(bytes));
  }
  for (const std::string& name : m_hostileEntries) {
    fsm::TRawDirEntry d;
    d.name = name;
    d.size = 16;
    std::vector<uint8_t> bytes;
    fsm::putDirEntry(bytes, d);
    f.entries.push_back(std::move(bytes));
  }
}

void FileServerCore::listVolumes(TOpenFile& f) {
  std::vector<std::string> names = volumeNames();
  names.insert(names.end(), m_hostileVolumes.begin(), m_hostileVolumes.end());
  for (const std::string& name : names) {
    fsm::TRawDirEntry d;
    d.name = name;
    d.attributes = kAttrDirectory | kAttrVolume;
    std::vector<uint8_t> bytes;
    fsm::putDirEntry(bytes, d);
    f.entries.push_back(std::move(bytes));
  }
}

std::vector<uint8_t> FileServerCore::readFile(uint8_t tan, uint8_t handle, uint16_t count) {
  std::vector<uint8_t> out = base(fsm::kReadFile, tan, 0);
  auto it = m_files.find(handle);
  if (it == m_files.end() || ((it->second.flags & 3) == 1)) {
    out[2] = it == m_files.end() ? kErrInvalidHandle : kErrAccessDenied;
    fsm::putU16(out, 0);
    return out;
  }
  TOpenFile& f = it->second;
  if (f.directory) {
    std::vector<uint8_t> body;
    uint16_t n = 0;
    while (f.next < f.entries.size() && n < count) {
      body.insert(body.end(), f.entries[f.next].begin(), f.entries[f.next].end());
      ++f.next;
      ++n;
    }
    if (n == 0) out[2] = kErrEndOfFile;
    fsm::putU16(out, n);
    out.insert(out.end(), body.begin(), body.end());
    return out;
  }
  std::vector<uint8_t> buffer(count);
  const ssize_t got = count == 0 ? 0 : pread(f.fd, buffer.data(), count, static_cast<off_t>(f.position));
  if (got < 0) {
    out[2] = kErrReadFailed;
    fsm::putU16(out, 0);
    return out;
  }
  f.position += static_cast<uint64_t>(got);
  if (got == 0 && count > 0) out[2] = kErrEndOfFile;
  fsm::putU16(out, static_cast<uint16_t>(got));
  out.insert(out.end(), buffer.begin(), buffer.begin() + got);
  return out;
}

}  // namespace SimFs
