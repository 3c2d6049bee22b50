// The working-set connection manager: one record per working set of the program with its connection to the multiplexer daemon.
//
// It creates the working set's working-set master client on first use with the settings ECU
// control gave, connects it and registers the working set's NAME, hands the received parameter
// groups one at a time (one per "message received" event) to ECU control's receive handler,
// refuses the Requests nobody answers, forwards the VT commands the encoder serialised, and gives
// read access to what the client knows of the VT in use and to its preferred-VT list.
//
// Every function takes a working-set index and checks it against the table: an index at or
// beyond it gives the failure value (false, 0, 65534 or an empty record) and does nothing else.
// The functions marked "ensures the client" create and connect the client first when it is not
// there yet. Everything runs on the application's main event thread; the client's own threads do
// the socket and queue work. Sender and receiver identifiers are ECU identifiers of the network
// management (local control functions 0 .. n-1, 65534 none, 65535 global).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/src/version/versionNumber.h"
#include "protocol/ISO11783/ecu/src/conmanws/wsmLink.h"
#include "protocol/ISO11783/objpool/src/language/isoLanguageInfo.h"

namespace conmanwsIsobusMux {

constexpr uint16_t kNoEcu = 65534;
constexpr uint16_t kGlobalEcu = 65535;
constexpr uint32_t kPgnRequest = 0xEA00;
constexpr uint32_t kPgnAck = 0xE800;
constexpr uint32_t kEmptyEntryTimeout = 30000;
constexpr uint32_t kEntryWords = 4;  // exchange form of a preferred-VT entry: NAME low, NAME high, time-out, flags

// Called for each received parameter group: (working set 65534, sender, receiver, PGN, length, data, kind).
using TRxHandler = void (*)(uint16_t workingSet, uint16_t sender, uint16_t receiver, uint32_t pgn, uint32_t length,
                            const uint8_t* data, uint8_t kind);
// Called for each Request addressed to the working set or global: whether it was answered.
using TRequestHandler = bool (*)(uint16_t workingSet, uint16_t sender, uint16_t receiver, uint32_t requestedPgn);

// The last VT Status of the VT in use, with the holder of the active mask as an ECU identifier.
struct TVtState {
  uint16_t activeWorkingSet = kNoEcu;
  uint16_t visibleMask = 0xFFFF;  // data or alarm mask
  uint16_t visibleSoftKeyMask = 0xFFFF;
  uint8_t busyCodes = 0;
  uint8_t executingFunction = 0xFF;
};
static_assert(sizeof(TVtState) == 8, "VT state record");

// One working set's record; the table owns the records, a record its client.
class TWsData {
public:
  TWsData() = default;
  virtual ~TWsData();
  TWsData(const TWsData&) = delete;
  TWsData& operator=(const TWsData&) = delete;

  std::unique_ptr<TWsmLink> client;
  uint8_t connected = 0;  // 1 once the client was created, connected and attached
  uint8_t preferredAddress = 0;
  TIsoName name;
  TRxHandler rxHandler = nullptr;
  TRequestHandler requestHandler = nullptr;
  uint16_t stdQueueSize = 100;
  uint16_t lowQueueSize = 1000;
  uint8_t vtVersion = 3;
  DorezuDezez::TPrefVtList preferred;
  DorezuDezez::TWsMemberList members;
  uint32_t registrationCalls = 0;  // connect calls since the registration was last sent
};

// ---- set-up ----
// Allocates the records with their defaults (a second call replaces the table and its clients).
TWsData* conmanwsCreate(int32_t count);
int32_t conmanwsGetCount();
// Drops the table and its clients (end of the program, tests). When a client was handed to the
// network management, that is shut down first (netmanShutdown): its forwarding queues live on
// the client. conmanwsCreate drops an earlier table the same way.
void conmanwsDestroy();
void conmanwsSetMuxServer(uint32_t port, const char* host);
// The program's event number that a client posts for each message it queues (parameter: the working set).
void conmanwsSetMessageEvent(uint32_t event);
// The maker of clients created from now on; null restores the multiplexer client.
void conmanwsSetLinkFactory(TWsmLinkFactory factory);
void conmanwsSetAllActive();
bool conmanwsSetRxFilter(uint16_t index, bool (*filter)(uint32_t pgn));
bool conmanwsSetVtVersion(uint16_t index, uint8_t version);
bool conmanwsSetIdentity(uint16_t index, uint8_t preferredAddress, const uint32_t* nameWords, TRxHandler rxHandler,
                         TRequestHandler requestHandler);
// Both queue sizes; the member list from the first memberCount - 1 NAMEs (the count counts the
// master itself); the preferred-VT list from prefCount entries of the exchange form.
bool conmanwsSetConfig(uint16_t index, uint16_t queueSize, uint16_t memberCount, const uint32_t* memberNames,
                       uint16_t prefCount, const uint32_t* prefEntries);
// Sets the low queue size, then ensures the client.
bool conmanwsSetLowQueueSize(uint16_t index, uint16_t size);

// ---- connection and reception ----
// True only when the socket is connected and the control function registered; the call that
// sends the registration returns false.
bool conmanwsConnect(uint16_t index);
// The receive step: one received message to the handlers; false when none was taken.
bool conmanwsUpdate(uint16_t index);
TWsmLink* conmanwsGetClient(uint16_t index);
// With a buffer handle (not 0) the data is the handle's buffer, freed after the call in every case.
bool conmanwsSendToVt(uint16_t index, uint32_t length, uint8_t reportFlag, const uint8_t* data, uint16_t bufferHandle);
bool conmanwsSendWsMaster(uint16_t index);
bool conmanwsAcceptPgn(uint16_t index, uint32_t pgn);
bool conmanwsSetVtMakerFilter(uint16_t index, int32_t value);

// ---- command queues (0 or false without a client) ----
bool conmanwsBeginLowPriority(uint16_t index);
bool conmanwsEndLowPriority(uint16_t index);
bool conmanwsSetLowPriority(uint16_t index, bool low);
uint16_t conmanwsGetTxQueueFree(uint16_t index);
uint16_t conmanwsGetTxQueueCount(uint16_t index);
uint16_t conmanwsGetLowQueueCount(uint16_t index);
uint16_t conmanwsGetLowQueueFree(uint16_t index);
uint32_t conmanwsGetStdQueueDrainCount(uint16_t index);
uint32_t conmanwsGetLowQueueDrainCount(uint16_t index);

// The ECU identifier of the working set's own control function, 65534 before it has one: the
// holder of the VT's active mask (TVtState) is this working set when the two are equal.
uint16_t conmanwsGetOwnEcuId(uint16_t index);

// ---- the VT in use ----
// The VT's ECU identifier, 65534 without one; nameWords (two words, may be null) its NAME, zeros when unknown.
uint16_t conmanwsGetVtAddress(uint16_t index, uint32_t* nameWords);
bool conmanwsGetVtState(uint16_t index, TVtState& out);
bool conmanwsGetVtLanguage(uint16_t index, DorezuDezez::TVtLanguageRecord& out);
TIsoLanguageInfo& conmanwsGetLanguageInfo(TIsoLanguageInfo& out, uint16_t index);
bool conmanwsGetVtProperties(uint16_t index, DorezuDezez::TVtCapabilityRecord& out);
TVersion& conmanwsGetVtSoftwareVersion(TVersion& out, uint16_t index);
bool conmanwsSwitchToNextVt(uint16_t index);

// ---- the preferred-VT list ----
bool conmanwsSetVtFlags(uint16_t index, uint16_t entry, uint32_t bits);
bool conmanwsClearVtFlags(uint16_t index, uint16_t entry, uint32_t bits);
bool conmanwsTestVtFlags(uint16_t index, uint16_t entry, uint32_t bits);
// True when the client's list has exactly count entries, each equal in NAME, time-out and flags.
bool conmanwsCompareVtList(uint16_t index, uint16_t count, const uint32_t* entries);
// Writes count entries: the client's in order, then empty ones (0, 0, 30000, 0); false for count 0 or no output.
bool conmanwsCopyVtList(uint16_t index, uint16_t count, uint32_t* entries);

}  // namespace conmanwsIsobusMux
