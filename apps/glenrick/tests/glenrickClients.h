// Waits of the end-to-end tests' multiplexer clients of a glenrick: connecting while the daemon
// starts, and the handle under which a client's address table shows a NAME.
#pragma once

#include "protocol/ISO11783/base/tests/muxTestClient.h"
#include "sim/can/canHubFixture.h"

inline bool connectTo(TMuxTestClient& client) {
  return SimCanHub::waitUntil(
      [&] {
        if (client.connectSocket()) return true;
        client.closeSocket(true);
        return false;
      },
      5000);
}

// The handle under which a client sees a NAME valid at an address, or -1.
inline int handleOfName(TMuxTestClient& client, const TIsoName& name, uint8_t address, int timeoutMs = 5000) {
  Isobus::Mux::AdrTableInformation found;
  const ProprietarySocketPacket* p = client.waitFor(
      [&](const ProprietarySocketPacket& p) {
        Isobus::Mux::AdrTableInformation info;
        return p.command() == Isobus::Mux::CmdAdrTableInformation && Isobus::Mux::decode(p, info) &&
               info.name == name && info.state == 3 && info.address == address;
      },
      timeoutMs);
  return p != nullptr && Isobus::Mux::decode(*p, found) ? found.handle : -1;
}
