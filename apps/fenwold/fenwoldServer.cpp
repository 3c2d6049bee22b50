// Fenwold's flasher server: notifications posted as events, the upload started on the main thread.
#include "apps/fenwold/fenwoldServer.h"

#include "apps/fenwold/fenwoldEvents.h"

namespace CANFlasher {

CANFlasherServer_VLevents::CANFlasherServer_VLevents(int canPort, int tcpPort, int slotCount, TFlasherCanLink& link)
    : CANFlasherServer(canPort, tcpPort, slotCount, link) {}

CANFlasherServer_VLevents::~CANFlasherServer_VLevents() { shutdown(); }

void CANFlasherServer_VLevents::startUpload() { fenwold::postEvent(fenwold::EV_START_UPLOAD); }
void CANFlasherServer_VLevents::onNoClients() { fenwold::postEvent(fenwold::EV_NO_CLIENTS); }
void CANFlasherServer_VLevents::onStopWhenIdle(int) { fenwold::postEvent(fenwold::EV_STOP_WHEN_IDLE); }

void CANFlasherServer_VLevents::handleEvent(uint32_t event, uint32_t) {
  if (event == fenwold::EV_START_UPLOAD) CANFlasherServer::startUpload();
}

}  // namespace CANFlasher
