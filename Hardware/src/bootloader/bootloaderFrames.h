// The CAN side of the flasher: the frame record, the modules' bootloader frames (entry per mode,
// erase, page select, data, end, completion) and the reply the server awaits after each.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

namespace CANFlasher {

// One CAN frame as the flasher builds and compares it. Bytes beyond the length are zero when the
// frame is built here, and two frames are equal when identifier, format, length and the bytes
// within the length are equal.
struct TCanFrame {
  uint32_t identifier = 0;
  bool extended = true;
  int32_t length = 0;
  uint8_t data[8] = {};

  TCanFrame() = default;
  // A length outside 0..8 is taken as the nearest of the two; data may be null.
  TCanFrame(uint32_t identifier, int32_t length, const uint8_t* data = nullptr, bool extended = true);
  TCanFrame(uint32_t identifier, std::initializer_list<uint8_t> bytes, bool extended = true);

  bool operator==(const TCanFrame& other) const;
  bool operator!=(const TCanFrame& other) const { return !(*this == other); }
  // "18EF17C0#FF42..." in cansend syntax (for logs and test messages).
  std::string toString() const;
};

// Identifiers of the protocol (all 29-bit).
constexpr uint32_t kEntryIsoStyleId = 0x18EF00C0;  // module address in bits 8..15
constexpr uint32_t kEntrySerialIdOdd = 0x1FF00444;  // modes 1 and 2 while retriesLeft is odd
constexpr uint32_t kEntrySerialIdEven = 0x1F800444;
constexpr uint32_t kEntryGlobalId = 0x1FFFFFFF;
constexpr uint32_t kEntryReplyId = 0x84;
constexpr uint32_t kUploadId = 0xC4;  // erase request and every upload frame
constexpr uint32_t kAckId = 0x1C4;    // the module's acknowledgements
constexpr uint32_t kCompletionId = 0x1F800434;

// The flash is programmed in pages of this many bytes; page numbers travel as 16 bits.
constexpr uint32_t kPageSize = 16384;
constexpr uint32_t kMaxPage = 0xFFFF;
// Data bytes per data frame at most.
constexpr uint32_t kChunkSize = 4;

// Frame types in byte 0 of the upload frames.
enum : uint8_t { FrameErase = 0x03, FramePageSelect = 0x04, FrameData = 0x05, FrameEnd = 0x06 };

// The value the modules' bootloader expects in the entry frame of modes 0 and 3: 0xFF and seven
// ASCII letters. Kept here only, so the server and the simulated module agree on it.
extern const uint8_t kEntryGuard[8];

// The entry frame of the mode, picking the module by address (mode 0) or serial (mode 1); modes 1
// and 2 alternate their identifier with the lowest bit of retriesLeft. False for a mode outside 0..3.
bool entryFrame(uint32_t mode, uint32_t address, uint32_t serial, uint32_t retriesLeft, TCanFrame& out);
TCanFrame entryReply();
TCanFrame eraseFrame();
TCanFrame eraseReply();
TCanFrame pageSelectFrame(uint32_t page);
// count is 1..4 valid bytes at data.
TCanFrame dataFrame(uint32_t offset, const uint8_t* data, uint32_t count);
TCanFrame endFrame();
TCanFrame completionFrame();
// The acknowledgement that answers an upload frame (page select, data or end).
TCanFrame uploadAck(const TCanFrame& sent);

}  // namespace CANFlasher
