// The OEM2 server's notifications as events of the process-wide queue.
#include "protocol/ISO11783/Proprietary/src/oem2/oem2ServerEvents.h"

#include "base/src/events/eventQueue.h"

namespace IsoFriendly {

Oem2Server_VLevents::Oem2Server_VLevents(const std::string& name, Isobus::IsobusHost* host,
                                         const TOem2ServerEvents& events)
    : Oem2Server(name, host), m_events(events) {}

Oem2Server_VLevents::~Oem2Server_VLevents() {
  // The threads notify through this object: they end while it is whole.
  stopServer();
}

void Oem2Server_VLevents::notify(uint8_t kind, uint16_t address) {
  if (kind >= m_events.numbers.size()) return;
  const uint32_t event = m_events.numbers[kind];
  if (event != 0) eventPost(m_events.priority, event, address);
}

}  // namespace IsoFriendly
