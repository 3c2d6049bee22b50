// Byte layouts of the ISO 11783-13 messages between a file client and a file server: function
// codes, request builders, the least length of each response, and directory entries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Isobus {
namespace fsmsg {

enum : uint8_t {
  kStatus = 0x00,  // client to server: connection maintenance; server to client: server status
  kProperties = 0x01,
  kVolumeStatus = 0x02,
  kCurrentDirectory = 0x10,
  kChangeDirectory = 0x11,
  kOpenFile = 0x20,
  kSeekFile = 0x21,
  kReadFile = 0x22,
  kWriteFile = 0x23,
  kCloseFile = 0x24,
  kMoveFile = 0x30,
  kDeleteFile = 0x31,
  kGetAttributes = 0x32,
  kSetAttributes = 0x33,
  kGetDateTime = 0x34
};

// Error codes of responses that this system names.
enum : uint8_t { kErrNone = 0, kErrNotFound = 4, kErrEndOfFile = 45 };

constexpr uint8_t kClientVersion = 3;
// The TAN a queued request carries until it is sent.
constexpr uint8_t kTanUnset = 0xFF;
// TANs run 0..250.
constexpr uint8_t kTanModulo = 251;

// The least length of a response with the function code; 0 for a code the client does not read.
std::size_t minimumResponseLength(uint8_t code);
// Codes 0x21..0x24 carry the server's file handle in byte 2.
inline bool carriesRemoteHandle(uint8_t code) { return code >= kSeekFile && code <= kCloseFile; }

void putU16(std::vector<uint8_t>& out, uint16_t value);
void putU32(std::vector<uint8_t>& out, uint32_t value);
uint16_t getU16(const uint8_t* p);
uint32_t getU32(const uint8_t* p);

// ---- Client to server (TAN bytes set to kTanUnset) ----
std::vector<uint8_t> connectionMaintenance();
std::vector<uint8_t> propertiesRequest();
std::vector<uint8_t> volumeStatusRequest(uint8_t mode, const std::string& name);
std::vector<uint8_t> currentDirectoryRequest();
std::vector<uint8_t> changeDirectoryRequest(const std::string& path);
std::vector<uint8_t> openFileRequest(uint8_t flags, const std::string& path);
std::vector<uint8_t> seekRequest(uint8_t mode, int32_t offset);
std::vector<uint8_t> readRequest(uint16_t count);
std::vector<uint8_t> writeRequest(const uint8_t* data, uint16_t count);
std::vector<uint8_t> closeRequest();
std::vector<uint8_t> moveRequest(uint8_t mode, const std::string& source, const std::string& destination);
std::vector<uint8_t> deleteRequest(uint8_t mode, const std::string& path);
std::vector<uint8_t> getAttributesRequest(const std::string& path);
std::vector<uint8_t> setAttributesRequest(uint8_t attributes, const std::string& path);
std::vector<uint8_t> getDateTimeRequest(const std::string& path);

// ---- Directory entries of a directory Read File response ----
struct TRawDirEntry {
  std::string name;
  uint8_t attributes = 0;
  uint16_t date = 0;
  uint16_t time = 0;
  uint32_t size = 0;
};
// At most count entries from the bytes; the first entry that does not fit ends the list.
std::vector<TRawDirEntry> parseDirEntries(const uint8_t* data, std::size_t length, uint16_t count);
// One entry as a server writes it; a name longer than 255 bytes is cut.
void putDirEntry(std::vector<uint8_t>& out, const TRawDirEntry& entry);

}  // namespace fsmsg
}  // namespace Isobus
