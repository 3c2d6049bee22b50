// The bridge's connections after its start: loss, retries and return.
#include "apps/bellhaven/bellhavenLinks.h"

#include <cstdio>

#include "apps/bellhaven/bellhavenActiveErrors.h"
#include "apps/bellhaven/bellhavenEvents.h"
#include "apps/bellhaven/bellhavenHandler.h"
#include "apps/bellhaven/bellhavenHearing.h"
#include "apps/bellhaven/bellhavenOemState.h"
#include "apps/bellhaven/bellhavenState.h"
#include "base/src/debuglog/cdebug.h"
#include "base/src/events/eventQueue.h"
#include "implment/pulsara/src/config/configfile.h"
#include "sw_drv/RTkernel/linux/src/rtkernel.h"

namespace Bellhaven {

TBridgeLinks* bridgeLinks = nullptr;

namespace {

constexpr uint32_t kTickMs = 200;
// A registration that glenrick has not confirmed after this many ticks is sent again.
constexpr uint32_t kRegistrationTicks = 10;

// The instance whose connections the hooks watch (set by watch, on the main thread).
TBridgeLinks* s_watched = nullptr;
DorezuDezez::IsobusMuxClient* s_remote = nullptr;
DorezuDezez::IsobusMuxClient* s_own = nullptr;

void onLost(ProprietarySocketClient* client) {
  const uint32_t link = client == s_remote ? LinkRemoteCf : client == s_own ? LinkOwnCf : LinkController;
  eventPost(kEventPriority, EV_bridgeLinkLost, link);
}

double secondsSince(int32_t since) { return rtkTimeMsDiff(rtkTimeMs(), since) / 1000.0; }


}  // namespace

TBridgeLinks::TBridgeLinks(DorezuDezez::IsobusMuxClient& remote, TRegister registerRemote,
                           DorezuDezez::IsobusMuxClient& own, TRegister registerOwn)
    : m_remote(remote), m_registerRemote(std::move(registerRemote)), m_own(own), m_registerOwn(std::move(registerOwn)) {}

TBridgeLinks::~TBridgeLinks() {
  if (s_watched != this) return;
  m_remote.setConnectionLostHook(nullptr);
  m_own.setConnectionLostHook(nullptr);
  dunmereClientObj().setConnectionLostHook(nullptr);
  if (m_ticking) eventTimerStop(kEventPriority, EV_bridgeLinkTick);
  s_watched = nullptr;
  s_remote = s_own = nullptr;
}

void TBridgeLinks::watch() {
  s_watched = this;
  s_remote = &m_remote;
  s_own = &m_own;
  m_remote.setConnectionLostHook(&onLost);
  m_own.setConnectionLostHook(&onLost);
  dunmereClientObj().setConnectionLostHook(&onLost);
}

void TBridgeLinks::handle(uint32_t event, uint32_t parameter) {
  // The first try waits for the first tick: a peer that was killed closes its connections before
  // its listening socket, and a connect at the moment of the loss may still reach the dying
  // process, which drops it at once (a false return, and the loss said twice).
  if (event == EV_bridgeLinkLost) lost(parameter);
  if (event == EV_bridgeLinkTick) tick();
}

void TBridgeLinks::lost(uint32_t link) {
  if (link == LinkRemoteCf || link == LinkOwnCf) {
    if (!glenrickLost()) {
      m_glenrickLostAt = rtkTimeMs();
      say(LEV_INFO, "Lost the connection to glenrick: reconnecting");
    }
    (link == LinkRemoteCf ? m_remoteLost : m_ownLost) = true;
    (link == LinkRemoteCf ? m_remoteTicks : m_ownTicks) = 0;
  } else if (!m_controllerLost) {
    m_controllerLost = true;
    m_controllerLostAt = rtkTimeMs();
    say(LEV_INFO, "Lost the connection to Ard Moor: reconnecting");
    controllerAway();
    // Now, before any report of the next connection: the controller that answers again tells its
    // standing alarms on that connection, and a new one has none of the one before.
    activeErrorsControllerLost();
  }
  if (!m_ticking) m_ticking = eventTimerStartPeriodic(kEventPriority, EV_bridgeLinkTick, kTickMs);
}

void TBridgeLinks::tick() {
  if (glenrickLost()) glenrickTick();
  if (m_controllerLost) controllerTick();
  if (m_ticking && !glenrickLost() && !m_controllerLost) {
    eventTimerStop(kEventPriority, EV_bridgeLinkTick);
    m_ticking = false;
  }
}

bool TBridgeLinks::registered(DorezuDezez::IsobusMuxClient& client, const TRegister& send, uint32_t& ticks) {
  if (client.isConnected() && client.isRegistered()) return true;
  if (ticks == 0 || ticks >= kRegistrationTicks) ticks = send() ? 1 : 0;
  else ++ticks;
  return false;
}

void TBridgeLinks::glenrickTick() {
  // The remote control function first, as at the start.
  if (m_remoteLost && registered(m_remote, m_registerRemote, m_remoteTicks)) m_remoteLost = false;
  if (m_remoteLost) return;
  if (m_ownLost && registered(m_own, m_registerOwn, m_ownTicks)) m_ownLost = false;
  if (m_ownLost) return;
  // The new daemon numbers the control functions anew: the OEM controller's may have moved.
  if (oem2Server != nullptr) oem2Server->setClientAddress(m_remote.getCfHandle());
  m_glenrickWasLost = true;
  m_glenrickBackAt = rtkTimeMs();
  char text[120];
  std::snprintf(text, sizeof text, "glenrick is back after %.1f s: remote ECU id %u, local ECU id %u",
                secondsSince(m_glenrickLostAt), static_cast<unsigned>(m_remote.getCfHandle()),
                static_cast<unsigned>(m_own.getCfHandle()));
  say(LEV_INFO, text);
}

bool TBridgeLinks::glenrickAwayWithin(int32_t ms) const {
  if (glenrickLost()) return true;
  if (m_glenrickWasLost && rtkTimeMsDiff(rtkTimeMs(), m_glenrickBackAt) < ms) return true;
  if (glenrickHearing == nullptr) return false;
  if (glenrickHearing->silentForMs() >= TGlenrickHearing::kSilenceMs) return true;
  const int64_t sinceSilence = glenrickHearing->sinceSilenceEndedMs();
  return sinceSilence >= 0 && sinceSilence < ms;
}

void TBridgeLinks::controllerTick() {
  Dunmere::DunmereClient_VLevents& client = dunmereClientObj();
  if (!client.connectSocket()) return;
  m_controllerLost = false;
  char text[80];
  std::snprintf(text, sizeof text, "Ard Moor is back after %.1f s: restoring the session", secondsSince(m_controllerLostAt));
  say(LEV_INFO, text);
  // As at the start: the capabilities once it runs, its start-up data, the configuration; and
  // what the OEM controller had set up there, once it reports that it runs.
  clientCapabilitiesPending = true;
  oemStateReplayPending = true;
  client.requestPulsaraReady();
  configfileUpdateAll();
}

}  // namespace Bellhaven
