// The nozzle server whose notifications become events of the process-wide queue, and the one
// instance of it that the terminal program creates, reaches and destroys.
#pragma once

#include <cstdint>

#include "protocol/ISO11783/Proprietary/src/pulsara/IsoPropPulsaraServer.h"

namespace IsoProp {

class PulsaraServer_VLevents : public PulsaraServer {
public:
  // firstEvent: the program's event number of notification 0 (client connected); notification
  // n posts firstEvent + n with the client's address, priority 2.
  PulsaraServer_VLevents(Isobus::IsobusHost* host, uint32_t firstEvent);
  ~PulsaraServer_VLevents() override;
  void notify(uint8_t index, uint16_t address) override;

private:
  uint32_t m_firstEvent;
};

}  // namespace IsoProp

void pulsaraServerObjInit(Isobus::IsobusHost* host, uint32_t firstEvent);
// Waits until the instance exists (logging a fatal line first when it does not).
IsoProp::PulsaraServer_VLevents& pulsaraServerObj();
// The instance or null, without waiting.
IsoProp::PulsaraServer_VLevents* pulsaraServerObjIfAny();
void pulsaraServerObjFree();
