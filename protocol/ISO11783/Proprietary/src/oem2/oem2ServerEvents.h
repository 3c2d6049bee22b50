// The OEM2 server of a program: every notification posted as an event of the program's own table.
#pragma once

#include <array>
#include <cstdint>

#include "protocol/ISO11783/Proprietary/src/oem2/oem2Server.h"

namespace IsoFriendly {

// The event number of each notification kind (0 posts nothing) and the priority to post at.
struct TOem2ServerEvents {
  std::array<uint32_t, Oem2Server::NotificationKinds> numbers{};
  int32_t priority = 0;
};

class Oem2Server_VLevents : public Oem2Server {
public:
  Oem2Server_VLevents(const std::string& name, Isobus::IsobusHost* host, const TOem2ServerEvents& events);
  ~Oem2Server_VLevents() override;

  void notify(uint8_t kind, uint16_t address) override;

private:
  const TOem2ServerEvents m_events;
};

}  // namespace IsoFriendly
