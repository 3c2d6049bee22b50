// The simulated nozzle module in boot mode: entry, erase, page select, data, end and completion.
#include "sim/bootloader/bootloaderModule.h"

#include <cstdio>
#include <cstring>

namespace simboot {

using namespace CANFlasher;

TBootloaderModule::TBootloaderModule(const TModuleOptions& options) : options_(options) {}

bool TBootloaderModule::isEntryForMe(const TCanFrame& frame) const {
  if (!frame.extended || frame.length != 8) return false;
  const bool guard = std::memcmp(frame.data, kEntryGuard, 8) == 0;
  if (frame.identifier == (kEntryIsoStyleId | (options_.address & 0xFFu) << 8)) return guard;
  if (frame.identifier == kEntryGlobalId) return guard;
  if (frame.identifier == kEntrySerialIdOdd || frame.identifier == kEntrySerialIdEven) {
    if (frame.data[0] != 0x20 || frame.data[1] != 0 || frame.data[2] != 0 || frame.data[7] != 0) return false;
    const uint32_t serial = static_cast<uint32_t>(frame.data[3]) | static_cast<uint32_t>(frame.data[4]) << 8 |
                            static_cast<uint32_t>(frame.data[5]) << 16 | static_cast<uint32_t>(frame.data[6]) << 24;
    return serial == options_.serial;
  }
  return false;
}

bool TBootloaderModule::answer(const TCanFrame& answer, TCanFrame& reply) {
  ++answers_;
  if (options_.silent || answers_ == options_.dropAnswer) return false;
  reply = answer;
  if (answers_ == options_.spoilAnswer) reply.data[reply.length - 1] ^= 0x01;
  return true;
}

bool TBootloaderModule::handleFrame(const TCanFrame& frame, TCanFrame& reply) {
  if (isEntryForMe(frame)) {
    ++entryFrames_;
    phase_ = Boot;
    flash_.clear();
    return answer(entryReply(), reply);
  }
  if (frame.identifier == kCompletionId && frame.extended) {
    if (phase_ == Ended) phase_ = Completed;
    return false;
  }
  if (frame.identifier != kUploadId || !frame.extended || frame.length != 8 || phase_ == Application) return false;
  switch (frame.data[0]) {
    case FrameErase:
      if (frame.data[1] != 0xFE) return false;
      flash_.clear();
      phase_ = Erased;
      return answer(eraseReply(), reply);
    case FramePageSelect:
      if (phase_ != Erased) return false;
      page_ = frame.data[1] | static_cast<uint32_t>(frame.data[2]) << 8;
      return answer(TCanFrame(kAckId, {FramePageSelect, frame.data[1], 0x00}), reply);
    case FrameData: {
      if (phase_ != Erased) return false;
      const uint32_t offset = frame.data[1] | static_cast<uint32_t>(frame.data[2]) << 8;
      const uint32_t count = frame.data[3];
      if (count < 1 || count > kChunkSize || offset + count > kPageSize) return false;
      for (uint32_t i = 0; i < count; ++i)
        flash_[static_cast<uint64_t>(page_) * kPageSize + offset + i] = frame.data[4 + i];
      return answer(TCanFrame(kAckId, {FrameData, 0x00}), reply);
    }
    case FrameEnd:
      if (phase_ != Erased) return false;
      phase_ = Ended;
      return answer(TCanFrame(kAckId, {FrameEnd, 0x00}), reply);
    default:
      return false;
  }
}

std::vector<uint8_t> TBootloaderModule::image() const {
  if (flash_.empty()) return {};
  std::vector<uint8_t> bytes(static_cast<size_t>(flash_.rbegin()->first + 1), 0xFF);
  for (const auto& cell : flash_) bytes[static_cast<size_t>(cell.first)] = cell.second;
  return bytes;
}

bool TBootloaderModule::saveImage(const std::string& path) const {
  const std::vector<uint8_t> bytes = image();
  const std::string temporary = path + ".tmp";
  FILE* file = std::fopen(temporary.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  if (std::fclose(file) != 0 || !written) return false;
  return std::rename(temporary.c_str(), path.c_str()) == 0;
}

}  // namespace simboot
