// Frames of the nozzle-module CAN protocol: building the controller's commands, sorting replies.
#include "controller/boom/src/protocol/nozzleProtocol.h"

#include <cstdio>
#include <cstring>

#include "Hardware/src/bootloader/bootloaderFrames.h"

namespace Ardmoor {
namespace NozzleProtocol {

std::vector<can_filter> receiveFilters() {
  return {
      {0x98EFF800u, 0x83FFFF00u},  // proprietary A to the controller, any priority and source
      {0x00000000u, 0x80000780u},  // standard frames 0x000..0x07F
      {0x20000000u, 0x20000000u},  // error frames
  };
}

can_frame command(uint8_t destination, uint8_t cmd, std::initializer_list<uint8_t> payload) {
  can_frame frame{};
  frame.can_id = frameId(destination, kController);
  frame.data[0] = cmd;
  uint8_t length = 1;
  for (uint8_t byte : payload) {
    if (length >= 8) break;
    frame.data[length++] = byte;
  }
  frame.can_dlc = length;
  return frame;
}

uint16_t pwmReload(int frequencyHz) {
  if (frequencyHz <= 0) frequencyHz = 1;
  const uint32_t ticks = (1333333u / static_cast<uint32_t>(frequencyHz)) / 256u;
  return static_cast<uint16_t>(0x10000u - ticks);
}

uint8_t onPulseByte(int frequencyHz, int onPulseDuration, bool* clamped) {
  const long value = static_cast<long>(frequencyHz) * onPulseDuration / 10;
  const bool over = value > 255;
  if (clamped != nullptr) *clamped = over;
  if (value < 0) return 0;
  return over ? 255 : static_cast<uint8_t>(value);
}

can_frame pwmSettingsFrame(const TPwmSettings& s, bool* clamped) {
  const uint16_t reload = pwmReload(s.frequency);
  return command(kBroadcast, CmdPwmSettings,
                 {static_cast<uint8_t>(reload >> 8), static_cast<uint8_t>(reload & 0xFF),
                  onPulseByte(s.frequency, s.onPulseDuration, clamped), static_cast<uint8_t>(s.holdCurrentFreq),
                  static_cast<uint8_t>(s.holdCurrentDutyCycle), static_cast<uint8_t>(s.phaseOffset),
                  static_cast<uint8_t>(s.pwmOffTime)});
}

can_frame limitsFrame(uint8_t highVoltage, uint8_t lowVoltage, uint16_t highCurrent, uint16_t lowCurrent) {
  return command(kBroadcast, CmdLimits,
                 {highVoltage, lowVoltage, static_cast<uint8_t>(highCurrent >> 8), static_cast<uint8_t>(highCurrent),
                  static_cast<uint8_t>(lowCurrent >> 8), static_cast<uint8_t>(lowCurrent)});
}

can_frame segmentFrame(uint8_t cmd, uint16_t first, uint16_t last, uint16_t pwmFirst, uint16_t pwmLast, bool unscaled,
                       int maxDutyCycle) {
  uint32_t a = pwmFirst;
  uint32_t b = pwmLast;
  if (!unscaled) {
    const uint32_t scale = maxDutyCycle < 0 ? 0u : static_cast<uint32_t>(maxDutyCycle);
    a = scale * a / 1000u;
    b = scale * b / 1000u;
  }
  return command(kBroadcast, cmd,
                 {static_cast<uint8_t>(first), static_cast<uint8_t>(last), static_cast<uint8_t>(a >> 8),
                  static_cast<uint8_t>(a), static_cast<uint8_t>(b >> 8), static_cast<uint8_t>(b)});
}

can_frame programmingFrame() {
  // The module firmware's guard word is the same seven letters its bootloader expects after the
  // 0xFF of the entry frame: one constant for the whole system.
  can_frame frame{};
  frame.can_id = frameId(kNextUnnumbered, kController);
  frame.can_dlc = 8;
  frame.data[0] = CmdProgramming;
  std::memcpy(frame.data + 1, CANFlasher::kEntryGuard + 1, 7);
  return frame;
}

bool carriesGuardWord(const can_frame& frame) {
  return frame.can_dlc == 8 && std::memcmp(frame.data + 1, CANFlasher::kEntryGuard + 1, 7) == 0;
}

std::string traceText(const can_frame& frame) {
  char text[64];
  const bool extended = (frame.can_id & CAN_EFF_FLAG) != 0;
  int used = std::snprintf(text, sizeof text, extended ? "%08X#" : "%03X#",
                           frame.can_id & (extended ? CAN_EFF_MASK : CAN_SFF_MASK));
  const uint8_t length = frame.can_dlc > 8 ? 8 : frame.can_dlc;
  if (carriesGuardWord(frame)) {
    used += std::snprintf(text + used, sizeof text - used, "%02X**************", frame.data[0]);
    return std::string(text, used);
  }
  for (uint8_t i = 0; i < length; ++i) used += std::snprintf(text + used, sizeof text - used, "%02X", frame.data[i]);
  return std::string(text, used);
}

uint32_t chunkCount(uint32_t lastNode, uint32_t bitCount) {
  const uint32_t span = lastNode > bitCount ? lastNode : bitCount;
  return span == 0 ? 1 : (span - 1) / kLocationChunkBits + 1;
}

std::vector<uint8_t> packChunks(const std::vector<bool>& bits, uint32_t chunks) {
  std::vector<uint8_t> buffer(static_cast<size_t>(chunks) * kLocationChunkBytes, 0);
  for (size_t k = 0; k < bits.size() && k / 8 < buffer.size(); ++k) {
    if (bits[k]) buffer[k / 8] = static_cast<uint8_t>(buffer[k / 8] | 1u << (k % 8));
  }
  return buffer;
}

can_frame chunkFrame(uint8_t cmd, uint8_t index, const uint8_t* six) {
  return command(kBroadcast, cmd, {index, six[0], six[1], six[2], six[3], six[4], six[5]});
}

bool replyLengthAccepted(uint8_t code, uint8_t dlc) {
  switch (code) {
    case RepApplicationVersion: return dlc == 6;
    case RepImHere: return dlc == 3;
    case RepModuleType: return dlc == 3;
    case RepDriverError: return dlc == 8;
    case RepHeartbeat: return dlc == 3;
    case RepStatus: return dlc == 5 || dlc == 6;
    case RepSolenoidInfo: return dlc == 4;
    case RepRunningMode: return dlc == 3;
    case RepBootVersion: return dlc == 6;
    case RepDriverValue: return dlc == 6;
    default: return false;
  }
}

TFrameKind classify(const can_frame& frame, TReply& reply) {
  if ((frame.can_id & CAN_ERR_FLAG) != 0) return TFrameKind::ErrorFrame;
  if ((frame.can_id & CAN_RTR_FLAG) != 0 || frame.can_dlc == 0 || frame.can_dlc > 8) return TFrameKind::Ignored;
  if ((frame.can_id & CAN_EFF_FLAG) != 0) {
    // Parameter group 0xEF00 addressed to the controller; any priority, data pages 0.
    if ((frame.can_id & 0x03FFFF00u) != 0x00EFF800u) return TFrameKind::Ignored;
  } else if ((frame.can_id & CAN_SFF_MASK) > 0x7F) {
    return TFrameKind::Ignored;
  }
  const uint8_t code = frame.data[0];
  if (!replyLengthAccepted(code, frame.can_dlc)) return TFrameKind::Ignored;
  reply = TReply();
  reply.code = code;
  reply.source = static_cast<uint8_t>(frame.can_id & 0xFF);
  reply.dlc = frame.can_dlc;
  std::memcpy(reply.data, frame.data, 8);
  return TFrameKind::Reply;
}

}  // namespace NozzleProtocol
}  // namespace Ardmoor
