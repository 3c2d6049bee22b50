// The programs' connection to the multiplexer daemon: registration, accepted PGNs, sending and receiving, the address-table mirror.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/src/sigslot/libbaseSignal.h"
#include "platform/linux/base/src/sockets/proprietarySocketClient.h"
#include "protocol/ISO11783/base/src/muxclient/isoPg.h"
#include "protocol/ISO11783/base/src/muxclient/muxRxDecode.h"
#include "protocol/ISO11783/base/src/muxclient/muxStatus.h"
#include "protocol/ISO11783/base/src/names/adrTableEntry.h"
#include "protocol/ISO11783/base/src/names/isoName.h"
#include "sw_drv/RTkernel/linux/src/threadQueue.h"
#include "sw_drv/RTkernel/linux/src/threadfunc.h"

namespace DorezuDezez {

using TMuxPacket = ProprietarySocketCommon::TPacket;
using TMuxPacketQueue = threadfunc::queue_template<TMuxPacket*>;
using TIsoPgQueue = threadfunc::queue_template<TIsoPg>;

// One receiver of a PGN: a queue of raw packet copies or a queue of decoded records, with
// optional filters on the sender's NAME and the first data byte.
struct TPgnRegistration {
  enum : uint32_t { FilterManufacturer = 1u << 0, FilterFunction = 1u << 1, FilterFirstByte = 1u << 2 };

  explicit TPgnRegistration(TMuxPacketQueue* queue) : packetQueue(queue) {}
  explicit TPgnRegistration(TIsoPgQueue* queue) : pgQueue(queue) {}

  void setManufacturer(uint32_t code) {
    manufacturer = code;
    filterFlags |= FilterManufacturer;
  }
  void setFunction(uint32_t value) {
    function = value;
    filterFlags |= FilterFunction;
  }
  void setFirstByte(uint8_t value) {
    firstByte = value;
    filterFlags |= FilterFirstByte;
  }

  TMuxPacketQueue* packetQueue = nullptr;
  TIsoPgQueue* pgQueue = nullptr;
  uint32_t manufacturer = 0;
  uint32_t function = 0;
  uint8_t firstByte = 0;
  uint32_t filterFlags = 0;
};

// 1007: ISOBUS compliance certification as the client hands it in.
struct TCfCertificationRecord {
  uint8_t year = 0;
  uint8_t revision = 0;
  uint8_t laboratoryType = 0;
  uint16_t laboratoryId = 0;
  uint32_t certificationType = 0;
  uint16_t referenceNumber = 0;
};

// Abstract: the working-set master client (or a test peer) supplies handleMessage, the first look
// at every received message. Receive handling runs on the socket layer's reader thread.
class IsobusMuxClient : public ProprietarySocketClient {
public:
  enum : uint16_t {
    CmdRegisterCF = 1000,
    CmdRegisterCFReply = 1001,
    CmdAcceptPGN = 1002,
    CmdMessage = 1003,
    CmdAdrTableInformation = 1004,
    CmdAddSoftwareId = 1006,
    CmdSetCertification = 1007,
    CmdSetEcuId = 1008,
    CmdSetProductId = 1009,
    CmdSetFunctionalities = 1010,
    CmdSetScanMode = 1011,
    CmdAcceptManufacturer = 1012,
    CmdSetDiagnosticProtocol = 1013,
  };
  static constexpr int kDefaultPort = 41264;
  static constexpr uint32_t kTableSize = 256;

  // Entry of the mirror: the shared entry plus the working set the control function belongs to
  // and the one being collected from the current announcement.
  class AdrTableEntryPrivate : public Isobus::AdrTableEntry {
  public:
    uint16_t wsCommitted = 0xFFFF;
    uint16_t wsCollecting = 0xFFFF;
  };

  // A listener of address-table changes: the plain form when set, else the entry form.
  struct TTableListener {
    void (*plain)(IsobusMuxClient* client, void* argument) = nullptr;
    void (*entry)(IsobusMuxClient* client, const AdrTableEntryPrivate& entry, void* argument) = nullptr;
    void* argument = nullptr;
  };

  struct TWsRecord {
    uint16_t master = IsoHandle::kNone;
    uint32_t expected = 0;
    uint32_t seen = 0;
  };

  struct TPendingWsMember {
    TIsoName name;
    uint16_t ws = 0xFFFF;
    bool operator==(const TPendingWsMember& other) const { return name == other.name && ws == other.ws; }
  };

  explicit IsobusMuxClient(int port = kDefaultPort, const char* host = nullptr);
  ~IsobusMuxClient() override;

  // Query slots for other subsystems: NAME of a table index, table index of a NAME.
  libbase::SlotRef<unsigned short, TIsoName&> nameQuerySlot;
  libbase::SlotRef<TIsoName const&, unsigned short&> indexQuerySlot;

  uint16_t getCfHandle() const { return cfHandle_.load(); }
  bool isRegistered() const { return registered_.load() != 0; }

  void handleRxPacket(TMuxPacket*& packet) override;

  // ---- registration and acceptance ----
  virtual bool registerCf(const TIsoName& name, uint8_t preferredAddress);
  bool registerCfSend(const TIsoName& name, uint8_t preferredAddress, bool sendOnly);
  bool acceptPgn(uint32_t pgn);
  bool sendAcceptPgn(uint32_t pgn);
  bool hasPgn(uint32_t pgn) const;
  void addPgnQueue(uint32_t pgn, const TPgnRegistration& registration);
  void removePgnQueue(uint32_t pgn, const TPgnRegistration& registration);

  // ---- control-function information (1006 to 1013) ----
  bool sendCfStrings2(const char* a, const char* b);
  bool sendCfRecord(const TCfCertificationRecord* record);
  bool sendCfStrings5(const char* a, const char* f, const char* b, const char* c, const char* d, const char* e);
  bool sendCfStrings5(const char* a, unsigned long f, const char* b, const char* c, const char* d, const char* e);
  bool sendCfStrings3(const char* a, const char* b, const char* c);
  bool sendCfData(const uint8_t* bytes, uint16_t length);
  bool sendCfFlag(uint8_t flag);
  bool sendCfMode(uint32_t mode, uint16_t value);
  bool sendCfValue(uint16_t value);

  // ---- sending parameter groups ----
  TMuxPacket* buildTxPacket(uint8_t priority, uint16_t destination, uint32_t pgn, uint32_t length,
                            const uint8_t* data, uint8_t status) const;
  virtual bool send(uint8_t priority, uint16_t destination, uint32_t pgn, uint32_t length, const uint8_t* data,
                    uint8_t status, bool nonBlocking);
  virtual bool send(const TIsoPg& pg, bool nonBlocking);
  virtual bool send(const TIsoMsgRef& msg, bool nonBlocking);
  virtual bool sendLocal(uint8_t priority, uint16_t destination, uint32_t pgn, uint32_t length, const uint8_t* data,
                         uint8_t status);
  virtual bool sendAck(bool negative, uint16_t destination, uint8_t groupFunction, uint8_t address, uint32_t pgn,
                       bool nonBlocking);

  // ---- address table ----
  uint8_t getAddress(uint16_t index) const;
  TIsoName getName(uint16_t index) const;
  bool getTableEntry(uint16_t index, AdrTableEntryPrivate& out) const;
  bool getAddressAndName(uint16_t index, uint8_t& address, TIsoName& name) const;
  bool isClaimed(uint16_t index) const;
  uint16_t findIndexByName(const TIsoName& name) const;
  uint16_t findIndexByNameMasked(const TIsoName& name, const TIsoName& mask) const;
  uint16_t findIndexByAddress(uint8_t address) const;
  void printAddressTable() const;
  void addTableListener(const TTableListener& listener);

  // ---- working sets ----
  uint32_t getWsCount() const;
  uint16_t getWsIndex(uint16_t index) const;
  uint16_t getWsMasterIndex(uint32_t ws) const;
  bool isWsMaster(uint32_t ws, uint16_t index) const;
  TIsoName getWsMasterName(uint32_t ws) const;
  uint32_t getWsMemberCount(uint32_t ws) const;
  // Members announced before their NAME is in the table wait in two lists (committed and
  // collecting) of at most kPendingWsLimit each, without duplicates; when one is full its
  // oldest goes and is counted here.
  static constexpr size_t kPendingWsLimit = 256;
  size_t getPendingWsMemberCount() const;
  uint64_t getPendingWsDropped() const { return pendingDropped_; }

  // Messages that a full receiver queue could not take (the reader thread never waits for a
  // consumer: one slow module must not hold up every other message, VT status included).
  uint64_t droppedRxCount() const { return droppedRx_.load(); }

  // Control-function commands (1006 to 1013) kept for a new connection (tests).
  size_t sessionCommandCount() const;

protected:
  // A new daemon knows nothing of this client: the registration, the handle and the mirror of the
  // ended daemon's address table are forgotten (the table's listeners hear of every entry that
  // goes), and every control-function command given so far waits to be sent again once the
  // control function is registered anew. The accepted PGNs and the PGN map stay and go out with
  // that registration, as after the first one.
  void onConnectionLost() override;

  // Gets the packet and owns it. The default prints a note and frees it.
  virtual void forwardMsgToAppl(TMuxPacket* packet);
  virtual void onAddressTableChanged() {}
  virtual void onRegistered() {}
  // First look at a received 1003; true = consumed (the packet stays with the caller).
  virtual bool handleMessage(const TMuxPacket* packet) = 0;

  // Receive path of a 1003 (also fed by sendLocal); may take the packet and null the pointer.
  void handleRxMessage(TMuxPacket*& packet);
  void handleRegistrationReply(const TMuxPacket& packet);
  void handleAdrTableInformation(const TMuxPacket& packet);
  void handleWsMessage(uint16_t source, uint32_t pgn, uint32_t length, const uint8_t* data);
  // Counts one message that a full queue refused and reports the first of a series.
  void noteRxDrop(const char* where);

private:
  // Sends a control-function command at once, or holds it until registration when hold is set;
  // either way the session keeps a copy for a later connection.
  bool sendCfCommand(TMuxPacket* packet, bool hold);
  void keepInSessionLocked(const TMuxPacket& packet);
  void forgetAddressTable();
  void checkWsComplete(uint16_t ws);
  void addPendingWsMember(std::vector<TPendingWsMember>& list, const TPendingWsMember& member);
  void resolvePendingWsMembers();
  uint16_t findIndexByNameLocked(const TIsoName& name, const TIsoName* mask) const;

  std::atomic<uint16_t> cfHandle_{IsoHandle::kNone};

  std::vector<TTableListener> listeners_;
  AdrTableEntryPrivate table_[kTableSize];
  uint16_t highestIndex_ = 0;
  mutable threadfunc::mutex tableMutex_;

  std::vector<uint32_t> acceptedPgns_;

  mutable threadfunc::mutex wsMutex_;
  std::vector<TPendingWsMember> pendingCommitted_;
  std::vector<TPendingWsMember> pendingCollecting_;
  std::vector<TWsRecord> wsRecords_;
  std::atomic<uint64_t> pendingDropped_{0};

  std::atomic<uint8_t> registered_{0};

  std::multimap<uint32_t, TPgnRegistration> pgnMap_;
  // Guards the accepted list and the PGN map against the reader thread.
  mutable threadfunc::mutex registrationMutex_;

  std::vector<TMuxPacket*> heldPackets_;
  // What the control-function commands have told the daemon, in order (guarded by heldMutex_):
  // a later command of the set-once kinds replaces an earlier one, a 1006 without texts (the
  // daemon drops its software identification) drops the 1006 before it, a 1012 is kept once.
  std::vector<TMuxPacket> session_;
  mutable threadfunc::mutex heldMutex_;

  std::atomic<uint64_t> droppedRx_{0};
  std::atomic<bool> dropReported_{false};
};

}  // namespace DorezuDezez
