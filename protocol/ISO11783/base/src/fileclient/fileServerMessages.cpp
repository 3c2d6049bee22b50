// Byte layouts of the file-server messages: request builders, response lengths, directory entries.
#include "protocol/ISO11783/base/src/fileclient/fileServerMessages.h"

#include <algorithm>

namespace Isobus {
namespace fsmsg {

std::size_t minimumResponseLength(uint8_t code) {
  switch (code) {
    case kStatus: return 3;
    case kProperties: return 4;
    case kVolumeStatus: return 6;
    case kCurrentDirectory: return 13;
    case kChangeDirectory: return 3;
    case kOpenFile: return 5;
    case kSeekFile: return 8;
    case kReadFile: return 5;
    case kWriteFile: return 5;
    case kCloseFile: return 3;
    case kMoveFile: return 3;
    case kDeleteFile: return 3;
    // The size in bytes 4-7 is read, so the whole of it must be there.
    case kGetAttributes: return 8;
    case kSetAttributes: return 3;
    case kGetDateTime: return 7;
    default: return 0;
  }
}

void putU16(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

void putU32(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

uint16_t getU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint32_t getU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

namespace {

void putText(std::vector<uint8_t>& out, const std::string& text) {
  const std::size_t n = std::min<std::size_t>(text.size(), 0xFFFF);
  putU16(out, static_cast<uint16_t>(n));
  out.insert(out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
}

std::vector<uint8_t> withTan(uint8_t code) { return {code, kTanUnset}; }

}  // namespace

std::vector<uint8_t> connectionMaintenance() { return {kStatus, kClientVersion}; }
std::vector<uint8_t> propertiesRequest() { return {kProperties}; }

std::vector<uint8_t> volumeStatusRequest(uint8_t mode, const std::string& name) {
  std::vector<uint8_t> out{kVolumeStatus, mode};
  putText(out, name);
  return out;
}

std::vector<uint8_t> currentDirectoryRequest() { return withTan(kCurrentDirectory); }

std::vector<uint8_t> changeDirectoryRequest(const std::string& path) {
  std::vector<uint8_t> out = withTan(kChangeDirectory);
  putText(out, path);
  return out;
}

std::vector<uint8_t> openFileRequest(uint8_t flags, const std::string& path) {
  std::vector<uint8_t> out = withTan(kOpenFile);
  out.push_back(flags);
  putText(out, path);
  return out;
}

std::vector<uint8_t> seekRequest(uint8_t mode, int32_t offset) {
  std::vector<uint8_t> out = withTan(kSeekFile);
  out.push_back(0xFF);  // the server's file handle, set when sent
  out.push_back(mode <= 2 ? mode : 1);
  putU32(out, static_cast<uint32_t>(offset));
  return out;
}

std::vector<uint8_t> readRequest(uint16_t count) {
  std::vector<uint8_t> out = withTan(kReadFile);
  out.push_back(0xFF);
  putU16(out, count);
  out.push_back(0xFF);
  return out;
}

std::vector<uint8_t> writeRequest(const uint8_t* data, uint16_t count) {
  std::vector<uint8_t> out = withTan(kWriteFile);
  out.push_back(0xFF);
  putU16(out, count);
  if (count > 0) out.insert(out.end(), data, data + count);
  return out;
}

std::vector<uint8_t> closeRequest() {
  std::vector<uint8_t> out = withTan(kCloseFile);
  out.push_back(0xFF);
  return out;
}

std::vector<uint8_t> moveRequest(uint8_t mode, const std::string& source, const std::string& destination) {
  std::vector<uint8_t> out = withTan(kMoveFile);
  out.push_back(mode);
  const std::size_t ns = std::min<std::size_t>(source.size(), 0xFFFF);
  const std::size_t nd = std::min<std::size_t>(destination.size(), 0xFFFF);
  putU16(out, static_cast<uint16_t>(ns));
  putU16(out, static_cast<uint16_t>(nd));
  out.insert(out.end(), source.begin(), source.begin() + static_cast<std::ptrdiff_t>(ns));
  out.insert(out.end(), destination.begin(), destination.begin() + static_cast<std::ptrdiff_t>(nd));
  return out;
}

std::vector<uint8_t> deleteRequest(uint8_t mode, const std::string& path) {
  std::vector<uint8_t> out = withTan(kDeleteFile);
  out.push_back(mode);
  putText(out, path);
  return out;
}

std::vector<uint8_t> getAttributesRequest(const std::string& path) {
  std::vector<uint8_t> out = withTan(kGetAttributes);
  putText(out, path);
  return out;
}

std::vector<uint8_t> setAttributesRequest(uint8_t attributes, const std::string& path) {
  std::vector<uint8_t> out = withTan(kSetAttributes);
  out.push_back(attributes);
  putText(out, path);
  return out;
}

std::vector<uint8_t> getDateTimeRequest(const std::string& path) {
  std::vector<uint8_t> out = withTan(kGetDateTime);
  putText(out, path);
  return out;
}

std::vector<TRawDirEntry> parseDirEntries(const uint8_t* data, std::size_t length, uint16_t count) {
  std::vector<TRawDirEntry> entries;
  std::size_t pos = 0;
  while (entries.size() < count && pos < length) {
    const std::size_t nameLength = data[pos];
    if (pos + 1 + nameLength + 9 > length) break;
    TRawDirEntry e;
    e.name.assign(reinterpret_cast<const char*>(data + pos + 1), nameLength);
    const uint8_t* p = data + pos + 1 + nameLength;
    e.attributes = p[0];
    e.date = getU16(p + 1);
    e.time = getU16(p + 3);
    e.size = getU32(p + 5);
    entries.push_back(std::move(e));
    pos += 1 + nameLength + 9;
  }
  return entries;
}

void putDirEntry(std::vector<uint8_t>& out, const TRawDirEntry& entry) {
  const std::size_t n = std::min<std::size_t>(entry.name.size(), 255);
  out.push_back(static_cast<uint8_t>(n));
  out.insert(out.end(), entry.name.begin(), entry.name.begin() + static_cast<std::ptrdiff_t>(n));
  out.push_back(entry.attributes);
  putU16(out, entry.date);
  putU16(out, entry.time);
  putU32(out, entry.size);
}

}  // namespace fsmsg
}  // namespace Isobus
