// The bridge's three connections after its start, the two control functions' to glenrick and the
// Dunmere client's to the controller service: a loss is said once and the lost connection tried
// again on a 200 ms tick until it is back; its return is said once and restores the session
// (the registrations and the OEM controller's address at glenrick; the capabilities, the start-up
// data, the configuration and the OEM controller's settings at the controller service).
// The hooks run on the connections' reader threads and only post events; everything else runs on
// the main thread.
#pragma once

#include <cstdint>
#include <functional>

#include "protocol/ISO11783/base/src/muxclient/isobusMuxClient.h"

namespace Bellhaven {

// The parameter of EV_bridgeLinkLost.
enum TBridgeLink : uint32_t { LinkRemoteCf = 0, LinkOwnCf = 1, LinkController = 2 };

class TBridgeLinks {
public:
  using TRegister = std::function<bool()>;

  // The control functions with the calls that send their registrations (false while glenrick
  // cannot be reached).
  TBridgeLinks(DorezuDezez::IsobusMuxClient& remote, TRegister registerRemote, DorezuDezez::IsobusMuxClient& own,
               TRegister registerOwn);
  ~TBridgeLinks();
  TBridgeLinks(const TBridgeLinks&) = delete;
  TBridgeLinks& operator=(const TBridgeLinks&) = delete;

  // Installs the connection-lost hooks of the three connections.
  void watch();
  // EV_bridgeLinkLost and EV_bridgeLinkTick.
  void handle(uint32_t event, uint32_t parameter);

  bool glenrickLost() const { return m_remoteLost || m_ownLost; }
  // Whether the bridge's link to glenrick is away now (lost, or open but silent: glenrick hung, or
  // the bridge itself stood still) or came back less than ms ago: the OEM controller's messages
  // could not reach the bridge for a while then. Silences count with the program's hearing.
  bool glenrickAwayWithin(int32_t ms) const;
  bool controllerLost() const { return m_controllerLost; }

private:
  void lost(uint32_t link);
  void tick();
  void glenrickTick();
  void controllerTick();
  // One registration: sent at once and again every few ticks until glenrick confirms it.
  static bool registered(DorezuDezez::IsobusMuxClient& client, const TRegister& send, uint32_t& ticks);

  DorezuDezez::IsobusMuxClient& m_remote;
  TRegister m_registerRemote;
  DorezuDezez::IsobusMuxClient& m_own;
  TRegister m_registerOwn;
  bool m_remoteLost = false;
  bool m_ownLost = false;
  bool m_controllerLost = false;
  bool m_ticking = false;
  uint32_t m_remoteTicks = 0;
  uint32_t m_ownTicks = 0;
  int32_t m_glenrickLostAt = 0;
  bool m_glenrickWasLost = false;
  int32_t m_glenrickBackAt = 0;
  int32_t m_controllerLostAt = 0;
};

// The program's instance, which the event handler hands the link events; null without one.
extern TBridgeLinks* bridgeLinks;

}  // namespace Bellhaven
