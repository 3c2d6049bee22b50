// The test VT's state machine: working-set sessions, pool transfers and their check, stored versions, queries, VT Status, the shadow under commands, operator input and faults; frames and time come in, messages go out, no thread and no bus of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "sim/vt/pool/vtObjectPool.h"
#include "sim/vt/pool/vtPoolCheck.h"
#include "sim/vt/server/vtFaults.h"
#include "sim/vt/server/vtLog.h"
#include "sim/vt/server/vtProfile.h"
#include "sim/vt/server/vtVersionStore.h"

namespace SimVt {

constexpr uint32_t kPgnVtToEcu = 0xE600;
constexpr uint32_t kPgnEcuToVt = 0xE700;
constexpr uint32_t kPgnAcknowledgement = 0xE800;
constexpr uint32_t kPgnLanguage = 0xFE0F;
constexpr uint16_t kToGlobal = 0xFFFF;

// Where the VT's messages go: to one working set (its handle) or to everyone.
class TVtOutput {
public:
  virtual ~TVtOutput() = default;
  virtual void send(uint16_t destination, uint32_t pgn, uint8_t priority, const std::vector<uint8_t>& data) = 0;
};

struct TWsIdentity {
  uint16_t handle = 0xFFFF;  // the stack's handle of the sender
  uint8_t address = 0xFE;
  uint64_t name = 0;         // the sender's NAME, the key of its stored versions
};

// One working set as the VT knows it.
struct TWsSession {
  TWsIdentity ws;
  bool maintained = false;        // a Working Set Maintenance arrived
  int64_t lastMaintenanceMs = 0;
  uint8_t wsVersion = 0;          // the version its maintenance announces
  std::vector<std::vector<uint8_t>> transfers;  // Object Pool Transfers since the last End of Object Pool
  size_t pendingBytes = 0;
  bool outOfMemory = false;       // a transfer did not fit
  bool eoopPending = false;       // End of Object Pool received, answer due at eoopDueMs
  int64_t eoopDueMs = 0;
  TObjectPool accepted;           // the pool as transferred and accepted (what Store Version keeps)
  TObjectPool shadow;             // the pool as commands have changed it since
  bool hasPool = false;
  // Operator state.
  uint16_t selectedInput = 0xFFFF;
  bool inputOpen = false;
  bool maskLocked = false;
  uint16_t colourMap = 0xFFFF;
  uint16_t pressed = 0xFFFF;      // a key or button the operator holds down

  size_t memoryUsed() const { return accepted.byteSize() + pendingBytes; }
  bool parsing() const { return !transfers.empty() || eoopPending; }
};

class TVtServer {
public:
  TVtServer(const TVtProfile& profile, const std::string& versionFolder, TVtOutput& output, TVtLog& log);

  // An ECU-to-VT message (PGN 0xE700) from a working set.
  void onMessage(const TWsIdentity& from, const uint8_t* data, size_t length, int64_t nowMs);
  // A Request for the Language command.
  void onLanguageRequest(const TWsIdentity& from, int64_t nowMs);
  // Timed work: VT Status every second, delayed answers, End of Object Pool after busy time,
  // working sets whose maintenance stopped.
  void tick(int64_t nowMs);
  // Milliseconds until tick has work again (0: now).
  int64_t msUntilDue(int64_t nowMs) const;

  TVtFaults& faults() { return faults_; }
  const TVtProfile& profile() const { return profile_; }
  TVtLog& log() { return log_; }
  const TVersionStore& versions() const { return store_; }

  // Volatile state lost (sessions, pools, pending answers); stored versions kept. VT Status stops
  // for silentMs, as a VT that reboots is quiet for a while.
  void restart(int64_t nowMs, uint32_t silentMs);
  // The Language command with new settings, to everyone.
  void setLanguage(const TVtLanguage& language, int64_t nowMs);

  // What the VT shows: the active working set's session (or null), its mask and soft-key mask.
  const TWsSession* activeSession() const;
  TWsSession* activeSession();
  uint16_t shownMask() const;
  uint16_t shownSoftKeyMask() const;
  const std::map<uint16_t, TWsSession>& sessions() const { return sessions_; }

  // Operator input on the active working set's screen, as a person at the VT would give it; each
  // sends its messages to the working set and runs the macros of its events. False with the
  // reason when the VT would not take it (nothing shown, an object not on the screen, disabled,
  // a value out of range). Activation codes: 0 released, 1 pressed, 2 held, 3 aborted.
  bool operatorKey(uint16_t keyId, uint8_t code, int64_t nowMs, std::string& why);
  bool operatorButton(uint16_t buttonId, uint8_t code, int64_t nowMs, std::string& why);
  // A touch at x, y of the data mask; touch state 0 released, 1 pressed, 2 held.
  bool operatorPoint(int x, int y, uint8_t touch, int64_t nowMs, std::string& why);
  // Moves the focus to an input field, button or key (open: opens the input field for editing).
  bool operatorSelect(uint16_t id, bool open, int64_t nowMs, std::string& why);
  // ESC: the open input field is closed without a new value.
  bool operatorEsc(int64_t nowMs, std::string& why);
  // A value entered into an Input Number (its raw value), Input List (an index) or Input Boolean;
  // a text into an Input String.
  bool operatorNumber(uint16_t id, uint32_t value, int64_t nowMs, std::string& why);
  bool operatorString(uint16_t id, const std::string& text, int64_t nowMs, std::string& why);

  // One VT Status now (also sent by tick every second).
  void sendStatus(int64_t nowMs);

private:
  struct TPending {
    int64_t dueMs;
    uint16_t destination;
    uint32_t pgn;
    uint8_t priority;
    std::vector<uint8_t> data;
  };

  TWsSession& sessionOf(const TWsIdentity& from);
  void dropPool(TWsSession& s, int64_t nowMs, const char* why);
  void chooseActive();
  // Answers through the faults: dropped, delayed, or with another code.
  void respond(const TWsSession& s, std::vector<uint8_t> data, int64_t nowMs);
  void emit(uint16_t destination, uint32_t pgn, uint8_t priority, std::vector<uint8_t> data, int64_t dueMs);
  void nack(const TWsSession& s, uint8_t code, int64_t nowMs);

  void onMaintenance(TWsSession& s, const uint8_t* data, size_t length, int64_t nowMs);
  void onPoolTransfer(TWsSession& s, const uint8_t* data, size_t length, int64_t nowMs);
  void onEndOfPool(TWsSession& s, int64_t nowMs);
  void finishEndOfPool(TWsSession& s, int64_t nowMs);
  void onQuery(TWsSession& s, const uint8_t* data, size_t length, int64_t nowMs);
  void onVersionCommand(TWsSession& s, const uint8_t* data, size_t length, int64_t nowMs);
  void onCommand(TWsSession& s, const uint8_t* data, size_t length, int64_t nowMs);
  // A pool becomes visible: the macros of the working set's activation and its mask's showing run.
  void poolShown(TWsSession& s);
  size_t memoryFree(const TWsSession& s) const;
  // The active session with a shown mask, or null with the reason.
  TWsSession* operatorSession(std::string& why);
  void toWorkingSet(const TWsSession& s, std::vector<uint8_t> message, int64_t nowMs);
  // Focus on an object (deselecting the previous one), with its messages and events.
  void moveFocus(TWsSession& s, uint16_t id, bool open, int64_t nowMs, std::vector<std::pair<uint16_t, uint8_t>>& events);
  TCheckOptions checkOptions() const;

  TVtProfile profile_;
  TVersionStore store_;
  TVtOutput& output_;
  TVtLog& log_;
  TVtFaults faults_;
  std::map<uint16_t, TWsSession> sessions_;
  uint16_t active_ = 0xFFFF;
  std::deque<TPending> pending_;
  int64_t nextStatusMs_ = 0;
  int64_t silentUntilMs_ = 0;
};

}  // namespace SimVt
