// The flasher socket protocol: state record wire form, request payload and display names.
#include "Hardware/src/protocol/flasherProtocol.h"

#include <cstring>

namespace CANFlasher {

TUploadState TUploadState::fromBytes(const uint8_t* bytes) {
  const uint32_t serial = static_cast<uint32_t>(bytes[4]) | static_cast<uint32_t>(bytes[5]) << 8 |
                          static_cast<uint32_t>(bytes[6]) << 16 | static_cast<uint32_t>(bytes[7]) << 24;
  return TUploadState(bytes[0], bytes[1], bytes[2], bytes[3], serial);
}

void TUploadState::toBytes(uint8_t (&bytes)[kStateRecordSize]) const {
  bytes[0] = static_cast<uint8_t>(mode);
  bytes[1] = static_cast<uint8_t>(state);
  bytes[2] = static_cast<uint8_t>(progress);
  bytes[3] = static_cast<uint8_t>(address);
  for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<uint8_t>(serial >> (8 * i));
}

const char* modeName(uint32_t mode) {
  switch (mode) {
    case ModeIsoStyle: return "ISO Style";
    case ModeKrCan: return "KR CAN";
    case ModeNewModule: return "New Module";
    case ModeGlobal: return "Global";
    default: return "unknown";
  }
}

const char* stateName(uint32_t state) {
  switch (state) {
    case StateLocked: return "Locked";
    case StateIdle: return "Idle";
    case StatePreparing: return "Preparing for upload";
    case StateSearching: return "Searching for device";
    case StateErasing: return "Erasing FLASH";
    case StateProgramming: return "Programming";
    case StateDone: return "Done";
    case StateErrorNoDevice: return "Error! Device not found.";
    case StateErrorEraseTimeout: return "Error! Timed out while waiting for FLASH erase.";
    case StateErrorResponseTimeout: return "Error! Timed out while waiting for response.";
    case StateErrorFileNotFound: return "Error! Unable to find the hex file.";
    case StateErrorFileOpen: return "Error! Unable to open the hex file.";
    case StateErrorFileFormat: return "Error! The hex file is incorrectly formatted.";
    default: return "unknown";
  }
}

namespace {
const char* const kModeOptionNames[kModeCount] = {"ISOStyle", "KRCAN", "NewModule", "Global"};
}

const char* modeOptionName(uint32_t mode) { return mode < kModeCount ? kModeOptionNames[mode] : ""; }

uint32_t modeFromOptionName(const std::string& word) {
  for (uint32_t mode = 0; mode < kModeCount; ++mode) {
    if (word == kModeOptionNames[mode]) return mode;
  }
  return ModeIsoStyle;
}

std::string TUploadRequest::toPayload() const {
  std::string payload;
  payload.reserve(kFixedSize + path.size() + 1);
  payload += static_cast<char>(mode & 0xFF);
  payload += static_cast<char>(address & 0xFF);
  for (int i = 0; i < 4; ++i) payload += static_cast<char>((serial >> (8 * i)) & 0xFF);
  payload += path;
  payload += '\0';
  return payload;
}

bool TUploadRequest::fromPayload(const uint8_t* payload, uint32_t size, TUploadRequest& out) {
  if (payload == nullptr || size < kFixedSize) return false;
  out.mode = payload[0];
  out.address = payload[1];
  out.serial = static_cast<uint32_t>(payload[2]) | static_cast<uint32_t>(payload[3]) << 8 |
               static_cast<uint32_t>(payload[4]) << 16 | static_cast<uint32_t>(payload[5]) << 24;
  out.path.clear();
  if (size > kFixedSize && payload[size - 1] == 0) {
    const char* text = reinterpret_cast<const char*>(payload + kFixedSize);
    out.path.assign(text, ::strnlen(text, size - kFixedSize));
  }
  return true;
}

}  // namespace CANFlasher
