// Fenwold's flasher server: the server's notifications become events of the process queue, so
// that their work (the upload's start, the stop) happens on the main thread.
#pragma once

#include <cstdint>

#include "Hardware/src/server/canFlasherServer.h"

namespace CANFlasher {

class CANFlasherServer_VLevents : public CANFlasherServer {
public:
  CANFlasherServer_VLevents(int canPort, int tcpPort, int slotCount, TFlasherCanLink& link);
  ~CANFlasherServer_VLevents() override;

  void startUpload() override;                 // posts EV_START_UPLOAD
  void onNoClients() override;                 // posts EV_NO_CLIENTS
  void onStopWhenIdle(int index) override;     // posts EV_STOP_WHEN_IDLE
  // On the main thread: EV_START_UPLOAD runs the upload's start; every other event is ignored.
  void handleEvent(uint32_t event, uint32_t parameter);
};

}  // namespace CANFlasher
