// The working-set connection manager: the table of working sets, client creation and registration, the receive step and the VT read-outs.
#include "protocol/ISO11783/ecu/src/conmanws/conmanwsIsobusMux.h"

#include <cstring>
#include <vector>

#include "base/src/debuglog/cdebug.h"
#include "protocol/ISO11783/base/src/muxclient/muxRxDecode.h"
#include "protocol/ISO11783/base/src/muxnetman/netmanIsobusMux.h"
#include "sw_drv/RTkernel/linux/src/bufferHandle.h"

namespace conmanwsIsobusMux {

using namespace DorezuDezez;

namespace {

// A registration that the daemon has not confirmed after this many connect calls (100 ms apart
// in the program) is sent again.
constexpr uint32_t kRegistrationRetryCalls = 20;

struct TModule {
  std::vector<std::unique_ptr<TWsData>> table;
  uint32_t port = 41264;
  std::string host = "127.0.0.1";
  uint8_t waitForPreferred = 0;
  uint32_t messageEvent = 0;
  TWsmLinkFactory factory = nullptr;
  // A client was handed to the network management, whose forwarding queues then live on it.
  bool netmanAttached = false;
};

TModule& module() {
  static TModule m;
  return m;
}

TWsData* record(uint16_t index) {
  TModule& m = module();
  return index < m.table.size() ? m.table[index].get() : nullptr;
}

TPrefVtEntry entryFrom(const uint32_t* words) {
  TPrefVtEntry e;
  e.name = TIsoName(words);
  e.timeout = words[2];
  e.flags = words[3];
  return e;
}

void entryTo(const TPrefVtEntry& e, uint32_t* words) {
  words[0] = e.name.getWord(0);
  words[1] = e.name.getWord(1);
  words[2] = e.timeout;
  words[3] = e.flags;
}

// The client-creation step: creates the client when there is none and connects it; true when
// the record has a connected, attached client.
bool ensureClient(uint16_t index, TWsData& r) {
  if (r.connected == 1) return true;
  TModule& m = module();
  if (!r.client) {
    TWsmLinkConfig config;
    config.name = "conmanws_ecuid_" + std::to_string(index);
    config.workingSet = index;
    config.stdQueueSize = r.stdQueueSize;
    config.lowQueueSize = r.lowQueueSize;
    config.vtVersion = r.vtVersion;
    config.preferred = r.preferred;
    config.members = r.members;
    config.port = m.port;
    config.host = m.host;
    config.messageEvent = m.messageEvent;
    r.client = m.factory != nullptr ? m.factory(config) : makeMuxLink(config);
    if (!r.client) return false;
  }
  if (!r.client->connectSocket()) {
    r.client->reopenSocket();  // lets the next operation try again
    return false;
  }
  if (IsobusMuxClient* mux = r.client->muxClient()) {
    netmanAttachClient(index, mux);
    m.netmanAttached = true;
  }
  r.client->setWaitForPreferredVt(m.waitForPreferred);
  r.connected = 1;
  return true;
}

// The record with its client ensured, or null.
TWsData* ensured(uint16_t index) {
  TWsData* r = record(index);
  if (r == nullptr) return nullptr;
  ensureClient(index, *r);
  return r->client ? r : nullptr;
}

// The record's client without creating one, or null.
TWsmLink* existing(uint16_t index) {
  TWsData* r = record(index);
  return r != nullptr ? r->client.get() : nullptr;
}

uint16_t clamp16(int32_t value) {
  if (value < 0) return 0;
  return value > 0xFFFF ? 0xFFFF : static_cast<uint16_t>(value);
}

// The clients go with the table. The network management's forwarding queues are registered
// with them and its threads would go on using them: it is stopped while they still exist.
void dropTable() {
  TModule& m = module();
  if (m.netmanAttached) netmanShutdown();
  m.netmanAttached = false;
  m.table.clear();
}

}  // namespace

TWsData::~TWsData() = default;

TWsData* conmanwsCreate(int32_t count) {
  TModule& m = module();
  dropTable();
  for (int32_t i = 0; i < count; ++i) m.table.push_back(std::make_unique<TWsData>());
  return m.table.empty() ? nullptr : m.table.front().get();
}

int32_t conmanwsGetCount() { return static_cast<int32_t>(module().table.size()); }

void conmanwsDestroy() { dropTable(); }

void conmanwsSetMuxServer(uint32_t port, const char* host) {
  module().port = port;
  module().host = host != nullptr && *host != '\0' ? host : "127.0.0.1";
}

void conmanwsSetMessageEvent(uint32_t event) { module().messageEvent = event; }

void conmanwsSetLinkFactory(TWsmLinkFactory factory) { module().factory = factory; }

void conmanwsSetAllActive() {
  TModule& m = module();
  m.waitForPreferred = 1;
  for (auto& r : m.table)
    if (r->client) r->client->setWaitForPreferredVt(1);
}

bool conmanwsSetRxFilter(uint16_t, bool (*)(uint32_t)) { return true; }

bool conmanwsSetVtVersion(uint16_t index, uint8_t version) {
  TWsData* r = record(index);
  if (r == nullptr) return false;
  r->vtVersion = version;
  return true;
}

bool conmanwsSetIdentity(uint16_t index, uint8_t preferredAddress, const uint32_t* nameWords, TRxHandler rxHandler,
                         TRequestHandler requestHandler) {
  TWsData* r = record(index);
  if (r == nullptr) return false;
  r->preferredAddress = preferredAddress;
  r->name = TIsoName(nameWords);
  r->rxHandler = rxHandler;
  r->requestHandler = requestHandler;
  return true;
}

bool conmanwsSetConfig(uint16_t index, uint16_t queueSize, uint16_t memberCount, const uint32_t* memberNames,
                       uint16_t prefCount, const uint32_t* prefEntries) {
  TWsData* r = record(index);
  if (r == nullptr) return false;
  r->stdQueueSize = queueSize;
  r->lowQueueSize = queueSize;
  r->preferred.clear();
  if (prefEntries != nullptr)
    for (uint16_t i = 0; i < prefCount; ++i) r->preferred.push_back(entryFrom(prefEntries + kEntryWords * i));
  // The count counts the master itself: 0 and 1 both mean "no other member".
  r->members.clear();
  if (memberNames != nullptr)
    for (uint16_t i = 0; i + 1 < memberCount; ++i) r->members.push_back(TIsoName(memberNames + 2 * i));
  return true;
}

bool conmanwsSetLowQueueSize(uint16_t index, uint16_t size) {
  TWsData* r = record(index);
  if (r == nullptr) return false;
  r->lowQueueSize = size;
  ensureClient(index, *r);
  return true;
}

bool conmanwsConnect(uint16_t index) {
  TWsData* r = record(index);
  if (r == nullptr) return false;
  ensureClient(index, *r);
  if (!r->client) return false;
  // A refused attempt is left as it is: the attempt itself lets an ended connection go once that
  // connection's reader is through its connection-lost handling, and closing it from here would
  // wait for that reader (which may need a lock that the caller holds).
  if (!r->client->connectSocket()) return false;
  if (r->client->isRegistered()) {
    r->registrationCalls = 0;
    return true;
  }
  if (r->registrationCalls == 0 || r->registrationCalls >= kRegistrationRetryCalls) {
    r->registrationCalls = 0;
    r->client->registerCf(r->name, r->preferredAddress);
  }
  ++r->registrationCalls;
  return false;
}

bool conmanwsUpdate(uint16_t index) {
  TWsData* r = record(index);
  if (r == nullptr) return false;
  ensureClient(index, *r);
  if (!r->client) return false;
  // Not only while connected: what the client queued before its connection ended, its notice
  // that the VT is gone above all, must reach ECU control while the daemon is away. Reconnecting
  // is the application's connect step.
  std::unique_ptr<TMuxPacket> packet(r->client->popMessage());
  if (!packet) return false;
  uint16_t source = 0, destination = 0;
  uint32_t pgn = 0, length = 0;
  const uint8_t* data = nullptr;
  uint8_t kind = 0;
  if (!muxDecodeRxMessage(packet.get(), &source, &destination, &pgn, &length, &data, &kind)) return false;
  const uint16_t sender = r->client->toEcuId(source);
  const uint16_t receiver = r->client->toEcuId(destination);

  if (pgn != kPgnRequest || kind != 0) {
    if (r->rxHandler != nullptr) r->rxHandler(kNoEcu, sender, receiver, pgn, length, data, kind);
    return true;
  }
  // A Request carries the requested PGN in three bytes; a shorter one names nothing.
  if (length < 3 || data == nullptr) return true;
  const uint32_t requested = data[0] | data[1] << 8 | static_cast<uint32_t>(data[2]) << 16;
  const bool answered = r->requestHandler != nullptr && r->requestHandler(kNoEcu, sender, receiver, requested);
  if (!answered && receiver != kGlobalEcu && requested != kPgnAck)
    r->client->sendAck(true, source, 0xFF, 0xFF, requested);
  return answered;
}

TWsmLink* conmanwsGetClient(uint16_t index) {
  TWsData* r = ensured(index);
  return r != nullptr ? r->client.get() : nullptr;
}

bool conmanwsSendToVt(uint16_t index, uint32_t length, uint8_t reportFlag, const uint8_t* data, uint16_t bufferHandle) {
  // The handle is freed whatever happens, as its owner handed it over.
  struct HandleGuard {
    uint16_t handle;
    ~HandleGuard() { bufferHandleFree(handle); }
  } guard{bufferHandle};
  TWsData* r = ensured(index);
  if (r == nullptr) return false;
  const uint8_t* bytes = bufferHandle != 0 ? static_cast<const uint8_t*>(bufferHandleGetPtr(bufferHandle)) : data;
  if (bytes == nullptr) return false;
  return r->client->sendParameterGroupToVt(length, bytes, reportFlag != 0);
}

bool conmanwsSendWsMaster(uint16_t index) {
  TWsData* r = ensured(index);
  return r != nullptr && r->client->announceWorkingSet();
}

bool conmanwsAcceptPgn(uint16_t index, uint32_t pgn) {
  TWsData* r = ensured(index);
  return r != nullptr && r->client->acceptPgn(pgn);
}

bool conmanwsSetVtMakerFilter(uint16_t index, int32_t value) {
  TWsData* r = ensured(index);
  if (r == nullptr) return false;
  r->client->setVtManufacturerFilter(value);
  return true;
}

// ---------------------------------------------------------------- command queues

bool conmanwsBeginLowPriority(uint16_t index) {
  TWsmLink* c = existing(index);
  if (c == nullptr) return false;
  c->beginLowPriority();
  return true;
}

bool conmanwsEndLowPriority(uint16_t index) {
  TWsmLink* c = existing(index);
  if (c == nullptr) return false;
  c->endLowPriority();
  return true;
}

bool conmanwsSetLowPriority(uint16_t index, bool low) {
  TWsmLink* c = existing(index);
  if (c == nullptr) return false;
  c->setLowPriority(low);
  return true;
}

uint16_t conmanwsGetTxQueueFree(uint16_t index) {
  TWsmLink* c = existing(index);
  return c != nullptr ? clamp16(c->getTxQueueFree()) : 0;
}

uint16_t conmanwsGetTxQueueCount(uint16_t index) {
  TWsmLink* c = existing(index);
  return c != nullptr ? clamp16(c->getTxQueueCount()) : 0;
}

uint16_t conmanwsGetLowQueueCount(uint16_t index) {
  TWsmLink* c = existing(index);
  return c != nullptr ? clamp16(c->getLowQueueCount()) : 0;
}

uint16_t conmanwsGetLowQueueFree(uint16_t index) {
  TWsmLink* c = existing(index);
  return c != nullptr ? clamp16(c->getLowQueueFree()) : 0;
}

uint32_t conmanwsGetStdQueueDrainCount(uint16_t index) {
  TWsmLink* c = existing(index);
  return c != nullptr ? c->getStdQueueDrainCount() : 0;
}

uint32_t conmanwsGetLowQueueDrainCount(uint16_t index) {
  TWsmLink* c = existing(index);
  return c != nullptr ? c->getLowQueueDrainCount() : 0;
}

// ---------------------------------------------------------------- the VT in use

uint16_t conmanwsGetOwnEcuId(uint16_t index) {
  TWsData* r = ensured(index);
  if (r == nullptr) return kNoEcu;
  const uint16_t handle = r->client->getOwnHandle();
  return handle == IsoHandle::kNone ? kNoEcu : r->client->toEcuId(handle);
}

uint16_t conmanwsGetVtAddress(uint16_t index, uint32_t* nameWords) {
  if (nameWords != nullptr) nameWords[0] = nameWords[1] = 0;
  TWsData* r = ensured(index);
  if (r == nullptr) return kNoEcu;
  const uint16_t handle = r->client->getVtHandle();
  if (handle == IsoHandle::kNone) return kNoEcu;
  if (nameWords != nullptr) {
    const TIsoName name = r->client->getVtName();
    nameWords[0] = name.getWord(0);
    nameWords[1] = name.getWord(1);
  }
  return r->client->toEcuId(handle);
}

bool conmanwsGetVtState(uint16_t index, TVtState& out) {
  TWsData* r = ensured(index);
  if (r == nullptr) return false;
  TVtStatusRecord status;
  if (!r->client->getVtState(status)) return false;
  out.activeWorkingSet = r->client->toEcuId(status.activeWs);
  out.visibleMask = status.dataMask;
  out.visibleSoftKeyMask = status.softKeyMask;
  out.busyCodes = status.busyCodes;
  out.executingFunction = status.functionCode;
  return true;
}

bool conmanwsGetVtLanguage(uint16_t index, TVtLanguageRecord& out) {
  TWsData* r = ensured(index);
  return r != nullptr && r->client->getVtInfo(out);
}

TIsoLanguageInfo& conmanwsGetLanguageInfo(TIsoLanguageInfo& out, uint16_t index) {
  out = TIsoLanguageInfo();
  TVtLanguageRecord l;
  if (!conmanwsGetVtLanguage(index, l)) return out;
  out.languageCode = l.languageCode;
  out.decimalSymbol = l.decimalPoint;
  out.timeFormat = l.timeFormat;
  out.dateFormat = l.dateFormat;
  out.distanceUnits = l.distance;
  out.areaUnits = l.area;
  out.volumeUnits = l.volume;
  out.massUnits = l.mass;
  out.temperatureUnits = l.temperature;
  out.pressureUnits = l.pressure;
  out.forceUnits = l.force;
  out.genericUnits = l.unitSystem;
  return out;
}

bool conmanwsGetVtProperties(uint16_t index, TVtCapabilityRecord& out) {
  TWsData* r = ensured(index);
  return r != nullptr && r->client->getVtCapabilities(out);
}

TVersion& conmanwsGetVtSoftwareVersion(TVersion& out, uint16_t index) {
  out = TVersion(std::string());
  TWsmLink* c = existing(index);
  if (c != nullptr) out = c->getVtSoftwareVersion();
  return out;
}

bool conmanwsSwitchToNextVt(uint16_t index) {
  TWsData* r = ensured(index);
  return r != nullptr && r->client->switchToNextVt();
}

// ---------------------------------------------------------------- the preferred-VT list

bool conmanwsSetVtFlags(uint16_t index, uint16_t entry, uint32_t bits) {
  TWsData* r = ensured(index);
  return r != nullptr && r->client->setPrefVtFlags(entry, bits);
}

bool conmanwsClearVtFlags(uint16_t index, uint16_t entry, uint32_t bits) {
  TWsData* r = ensured(index);
  return r != nullptr && r->client->clearPrefVtFlags(entry, bits);
}

bool conmanwsTestVtFlags(uint16_t index, uint16_t entry, uint32_t bits) {
  TWsData* r = ensured(index);
  uint32_t flags = 0;
  return r != nullptr && r->client->getPrefVtFlags(entry, flags) && (flags & bits) == bits;
}

namespace {

// The client's list, or the configured one while there is no client.
bool currentList(uint16_t index, TPrefVtList& out) {
  TWsData* r = record(index);
  if (r == nullptr) return false;
  out = r->client ? r->client->getPrefVtList() : r->preferred;
  return true;
}

}  // namespace

bool conmanwsCompareVtList(uint16_t index, uint16_t count, const uint32_t* entries) {
  TPrefVtList list;
  if (!currentList(index, list) || list.size() != count) return false;
  if (count > 0 && entries == nullptr) return false;
  for (uint16_t i = 0; i < count; ++i) {
    const TPrefVtEntry e = entryFrom(entries + kEntryWords * i);
    if (!(list[i].name == e.name) || list[i].timeout != e.timeout || list[i].flags != e.flags) return false;
  }
  return true;
}

bool conmanwsCopyVtList(uint16_t index, uint16_t count, uint32_t* entries) {
  TPrefVtList list;
  if (count == 0 || entries == nullptr || !currentList(index, list)) return false;
  for (uint16_t i = 0; i < count; ++i) {
    TPrefVtEntry e;
    e.timeout = kEmptyEntryTimeout;
    if (i < list.size()) e = list[i];
    entryTo(e, entries + kEntryWords * i);
  }
  return true;
}

}  // namespace conmanwsIsobusMux
