// The nozzle-module CAN protocol: identifiers, addresses, receive filters, the controller's
// command frames and the decoding of the modules' replies.
#pragma once

#include <linux/can.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Ardmoor {
namespace NozzleProtocol {

constexpr uint32_t kPgnBase = 0x18EF0000u;  // priority 6, proprietary A, destination-specific
constexpr uint8_t kController = 0xF8;
constexpr uint8_t kBroadcast = 0xFF;
constexpr uint8_t kNextUnnumbered = 0x00;
constexpr uint32_t kLocationChunkBits = 48;
constexpr uint32_t kLocationChunkBytes = 6;

// Controller commands (byte 0).
enum TCommand : uint8_t {
  CmdLocationsStart = 0,
  CmdLocationStates = 1,
  CmdPwmSettings = 2,
  CmdBusEndAck = 4,
  CmdBusReset = 5,
  CmdNumber = 6,
  CmdProgramming = 11,
  CmdNodeCount = 14,
  CmdLimits = 15,
  CmdVersionRequest = 16,
  CmdCommand17 = 17,
  CmdSolenoidProbe = 18,
  CmdResetAlarms = 19,
  CmdListDone = 20,
  CmdCountedRequest = 22,
  CmdPwmSegment = 24,
  CmdSolenoidNotOpen = 25,
  CmdSpotSprayStates = 27,
  CmdLocationValue = 28,
};

// Module replies (byte 0).
enum TReplyCode : uint8_t {
  RepApplicationVersion = 4,
  RepImHere = 5,
  RepModuleType = 6,
  RepDriverError = 7,
  RepHeartbeat = 8,
  RepStatus = 13,
  RepSolenoidInfo = 14,
  RepRunningMode = 15,
  RepBootVersion = 16,
  RepDriverValue = 17,
};

// 0x18EF0000 | destination << 8 | source, with the extended-frame flag.
inline uint32_t frameId(uint8_t destination, uint8_t source) {
  return CAN_EFF_FLAG | kPgnBase | static_cast<uint32_t>(destination) << 8 | source;
}
// The three receive filters of the controller's socket and its error mask.
std::vector<can_filter> receiveFilters();
constexpr can_err_mask_t kErrorMask = 0x1FFFFFFDu;

// A command frame from the controller: byte 0 the command, then the payload, DLC = 1 + size.
can_frame command(uint8_t destination, uint8_t cmd, std::initializer_list<uint8_t> payload = {});

// Command 2: PWM timer reload for a frequency in Hz (5..25).
uint16_t pwmReload(int frequencyHz);
// Command 2, byte 3: frequency x on-pulse duration / 10. Values that do not fit the byte are
// clamped to 255; *clamped tells the caller to log it.
uint8_t onPulseByte(int frequencyHz, int onPulseDuration, bool* clamped);
struct TPwmSettings {
  int frequency = 10;
  int onPulseDuration = 25;
  int holdCurrentFreq = 10;
  int holdCurrentDutyCycle = 5;
  int phaseOffset = 128;
  int pwmOffTime = 20;
};
can_frame pwmSettingsFrame(const TPwmSettings& settings, bool* clamped);
can_frame limitsFrame(uint8_t highVoltage, uint8_t lowVoltage, uint16_t highCurrent, uint16_t lowCurrent);
// Commands 24 and 28: one segment; values scaled by maxDutyCycle / 1000 unless unscaled.
can_frame segmentFrame(uint8_t cmd, uint16_t first, uint16_t last, uint16_t pwmFirst, uint16_t pwmLast,
                       bool unscaled, int maxDutyCycle);
// Command 11: the programming guard word the module firmware requires, to address 0.
can_frame programmingFrame();
// True for a frame that carries the guard word; such frames are shown masked in every trace.
bool carriesGuardWord(const can_frame& frame);
// A frame in cansend syntax ("18EFFFF8#0500"), the guard word masked as "**".
std::string traceText(const can_frame& frame);

// Commands 1 and 27: the number of 48-bit chunks for `bits` node bits and the last node address
// reported (at least one chunk).
uint32_t chunkCount(uint32_t lastNode, uint32_t bitCount);
// The packed chunk buffer: bit k of the node sequence is bit k % 8 of byte k / 8.
std::vector<uint8_t> packChunks(const std::vector<bool>& bits, uint32_t chunks);
can_frame chunkFrame(uint8_t cmd, uint8_t index, const uint8_t* sixBytes);

// The DLC a reply code must have (reply 13 accepts 5 and 6); false for codes outside 4..17 or
// another DLC.
bool replyLengthAccepted(uint8_t code, uint8_t dlc);

// A reply as decoded from a frame that passed the checks.
struct TReply {
  uint8_t code = 0;
  uint8_t source = 0;
  uint8_t dlc = 0;
  uint8_t data[8] = {};
  uint16_t word(int index) const { return static_cast<uint16_t>(data[index] << 8 | data[index + 1]); }
};
enum class TFrameKind { Reply, ErrorFrame, Ignored };
// Sorts a received frame: an error frame, a reply of known code and DLC, or something ignored
// (wrong DLC, unknown code, empty frame, remote frame, another parameter group).
TFrameKind classify(const can_frame& frame, TReply& reply);

}  // namespace NozzleProtocol
}  // namespace Ardmoor
