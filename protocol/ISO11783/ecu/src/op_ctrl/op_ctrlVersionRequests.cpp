// The VT's version requests (Get Versions, Delete Version, Load Version, Store Version): each under a time-out, repeated, and the way on when the VT never answers.
//
// A command or an answer lost on the bus, or a VT that answers with something else, must not
// leave the working set without its screens. Each request runs the version requests' timer;
// when it goes off with the answer still awaited, the request goes again, three times at most,
// and after the last one the negotiation goes on without the answer: stored versions that could
// not be listed or deleted are not loaded (the pool is uploaded), and a pool the VT did not
// confirm storing is taken into use without being stored. Load Version is not repeated: a VT
// that is still loading would take a second one for a new load, so the pool is uploaded at
// once. A time-out during which the VT said it was busy (saving, executing a command, parsing
// a pool) does not count, four times per request at most: the busy bits are the VT's, for all
// its working sets, and one busy with another working set in every window would otherwise hold
// a lost request up for good; after that the request goes on as with an idle VT. An answer that comes after the client moved on finds its request bit
// clear and is ignored, so it can neither start a second upload nor complete twice.
#include "base/src/debuglog/cdebug.h"
#include "protocol/ISO11783/ecu/src/op_ctrl/op_ctrlState.h"
#include "protocol/ISO11783/ecu/src/vtclient/vtclientEvents.h"
#include "protocol/ISO11783/ecu/src/vtcmd/vtcmd.h"

using namespace opctrl;

namespace {

constexpr uint32_t kRepeats = 3;
constexpr uint32_t kBusyHolds = 4;
constexpr uint8_t kBusySaving = 0x02;
constexpr uint8_t kBusyExecutingCommand = 0x04;
constexpr uint8_t kBusyParsingPool = 0x10;

void arm(uint32_t repeats) {
  state().versionRepeatsLeft = repeats;
  state().versionVtBusy = false;
  state().versionBusyHoldsLeft = kBusyHolds;
  vtclientTimerStart(vtclientEvents().versionRequestTimeout, kRequestTimeoutMs);
}

void repeatGetVersions() {
  vtcmdGetVersions(kWs, 0);
  CDEBUG_LOG(LEV_DEBUG, "cEvent", "EV_ISOBUS_OPCTRL_TIMEOUT_VERSION_REQ");
}

void sendDeletions() {
  for (const TIsoVersionLabel& label : state().deleting) vtcmdDeleteVersion(kWs, 0, label.text);
}

void sendStore() { vtcmdStoreVersion(kWs, 0, state().PoolVersionLabel); }

// The versions could not be listed, or those listed not deleted: none of them is loaded.
void withoutStoredVersions(const char* request) {
  CDEBUG_LOGF(LEV_WARNING, kCategory, "%s unanswered: the VT's stored versions are not used, the pool is uploaded",
              request);
  state().deleting.clear();
  clearFlags(OPCTRL_SF_GET_VERSIONS_PENDING | OPCTRL_SF_DELETE_STORED_VERSIONS);
  setFlags(OPCTRL_SF_VERSIONS_CHECKED);
  FindVersionMatch(0, nullptr);
  UploadPool();
}

void versionsUnanswered() { withoutStoredVersions("Get Versions"); }
void deletionsUnanswered() { withoutStoredVersions("Delete Version"); }
void loadUnanswered() { uploadInsteadOfLoad("Load Version unanswered"); }

void storeUnanswered() {
  TModule& m = state();
  CDEBUG_LOGF(LEV_WARNING, kCategory, "Store Version '%s' unanswered: the pool is used without being stored",
              m.PoolVersionLabel);
  clearFlags(OPCTRL_SF_STORE_REQUESTED | OPCTRL_SF_STORE_AFTER_UPLOAD);
  // Whether the VT holds the pool is not known: the next connection compares with the old digest.
  m.pendingDigest.clear();
  m.pendingDigestName.clear();
  InitCompleted();
}

struct TRequest {
  const char* name;
  uint32_t repeats;
  void (*repeat)();
  void (*giveUp)();
};

const TRequest kGetVersions{"Get Versions", kRepeats, repeatGetVersions, versionsUnanswered};
const TRequest kDeletions{"Delete Version", kRepeats, sendDeletions, deletionsUnanswered};
const TRequest kLoad{"Load Version", 0, nullptr, loadUnanswered};
const TRequest kStore{"Store Version", kRepeats, sendStore, storeUnanswered};

// The request whose answer is awaited now; at most one is at any time.
const TRequest* awaited() {
  if (anyFlag(OPCTRL_SF_GET_VERSIONS_PENDING)) return &kGetVersions;
  if (deletionsAwaited()) return &kDeletions;
  if (anyFlag(OPCTRL_SF_LOAD_REQUESTED)) return &kLoad;
  if (anyFlag(OPCTRL_SF_STORE_REQUESTED)) return &kStore;
  return nullptr;
}

}  // namespace

void opctrl::askForVersions() {
  state().deleting.clear();
  vtcmdGetVersions(kWs, 0);
  setFlags(OPCTRL_SF_GET_VERSIONS_PENDING);
  arm(kGetVersions.repeats);
}

void opctrl::deleteVersions(uint8_t count, const TIsoVersionLabel* labels) {
  state().deleting.assign(labels, labels + count);
  sendDeletions();
  arm(kDeletions.repeats);
}

void opctrl::askToLoad() {
  setFlags(OPCTRL_SF_LOAD_REQUESTED);
  vtcmdLoadVersion(kWs, 0, state().PoolVersionLabel);
  arm(kLoad.repeats);
}

void opctrl::askToStore() {
  setFlags(OPCTRL_SF_STORE_REQUESTED);
  sendStore();
  arm(kStore.repeats);
}

void opctrl::versionAnswered() {
  state().deleting.clear();
  vtclientTimerStop(vtclientEvents().versionRequestTimeout);
}

// Deletions go out only in answer to the versions listed while the delete bit was set, which
// stays set until the first of them is answered.
bool opctrl::deletionsAwaited() {
  return anyFlag(OPCTRL_SF_DELETE_STORED_VERSIONS) && !anyFlag(OPCTRL_SF_GET_VERSIONS_PENDING);
}

void opctrl::versionRequestTimedOut() {
  TModule& m = state();
  const TRequest* request = awaited();
  if (request == nullptr) return;
  const bool busy = m.versionVtBusy;
  m.versionVtBusy = false;
  if (busy && m.versionBusyHoldsLeft != 0) {
    --m.versionBusyHoldsLeft;
    CDEBUG_LOGF(LEV_DEBUG, kCategory, "%s unanswered while the VT is busy: waiting on", request->name);
    vtclientTimerStart(vtclientEvents().versionRequestTimeout, kRequestTimeoutMs);
    return;
  }
  if (m.versionRepeatsLeft == 0) {
    request->giveUp();
    return;
  }
  --m.versionRepeatsLeft;
  CDEBUG_LOGF(LEV_DEBUG, kCategory, "%s unanswered: sent again (%u more at most)", request->name,
              m.versionRepeatsLeft);
  request->repeat();
  vtclientTimerStart(vtclientEvents().versionRequestTimeout, kRequestTimeoutMs);
}

void opctrl::versionVtStatus(uint8_t busyCodes) {
  if ((busyCodes & (kBusySaving | kBusyExecutingCommand | kBusyParsingPool)) != 0 && awaited() != nullptr)
    state().versionVtBusy = true;
}
