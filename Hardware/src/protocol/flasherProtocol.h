// The flasher socket protocol shared by the flasher server and its clients: commands, the upload
// state record with its 8-byte wire form, the flash request payload and the display names.
#pragma once

#include <cstdint>
#include <string>

namespace CANFlasher {

// Application commands of the socket message layer.
enum TFlasherCommand : uint16_t {
  CmdUploadState = 1000,    // server to clients: the 8-byte state record
  CmdGetState = 1001,       // client to server: status request, no payload
  CmdResetUpload = 1002,    // client to server: back to idle, no payload
  CmdSetLock = 1003,        // client to server: 1 byte, non-zero sets the sender's lock flag
  CmdUploadHexFile = 1004,  // client to server: the flash request (TUploadRequest)
  CmdStopWhenIdle = 1005,   // client to server: stop the server once its last client has gone
};

// Entry modes: how the bootloader entry frame picks the module.
enum TFlashMode : uint32_t {
  ModeIsoStyle = 0,   // by module address
  ModeKrCan = 1,      // by serial number
  ModeNewModule = 2,  // a module without serial number
  ModeGlobal = 3,     // no module named
};
constexpr uint32_t kModeCount = 4;

enum TFlashState : uint32_t {
  StateLocked = 0,
  StateIdle = 1,
  StatePreparing = 2,
  StateSearching = 3,
  StateErasing = 4,
  StateProgramming = 5,
  StateDone = 6,
  StateErrorNoDevice = 100,
  StateErrorEraseTimeout = 101,
  StateErrorResponseTimeout = 102,
  StateErrorFileNotFound = 103,
  StateErrorFileOpen = 104,
  StateErrorFileFormat = 105,
};

// A module address that names no module (the client refuses it and anything above).
constexpr uint32_t kNoAddress = 254;
// The server's serial number of "no module chosen yet".
constexpr uint32_t kNoSerial = 0xFFFFFFFFu;
// Serial numbers from here on stand for "no serial number" on the bus and are shown as "---".
constexpr uint32_t kSerialNone = 0x1FFFFFFFu;
constexpr uint32_t kStateRecordSize = 8;

// The upload state record as both ends keep it, and its wire form:
// mode, state, progress, address (low byte each), serial (u32 little-endian).
struct TUploadState {
  uint32_t mode = ModeIsoStyle;
  uint32_t state = StateIdle;
  uint32_t progress = 0;
  uint32_t address = kNoAddress;
  uint32_t serial = kNoSerial;

  TUploadState() = default;
  TUploadState(uint32_t mode, uint32_t state, uint32_t progress, uint32_t address, uint32_t serial)
      : mode(mode), state(state), progress(progress), address(address), serial(serial) {}
  // From the 8 bytes of the wire form; the caller checks that 8 bytes are there.
  static TUploadState fromBytes(const uint8_t* bytes);
  void toBytes(uint8_t (&bytes)[kStateRecordSize]) const;

  bool operator==(const TUploadState& other) const {
    return mode == other.mode && state == other.state && progress == other.progress && address == other.address &&
           serial == other.serial;
  }
  bool operator!=(const TUploadState& other) const { return !(*this == other); }
};

// States 2..5: an upload is being prepared or runs.
inline bool isBusyState(uint32_t state) { return state >= StatePreparing && state <= StateProgramming; }
// Done or an error: an upload has ended.
inline bool isFinalState(uint32_t state) { return state == StateDone || state >= StateErrorNoDevice; }

// "ISO Style", "KR CAN", "New Module", "Global", else "unknown".
const char* modeName(uint32_t mode);
// The state texts clients show; "unknown" for values without one.
const char* stateName(uint32_t state);
// The command-line option words of the modes ("ISOStyle", "KRCAN", "NewModule", "Global"); empty
// for a mode outside 0..3.
const char* modeOptionName(uint32_t mode);
// The mode of an option word; any other word gives mode 0.
uint32_t modeFromOptionName(const std::string& word);

// The payload of command 1004: mode, module address, serial (u32 little-endian), then the HEX file
// path with a terminating zero byte as the payload's last byte.
struct TUploadRequest {
  uint32_t mode = ModeIsoStyle;
  uint32_t address = kNoAddress;
  uint32_t serial = 0;
  std::string path;

  static constexpr uint32_t kFixedSize = 6;

  std::string toPayload() const;
  // False when fewer than 6 bytes are given. A path that is missing or not terminated by the last
  // byte is taken as empty; a zero byte inside the path cuts it there.
  static bool fromPayload(const uint8_t* payload, uint32_t size, TUploadRequest& out);
};

}  // namespace CANFlasher
