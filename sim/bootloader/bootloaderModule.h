// A nozzle module in boot mode as the flasher server meets it: answers its entry frame and every
// upload frame, keeps the programmed flash, and can stay silent, drop or spoil one answer.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Hardware/src/bootloader/bootloaderFrames.h"
#include "Hardware/src/protocol/flasherProtocol.h"

namespace simboot {

using CANFlasher::TCanFrame;

struct TModuleOptions {
  uint32_t address = 0x17;                     // picked by mode 0
  uint32_t serial = CANFlasher::kSerialNone;   // picked by mode 1; none: the module of mode 2
  bool silent = false;                         // answers nothing at all
  uint32_t dropAnswer = 0;                     // the n-th answer (from 1) is not sent
  uint32_t spoilAnswer = 0;                    // the n-th answer carries a wrong byte
};

class TBootloaderModule {
public:
  enum TPhase { Application, Boot, Erased, Ended, Completed };

  explicit TBootloaderModule(const TModuleOptions& options);

  // A frame from the bus; true with the answer in reply when the module answers it.
  bool handleFrame(const TCanFrame& frame, TCanFrame& reply);

  TPhase phase() const { return phase_; }
  // Every answer the module has given or was due to give (dropped ones included).
  uint32_t answers() const { return answers_; }
  uint32_t entryFrames() const { return entryFrames_; }
  // The flash from address 0 to the highest programmed byte; unprogrammed bytes read 0xFF.
  std::vector<uint8_t> image() const;
  // Writes image() to the file; false when it cannot be written.
  bool saveImage(const std::string& path) const;

private:
  bool isEntryForMe(const TCanFrame& frame) const;
  bool answer(const TCanFrame& answer, TCanFrame& reply);

  TModuleOptions options_;
  TPhase phase_ = Application;
  uint32_t page_ = 0;
  uint32_t answers_ = 0;
  uint32_t entryFrames_ = 0;
  std::map<uint64_t, uint8_t> flash_;
};

}  // namespace simboot
