// The bootloader frames of the flasher and the replies awaited after them.
#include "Hardware/src/bootloader/bootloaderFrames.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace CANFlasher {

const uint8_t kEntryGuard[8] = {0xFF, 'B', 'O', 'O', 'T', 'L', 'D', 'R'};

TCanFrame::TCanFrame(uint32_t id, int32_t count, const uint8_t* bytes, bool isExtended)
    : identifier(id), extended(isExtended), length(std::clamp<int32_t>(count, 0, 8)) {
  if (bytes != nullptr) std::memcpy(data, bytes, static_cast<size_t>(length));
}

TCanFrame::TCanFrame(uint32_t id, std::initializer_list<uint8_t> bytes, bool isExtended)
    : identifier(id), extended(isExtended), length(static_cast<int32_t>(std::min<size_t>(bytes.size(), 8))) {
  std::copy_n(bytes.begin(), length, data);
}

bool TCanFrame::operator==(const TCanFrame& other) const {
  return identifier == other.identifier && extended == other.extended && length == other.length &&
         std::memcmp(data, other.data, static_cast<size_t>(std::clamp<int32_t>(length, 0, 8))) == 0;
}

std::string TCanFrame::toString() const {
  char text[40];
  int used = std::snprintf(text, sizeof text, extended ? "%08X#" : "%03X#", identifier);
  for (int32_t i = 0; i < std::clamp<int32_t>(length, 0, 8); ++i)
    used += std::snprintf(text + used, sizeof text - static_cast<size_t>(used), "%02X", data[i]);
  return text;
}

bool entryFrame(uint32_t mode, uint32_t address, uint32_t serial, uint32_t retriesLeft, TCanFrame& out) {
  const uint32_t serialId = (retriesLeft & 1u) != 0 ? kEntrySerialIdOdd : kEntrySerialIdEven;
  switch (mode) {
    case 0:
      out = TCanFrame(kEntryIsoStyleId | (address & 0xFFu) << 8, 8, kEntryGuard);
      return true;
    case 1:
      out = TCanFrame(serialId, {0x20, 0x00, 0x00, static_cast<uint8_t>(serial), static_cast<uint8_t>(serial >> 8),
                                 static_cast<uint8_t>(serial >> 16), static_cast<uint8_t>(serial >> 24), 0x00});
      return true;
    case 2:
      // A module without serial number: the serial that stands for none.
      out = TCanFrame(serialId, {0x20, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x1F, 0x00});
      return true;
    case 3:
      out = TCanFrame(kEntryGlobalId, 8, kEntryGuard);
      return true;
    default:
      return false;
  }
}

TCanFrame entryReply() { return TCanFrame(kEntryReplyId, {0x20, 0x00}); }
TCanFrame eraseFrame() { return TCanFrame(kUploadId, {FrameErase, 0xFE, 0, 0, 0, 0, 0, 0}); }
TCanFrame eraseReply() { return TCanFrame(kAckId, {FrameErase, 0xFE, 0x00, 0x00}); }

TCanFrame pageSelectFrame(uint32_t page) {
  return TCanFrame(kUploadId,
                   {FramePageSelect, static_cast<uint8_t>(page), static_cast<uint8_t>(page >> 8), 0, 0, 0, 0, 0});
}

TCanFrame dataFrame(uint32_t offset, const uint8_t* bytes, uint32_t count) {
  TCanFrame frame(kUploadId, {FrameData, static_cast<uint8_t>(offset), static_cast<uint8_t>(offset >> 8),
                              static_cast<uint8_t>(count), 0, 0, 0, 0});
  std::memcpy(frame.data + 4, bytes, std::min(count, kChunkSize));
  return frame;
}

TCanFrame endFrame() { return TCanFrame(kUploadId, {FrameEnd, 0x01, 0, 0, 0, 0, 0, 0}); }
TCanFrame completionFrame() { return TCanFrame(kCompletionId, {0x00}); }

TCanFrame uploadAck(const TCanFrame& sent) {
  TCanFrame ack = sent;
  ack.identifier = kAckId;
  ack.extended = true;
  if (sent.data[0] == FramePageSelect) {
    ack.length = 3;
    ack.data[2] = 0;
  } else {
    ack.length = 2;
    ack.data[1] = 0;
  }
  return ack;
}

}  // namespace CANFlasher
