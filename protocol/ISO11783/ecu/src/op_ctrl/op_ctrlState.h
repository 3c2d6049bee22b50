// The object-pool control's module state, shared by its files (state, upload, responses, creation, finalisation, labels, languages).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "protocol/ISO11783/ecu/src/op_ctrl/op_ctrl.h"
#include "protocol/ISO11783/ecu/src/wsm/isobusMuxClientWSM.h"
#include "protocol/ISO11783/objpool/src/pool/objectPool.h"

namespace opctrl {

constexpr uint16_t kWs = 0;  // the working set and encoder instance of the program
constexpr const char* kCategory = "cOpCtrl";
constexpr uint32_t kRequestTimeoutMs = 1500;

// A pool transfer as its report names it: the VT it went to, its length and the digest of its
// bytes; the seconds it may still take before its report is given up; and whether a given-up
// transfer of the same bytes took a report while this one ran (that report may have been this
// one's own).
struct TTransferMark {
  uint16_t vt = 65534;
  uint32_t length = 0;
  std::string digest;
  uint32_t secondsLeft = 0;
  bool earlierTookReport = false;
  // The daemon it was handed to went meanwhile: its report cannot come any more.
  bool daemonGone = false;
};

struct TModule {
  uint32_t StateFlags = 0;
  std::unique_ptr<ObjectPool> ObjPool;
  std::unique_ptr<ObjectPool> LangPool;
  std::unique_ptr<ObjectPool> WsObjPool;
  std::unique_ptr<ObjectPool> SubPool;
  std::vector<uint8_t> PrepackBuffer;
  DorezuDezez::TVtLanguageRecord VtLanguageRecord;
  DorezuDezez::TVtCapabilityRecord VtPropertiesRecord;
  uint32_t PreferredVtList[kOpCtrlPreferredVtCount * kOpCtrlEntryWords] = {};
  uint16_t UploadedLanguageCode = 0;
  uint32_t PendingSubPoolNumber = 0;
  uint32_t EoopStatusCount = 0;
  uint32_t EoopResendsLeft = 0;
  char PoolVersionLabel[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', '\0'};
  uint8_t PoolCreationCount = 0;
  uint16_t PoolDescriptorIndex = 0;
  bool PoolInfoLoaded = false;
  void (*UnpackHook)() = nullptr;
  bool (*LanguagePoolHook)(ObjectPool*, uint16_t) = nullptr;
  const TObjPoolDescriptor* descriptors = nullptr;
  uint16_t descriptorCount = 0;

  // The pool digest that a stored version of this pool will carry: written to the VT's digest
  // file only once the VT has stored the pool.
  std::string pendingDigest;
  std::string pendingDigestName;  // the persistent string's name
  // The running transfer as its report names it, and transfers given up (a new VT, the pool
  // lost) whose reports may still come: such a report counts for nothing. A given-up transfer
  // is forgotten once it would have ended at the latest, so a report that never comes holds
  // up no later transfer for longer than that.
  TTransferMark running;
  std::vector<TTransferMark> abandoned;
  // The version request awaited now (op_ctrlVersionRequests.cpp): how often it may still go
  // again, whether the VT said it was busy meanwhile (then its time-out waits on), and the
  // labels of the deletions it asked for.
  uint32_t versionRepeatsLeft = 0;
  bool versionVtBusy = false;
  // How many more time-outs of the request a busy VT may hold off: the busy bits are the VT's,
  // for all its working sets, and a VT busy with another one in every window would otherwise
  // keep a lost request waiting for good.
  uint32_t versionBusyHoldsLeft = 0;
  // The VT refused to load its stored version on this connection: that version is not loaded
  // again before the next connection (a VT that also keeps it when it is deleted would be asked
  // to load it again and again).
  bool loadRefused = false;
  // VT Statuses in a row that name this working set active without a mask on a VT that should
  // hold the pool, and whether the connection was asked to start again for it.
  uint32_t noPoolStatuses = 0;
  bool poolLossReported = false;
  // Pool transfers that failed in a row, and the seconds before the next try: a VT or bus that
  // fails every transfer at once (an abort in answer to the request to send) would otherwise
  // get Get Memory and the transfer again and again at its answer rate.
  uint32_t failedInARow = 0;
  uint32_t retryWaitS = 0;
  std::vector<TIsoVersionLabel> deleting;
  // The pending bit of a pool that could not be packed: packing it again would fail the same
  // way, so the upload waits until that pool is replaced (a new VT, the pool lost, a new
  // finalisation). 0 for none.
  uint32_t unpackable = 0;
};

TModule& state();

// Read-modify-write of the word.
inline void setFlags(uint32_t bits) { state().StateFlags |= bits; }
inline void clearFlags(uint32_t bits) { state().StateFlags &= ~bits; }
inline bool anyFlag(uint32_t bits) { return (state().StateFlags & bits) != 0; }
inline bool allFlags(uint32_t bits) { return (state().StateFlags & bits) == bits; }

// "StateFlags: " and the word in hexadecimal, at debug level.
void logFlags(const char* function);
// Two letters of a language code, first letter (low byte) first.
std::string languageLetters(uint16_t code);
// Deletes the main pool and, before it, the upload pools that hold its objects.
void deleteMainPool();

// The pool transfers (op_ctrlTransfers.cpp). watchTransfer: the bytes just handed on for the
// running transfer. forgetTransfer: a report still to come for it is dropped (new VT, pool
// deleted). transferTick: one second passed (the running transfer's watchdog, and given-up
// transfers expire). endTransfer: no transfer runs any more.
void watchTransfer(const uint8_t* bytes, uint32_t length);
void forgetTransfer();
void transferTick();
void endTransfer();
// Whether the link to the daemon has ended (not registered): reports of the transfers handed to
// it cannot come any more.
bool daemonGone();

// A Load Version that got no answer, or another one: the pool is uploaded instead (why: the log).
void uploadInsteadOfLoad(const char* why);

// The version requests (op_ctrlVersionRequests.cpp), each sent with its time-out: the VT's
// versions (sets OPCTRL_SF_GET_VERSIONS_PENDING), the deletion of the labels it listed, the
// load and the store of PoolVersionLabel (set OPCTRL_SF_LOAD_REQUESTED, OPCTRL_SF_STORE_REQUESTED).
// versionAnswered: the answer came (its handler checked the bit). deletionsAwaited: the
// deletions were sent and none is answered yet.
void askForVersions();
void deleteVersions(uint8_t count, const TIsoVersionLabel* labels);
void askToLoad();
void askToStore();
void versionAnswered();
bool deletionsAwaited();
// The time-out of the version request went off; a VT Status with its busy codes.
void versionRequestTimedOut();
void versionVtStatus(uint8_t busyCodes);

}  // namespace opctrl
