// The OEM controller's session: kept over outages of the bridge's link, ended when the controller
// left, written to the bridge's file and given back from it after a restart.
#include "apps/bellhaven/bellhavenOemSession.h"

#include <cinttypes>
#include <cstdio>
#include <string>

#include "apps/bellhaven/bellhavenEvents.h"
#include "apps/bellhaven/bellhavenHearing.h"
#include "apps/bellhaven/bellhavenLinks.h"
#include "apps/bellhaven/bellhavenOemState.h"
#include "apps/bellhaven/bellhavenSessionFile.h"
#include "apps/bellhaven/bellhavenState.h"
#include "base/src/debuglog/cdebug.h"
#include "base/src/events/eventQueue.h"

namespace Bellhaven {

namespace {

// How long after the time-out the decision waits: a silence of glenrick that began just before
// it has lasted long enough by then to be seen as one.
constexpr int32_t kDecideMs = static_cast<int32_t>(TGlenrickHearing::kSilenceMs) + 500;
// An outage counts when it lasted until, or ended after, the controller's last message before
// its time-out.
constexpr int32_t kDecideWindowMs = static_cast<int32_t>(IsoFriendly::Oem2Server::kClientTimeoutMs) + kDecideMs + 1000;
// A kept session ends once the link has been back this long without the controller.
constexpr int32_t kHoldWindowMs = static_cast<int32_t>(IsoFriendly::Oem2Server::kClientTimeoutMs) + 2000;

enum class TState { None, Live, Deciding, Held };

struct TSession {
  TState state = TState::None;
  TOemSessionFile* file = nullptr;
  TStoredSession stored;     // what the file held at the start, until it is given back or dropped
  bool restoreDue = false;   // the controller was heard: the stored session goes back once Ardmoor runs
};

TSession& session() {
  static TSession s;
  return s;
}

std::string nameText(const TIsoName& name) {
  char text[20];
  std::snprintf(text, sizeof text, "%016" PRIX64, name.toU64());
  return text;
}

// The bridge's link to glenrick was away around the controller's last time-out.
bool linkAwayLately() { return bridgeLinks != nullptr && bridgeLinks->glenrickAwayWithin(kDecideWindowMs); }

void save() {
  TSession& s = session();
  if (s.file == nullptr || oem2Server == nullptr) return;
  s.file->save(oem2Server->getClientName(), oem2Server->clientSession());
}

void endSession() {
  TSession& s = session();
  s.state = TState::None;
  s.stored = TStoredSession();
  s.restoreDue = false;
  extPressureReceived = false;
  locationStatusRequested = false;
  oemStateForget();
  dunmereClientObj().setGuiReady(0);
  if (oem2Server != nullptr) oem2Server->endClientSession();
  save();
}

void giveBackStored() {
  TSession& s = session();
  s.restoreDue = false;
  const TStoredSession stored = s.stored;
  s.stored = TStoredSession();
  const TIsoName heard = oem2Server->getClientName();
  if (heard != stored.name) {
    say(LEV_WARNING, "The OEM session file holds the session of another OEM controller (NAME " + nameText(stored.name) +
                         ", heard " + nameText(heard) + "): its set-up is not given back");
  } else {
    const std::size_t given = oem2Server->replayClientSession(stored.session, false);
    say(LEV_INFO, "The OEM controller's session (NAME " + nameText(heard) + ") is given back from its file: " +
                      std::to_string(given) + " messages");
  }
  save();
}

}  // namespace

void oemSessionUseFile(TOemSessionFile* file) {
  TSession& s = session();
  s.file = file;
  s.stored = file != nullptr ? file->stored() : TStoredSession();
}

void oemSessionConnected() {
  TSession& s = session();
  if (s.state == TState::Deciding && !linkAwayLately()) {
    // Silent for its whole time-out while glenrick was heard: it had left, and comes anew.
    say(LEV_INFO, "The OEM controller had left: its session ends, and a new one begins");
    endSession();
  }
  if (s.state == TState::Held || s.state == TState::Deciding) {
    // It never left: what it asked for goes on. Its set-up is still at the server and at the
    // controller service.
    const std::size_t given = oem2Server != nullptr ? oem2Server->replayClientSession(oem2Server->clientSession(), true) : 0;
    say(LEV_INFO, "The OEM controller is heard again: its session goes on (" + std::to_string(given) + " requests)");
  }
  s.state = TState::Live;
  if (s.stored.present) s.restoreDue = true;
}

void oemSessionDisconnected() {
  session().state = TState::Deciding;
  eventTimerStart(kEventPriority, EV_oemSessionHoldCheck, static_cast<uint32_t>(kDecideMs));
}

void oemSessionCheck() {
  TSession& s = session();
  if (s.state != TState::Deciding && s.state != TState::Held) return;
  // Connected again: its event is on its way.
  if (oem2Server != nullptr && oem2Server->isClientConnected()) return;
  const bool deciding = s.state == TState::Deciding;
  if (deciding ? linkAwayLately() : bridgeLinks != nullptr && bridgeLinks->glenrickAwayWithin(kHoldWindowMs)) {
    if (deciding) say(LEV_INFO, "The OEM controller's session is kept over the outage of glenrick");
    s.state = TState::Held;
    eventTimerStart(kEventPriority, EV_oemSessionHoldCheck, static_cast<uint32_t>(kHoldWindowMs));
    return;
  }
  say(LEV_INFO, deciding ? "The OEM controller has left: its session ends"
                         : "The OEM controller did not come back after glenrick's return: its session ends");
  endSession();
}

void oemSessionChanged() {
  // The file's session is not overwritten before it could go back.
  if (session().stored.present) return;
  save();
}

void oemSessionRunning() {
  TSession& s = session();
  if (!s.restoreDue || oem2Server == nullptr || !oem2Server->isClientConnected()) return;
  giveBackStored();
}

bool oemSessionHeld() { return session().state == TState::Held; }

void oemSessionReset() { session() = TSession(); }

}  // namespace Bellhaven
