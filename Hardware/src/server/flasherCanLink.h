// The flasher server's view of its one CAN port: write a frame, wait for the next, close.
#pragma once

#include "Hardware/src/bootloader/bootloaderFrames.h"

namespace CANFlasher {

class TFlasherCanLink {
public:
  virtual ~TFlasherCanLink() = default;
  // Hands one frame to the bus; false when it was not taken (the reply timer covers a loss).
  virtual bool write(const TCanFrame& frame) = 0;
  // Waits for the next data frame; false once the link has been closed or has failed for good.
  virtual bool read(TCanFrame& frame) = 0;
  // Ends the link and wakes a read that waits in it. May be called more than once.
  virtual void close() = 0;
};

}  // namespace CANFlasher
