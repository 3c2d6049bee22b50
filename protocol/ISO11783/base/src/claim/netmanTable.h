// glenrick's address table and the ISO 11783-5 address claim as an engine driven by received
// network-management messages and by the time: 256 entries (handles 0 to N - 1 local control
// functions of the multiplexer's clients, N to 255 control functions seen on the bus), the
// address map, the claim steps with their contention time, NAME arbitration, commanded
// addresses, the refresh of the remote entries and the identification requests to them.
//
// The engine owns no thread and does no I/O: what it wants sent or told to the data link it
// leaves as actions (takeActions), and the entries that changed as marks (takeChanges). Its
// owner holds one lock around every call and carries the actions out after releasing it.
//
//   TNetmanTable table(30);
//   table.start(now);                          // request for address claimed from the null address
//   table.registerCF(0, 0x80, name, client, now);
//   table.poll(now + 1250);                    // the first claim steps are due 1250 ms after start
//   for (const TNetmanAction& a : table.takeActions()) ...
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "protocol/ISO11783/base/src/names/adrTableEntry.h"

// Where a local control function's messages go: its owner (the multiplexer server's client
// record). Network management keeps it by reference count, so that it stays valid for a delivery
// that was decided just before the control function was released.
class TNetmanClient {
public:
  virtual ~TNetmanClient() = default;
  // The accept filter: true when the control function takes parameter groups of this PGN.
  virtual bool acceptsPgn(uint32_t pgn) = 0;
  // Takes the message (an IsoMsgHandle) in every case: queues it for the client or frees it.
  virtual void deliver(void* message) = 0;
};

struct TNetmanAction {
  enum Kind : uint8_t {
    SendClaim,     // address claimed (PGN 0xEE00) to all with name, from source (none: the null address)
    SendRequest,   // request (PGN 0xEA00) for pgn to destination from source
    LinkAdd,       // the data link accepts address from now on
    LinkRemove,    // the data link stops accepting address
  };
  Kind kind;
  uint16_t source;
  uint16_t destination;
  TIsoName name;
  uint32_t pgn;
  uint8_t address;
};

// The compliance certification of a local control function (answer to PGN 0xFD42).
struct TNetmanCertification {
  uint8_t year = 11;
  uint8_t revision = 7;
  uint8_t laboratoryType = 0;
  uint16_t laboratoryId = 0;
  uint32_t certificationBits = 0x80;
  uint16_t referenceNumber = 0;
};

constexpr uint16_t NETMAN_HANDLE_NONE = 0xFFFE;
constexpr uint16_t NETMAN_HANDLE_ALL = 0xFFFF;
constexpr uint16_t NETMAN_TABLE_SIZE = 256;
constexpr uint32_t NETMAN_PGN_REQUEST = 0xEA00;
constexpr uint32_t NETMAN_PGN_ADDRESS_CLAIMED = 0xEE00;
constexpr uint32_t NETMAN_PGN_COMMANDED_ADDRESS = 0xFED8;
constexpr uint32_t NETMAN_PGN_ACK = 0xE800;
constexpr uint32_t NETMAN_PGN_ECU_ID = 0xFDC5;
constexpr uint32_t NETMAN_PGN_SOFTWARE_ID = 0xFEDA;
constexpr uint32_t NETMAN_PGN_PRODUCT_ID = 0xFC8D;
constexpr uint32_t NETMAN_PGN_DIAGNOSTIC_PROTOCOL = 0xFD32;
// The accepted manufacturer codes of one control function are kept without duplicates, and
// no more than this many.
constexpr size_t NETMAN_MANUFACTURER_CAP = 16;
// The ECU and product identification of a remote control function are kept up to this many
// bytes, cut at a field end.
constexpr uint32_t NETMAN_BUS_TEXT_LIMIT = 400;

struct TNetmanTiming {
  int32_t startupMs = 1250;     // no claim step before this long after start
  int32_t contentionMs = 250;   // claim sent until the address is held
  int32_t refreshAnswerMs = 1500;     // after a refresh request, who has not claimed since has left
  uint32_t refreshMinimumMs = 2000;   // the shortest period of the periodic refresh
  int32_t identificationDelayMs = 500;
  int32_t identificationRetryMs = 200;
  int32_t sourceWaitMs = 100;   // requests wait in these steps while there is no source
};

class TNetmanTable {
public:
  using Timing = TNetmanTiming;

  explicit TNetmanTable(uint16_t localCount, const Timing& timing = Timing{});

  uint16_t localCount() const { return m_local; }

  // Start-up: a request for address claimed to all from the null address; the claim steps are
  // held until the start-up time has passed.
  void start(int64_t nowMs);

  // ---- local control functions ----
  // False for a handle that is not local. A null client receives nothing.
  bool registerCF(uint16_t handle, uint8_t preferred, const TIsoName& name, std::shared_ptr<TNetmanClient> client,
                  int64_t nowMs);
  // True when the handle is local and its entry was not free.
  bool releaseCF(uint16_t handle);
  std::shared_ptr<TNetmanClient> clientOf(uint16_t handle) const;

  bool setEcuId(uint16_t handle, const char* part, uint32_t serial, const char* location, const char* type,
                const char* manufacturer, const char* hardware);
  bool setEcuIdText(uint16_t handle, const char* part, const char* serial, const char* location, const char* type,
                    const char* manufacturer, const char* hardware);
  bool setSoftwareId(uint16_t handle, bool replace, const std::string& text);
  bool setProductId(uint16_t handle, const char* code, const char* brand, const char* model);
  bool setDiagnosticProtocol(uint16_t handle, uint8_t value);
  // Null sets the default record (laboratory = the own manufacturer code).
  bool setCertification(uint16_t handle, const TNetmanCertification* certification);
  bool setFunctionalities(uint16_t handle, const uint8_t* data, uint16_t length);
  // Appends a code unless it is listed or the list is full; false then.
  bool addManufacturer(uint16_t handle, uint16_t code);

  TNetmanCertification certification(uint16_t handle) const;
  std::vector<uint8_t> functionalities(uint16_t handle) const;
  // The sender's manufacturer test of Part routing: the list holds the code, or, with an
  // empty list, the sender has the own manufacturer code.
  bool passesManufacturerTest(uint16_t handle, uint16_t code, bool senderOwnManufacturer) const;

  // ---- received network management ----
  // Address claimed from source address with name. Consumed in every case.
  void onAddressClaimed(uint8_t source, const TIsoName& name, int64_t nowMs);
  // Commanded address (name, new address); addresses 254 and 255 are ignored.
  void onCommandedAddress(const TIsoName& name, uint8_t address, int64_t nowMs);
  // Request for address claimed to destination address (255 all).
  void onRequestForAddressClaimed(uint8_t destination);
  // Identification answers and NACKs of remote control functions; true when consumed (the
  // answer was pending).
  bool onIdentification(uint16_t sender, uint32_t pgn, const uint8_t* data, uint32_t length);
  bool onNack(uint16_t sender, uint32_t pgn);

  // ---- switches ----
  void setIdentificationRequests(bool enabled, int64_t nowMs);
  // 0 stop the periodic refresh, 1 refresh once, 2 refresh now and every period (a period below
  // the timing's minimum is raised to it, with a note). Each request ages the remote entries on
  // its own: those that have not claimed within the answer time after it go offline.
  void setRefresh(uint8_t mode, uint32_t seconds, int64_t nowMs);
  uint32_t refreshPeriodMs() const { return m_refreshPeriodMs; }

  // Runs every step that is due; the earliest time a step is due next (INT64_MAX when none).
  void poll(int64_t nowMs);
  int64_t nextDueMs() const;

  std::vector<TNetmanAction> takeActions();
  // Lines for the log about what the engine decided against its input (a command not obeyed,
  // a setting raised, a text cut), since the last call.
  std::vector<std::string> takeNotes();
  // The handles that changed since the last call, or every handle up to the highest when a
  // report of all was asked for or the marks were lost.
  std::vector<uint16_t> takeChanges();
  void markAllChanged() { m_allChanged = true; }
  bool hasChanges() const { return m_allChanged || m_anyChanged; }

  // ---- queries ----
  uint16_t findCfByName(const TIsoName& name) const;
  uint16_t findCfByNameMasked(const TIsoName& name, const TIsoName& mask) const;
  uint16_t handleOfAddress(uint8_t address) const;
  uint8_t addressOf(uint16_t handle) const;
  // The address a message from or to this handle uses: 255 for all, the address for states 2
  // and 3, else 254.
  uint8_t sendAddressOf(uint16_t handle) const;
  bool isLocal(uint16_t handle) const;
  bool isOffline(uint16_t handle) const;
  bool isValidHandle(uint16_t handle) const;
  uint16_t tableSize() const { return static_cast<uint16_t>(m_highest + 1); }
  uint16_t source() const { return m_source; }
  TIsoName nameOf(uint16_t handle) const;
  Isobus::AdrTableEntry entry(uint16_t handle) const;
  uint32_t stateOf(uint16_t handle) const { return handle < NETMAN_TABLE_SIZE ? m_entries[handle].getState() : 0; }

  // The delay after a lost contention for this winning NAME: the platform generator seeded with
  // word 0 of the NAME, its first value / 14035840 (0 to 153 ms).
  static int32_t contentionDelayMs(const TIsoName& winner);
  // The free-address search from preferred (self-configurable NAMEs): 254 when none is free.
  uint8_t freeAddressFrom(uint8_t preferred) const;

private:
  struct Entry : Isobus::AdrTableEntry {
    int64_t lastClaimMs = -1;  // when its last address claim arrived
    uint8_t pending = 0;       // identification bits: 1 ECU, 2 software, 4 product, 8 diagnostic
    uint32_t attemptsLeft = 3;
    int64_t identificationDue = -1;
  };
  struct Local {
    std::shared_ptr<TNetmanClient> client;
    int64_t claimDue = -1;
    std::vector<uint16_t> manufacturers;
    TNetmanCertification certification;
    std::vector<uint8_t> functionalities;
  };

  void setEntryState(uint16_t handle, uint32_t state, uint16_t address, int64_t nowMs);
  void takeSlot(uint16_t handle, uint8_t address, int64_t nowMs);
  // The control function lost its address to winner: waiting to claim again, without an
  // address; a local one claims again after the pseudo-random delay.
  void loseAddress(uint16_t loser, const TIsoName& winner, int64_t nowMs);
  void note(const std::string& text);
  // The part of a text from the bus that the table keeps (noted when it is cut).
  uint32_t boundBusText(uint16_t sender, const char* what, const char* text, uint32_t length, uint32_t limit);
  void requestIdentification(uint16_t handle, bool valid, bool delayed, int64_t nowMs);
  void claimStep(uint16_t handle, int64_t nowMs);
  void scheduleClaim(uint16_t handle, int64_t dueMs);
  uint16_t newRemoteEntry(const TIsoName& name, int64_t nowMs);
  void refresh(int64_t nowMs);
  void ageRemoteEntries(int64_t nowMs);
  void changed(uint16_t handle);
  void action(TNetmanAction::Kind kind, uint16_t source, uint16_t destination, const TIsoName& name, uint32_t pgn,
              uint8_t address);

  const uint16_t m_local;
  const Timing m_timing;
  Entry m_entries[NETMAN_TABLE_SIZE];
  uint16_t m_addressMap[NETMAN_TABLE_SIZE];
  uint16_t m_highest = 0;
  std::vector<Local> m_locals;
  uint16_t m_source = NETMAN_HANDLE_NONE;
  bool m_identificationEnabled = false;
  uint32_t m_refreshPeriodMs = 10000;
  int64_t m_claimsOpenAt = 0;
  int64_t m_refreshDue = -1;        // a refresh waits for a source, or the next periodic one
  bool m_refreshPeriodic = false;
  // The times of the refresh requests whose answer time runs (oldest first).
  static constexpr size_t kRefreshChecks = 8;
  std::deque<int64_t> m_refreshChecks;
  std::vector<TNetmanAction> m_actions;
  std::vector<std::string> m_notes;
  bool m_changed[NETMAN_TABLE_SIZE] = {};
  bool m_anyChanged = false;
  bool m_allChanged = false;
};
