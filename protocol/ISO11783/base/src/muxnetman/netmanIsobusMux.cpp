// Network management over the multiplexer client: local control functions, ECU ids, look-ups,
// sending and the forwarding queues into received-message mailboxes.
#include "protocol/ISO11783/base/src/muxnetman/netmanIsobusMux.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "protocol/ISO11783/base/src/muxclient/muxRxDecode.h"
#include "protocol/ISO11783/base/src/rxstore/isoMsgStore.h"
#include "sw_drv/RTkernel/linux/src/bufferHandle.h"

namespace {

using DorezuDezez::IsobusMuxClient;
using DorezuDezez::TMuxPacket;
using DorezuDezez::TMuxPacketQueue;
using DorezuDezez::TPgnRegistration;

constexpr uint16_t kNone = IsoHandle::kNone;
constexpr uint16_t kAll = IsoHandle::kGlobal;
constexpr uint32_t kForwardCapacity = 100;
constexpr uint32_t kForwardPriority = 21;
constexpr uint32_t kPgnAcknowledgement = 0xE800;

struct TText {
  bool present = false;
  std::string value;
  void set(const char* text) {
    present = text != nullptr;
    value = text != nullptr ? text : "";
  }
  const char* get() const { return present ? value.c_str() : nullptr; }
};

struct TLocalCf {
  IsobusMuxClient* client = nullptr;
  uint32_t serialNumber = 0;
  TText partNumber, location, type, manufacturerName, hardwareId;
  std::vector<std::string> softwareTexts;
  TNetmanCertification certification;
  TText productTexts[3];
  uint8_t flag = 0;
  std::vector<uint8_t> functionalities;
  bool hasFunctionalities = false;
};

class TForwardQueue {
public:
  TForwardQueue(uint16_t index, TRtkMailbox* mailbox)
      : cfIndex(index), packets(kForwardCapacity), registration(&packets), target(mailbox) {}
  TForwardQueue(const TForwardQueue&) = delete;
  TForwardQueue& operator=(const TForwardQueue&) = delete;
  virtual ~TForwardQueue() = default;

  uint16_t cfIndex;
  TMuxPacketQueue packets;
  TPgnRegistration registration;
  TRtkMailbox* target;
  bool started = false;
  threadfunc::TThreadHandle thread = 0;
  std::vector<uint32_t> pgns;
};

struct TCallback {
  TNetmanTableCallback function;
  void* argument;
};

struct TState {
  std::vector<TLocalCf> table;
  uint16_t defaultIndex = kNone;
  std::multimap<uint16_t, TForwardQueue*> pending;
  std::vector<std::unique_ptr<TForwardQueue>> queues;
  std::list<TCallback> callbacks;  // stable addresses: each is a listener's argument
  std::atomic<uint32_t> dropped{0};
};

TState& state() {
  static TState s;
  return s;
}

// Set-up happens on the program's start-up thread before traffic; this lock only keeps the
// bookkeeping of a late registration from racing with a test's shutdown.
std::recursive_mutex& stateLock() {
  static std::recursive_mutex lock;
  return lock;
}

TLocalCf* localCf(uint16_t index) {
  TState& s = state();
  return index < s.table.size() ? &s.table[index] : nullptr;
}

IsobusMuxClient* defaultClient() {
  TLocalCf* cf = localCf(state().defaultIndex);
  return cf != nullptr ? cf->client : nullptr;
}

void publishIdentification(TLocalCf& cf) {
  if (cf.client == nullptr) return;
  // The daemon's 1008 layout: part number, manufacturer, location, type, hardware id, serial.
  cf.client->sendCfStrings5(cf.partNumber.get(), static_cast<unsigned long>(cf.serialNumber),
                            cf.manufacturerName.get(), cf.location.get(), cf.type.get(), cf.hardwareId.get());
}

void publishTexts(TLocalCf& cf) {
  if (cf.client == nullptr) return;
  cf.client->sendCfStrings2(nullptr, nullptr);  // the daemon drops its list
  for (const std::string& text : cf.softwareTexts) cf.client->sendCfStrings2(nullptr, text.c_str());
}

void publishCertification(TLocalCf& cf) {
  if (cf.client == nullptr) return;
  DorezuDezez::TCfCertificationRecord record;
  record.year = cf.certification.year;
  record.revision = cf.certification.revision;
  record.laboratoryType = cf.certification.laboratoryType;
  record.laboratoryId = cf.certification.laboratoryId != 0 ? cf.certification.laboratoryId : isoOwnManufacturerCode();
  record.certificationType = cf.certification.certificationTypes;
  record.referenceNumber = cf.certification.referenceNumber;
  cf.client->sendCfRecord(&record);
}

void publishProduct(TLocalCf& cf) {
  if (cf.client == nullptr) return;
  cf.client->sendCfStrings3(cf.productTexts[0].get(), cf.productTexts[1].get(), cf.productTexts[2].get());
}

void publishFlag(TLocalCf& cf) {
  if (cf.client != nullptr) cf.client->sendCfFlag(cf.flag);
}

void publishFunctionalities(TLocalCf& cf) {
  if (cf.client == nullptr) return;
  cf.client->sendCfData(cf.hasFunctionalities ? cf.functionalities.data() : nullptr,
                        static_cast<uint16_t>(cf.hasFunctionalities ? cf.functionalities.size() : 0));
}

// A received 1003 as a received-message record; null when the packet does not decode.
IsoMsgHandle convert(const TMuxPacket* packet) {
  uint16_t source = 0, destination = 0;
  uint32_t pgn = 0, length = 0;
  const uint8_t* data = nullptr;
  uint8_t status = 0, byte12 = 0, byte13 = 0, priority = 0;
  if (!DorezuDezez::muxDecodeRxMessageFull(packet, &source, &destination, &pgn, &length, &data, &status, &byte12,
                                           &byte13, &priority))
    return nullptr;
  IsoMsgHandle handle = isoMsgAlloc(length, 0);
  TIsoMsgBlock* record = isoMsg(handle);
  if (record == nullptr) return nullptr;
  record->status = status;
  record->priority = priority;
  record->destinationHandle = netmanHandleToEcuId(destination);
  record->sourceHandle = netmanHandleToEcuId(source);
  record->destination = byte13;
  record->source = byte12;
  record->pgn = pgn;
  record->length = length;
  uint8_t* payload = isoMsgData(handle);
  if (length > 0 && payload != nullptr && data != nullptr) std::memcpy(payload, data, length);
  return handle;
}

void* forwardThread(void* argument) {
  TForwardQueue* queue = static_cast<TForwardQueue*>(argument);
  for (;;) {
    TMuxPacket* packet = queue->packets.pop();
    if (packet == nullptr) break;  // shutdown
    IsoMsgHandle record = convert(packet);
    delete packet;
    if (record == nullptr) {
      ++state().dropped;
      continue;
    }
    rtkMailboxPut(queue->target, record);
  }
  return nullptr;
}

void startQueue(TForwardQueue* queue) {
  TLocalCf* cf = localCf(queue->cfIndex);
  if (queue->target == nullptr || cf == nullptr || cf->client == nullptr || queue->started) return;
  queue->started = true;
  for (const uint32_t pgn : queue->pgns) cf->client->addPgnQueue(pgn, queue->registration);
  queue->thread = threadfunc::ThreadCreate(kForwardPriority, forwardThread, queue, 0, __FILE__, __LINE__,
                                           std::string("unnamed") + "_" + "updateThreadStart");
}

TForwardQueue* createQueue(TRtkMailbox* mailbox, std::initializer_list<uint32_t> pgns) {
  TState& s = state();
  auto owned = std::make_unique<TForwardQueue>(s.defaultIndex, mailbox);
  TForwardQueue* queue = owned.get();
  s.queues.push_back(std::move(owned));
  TLocalCf* cf = localCf(queue->cfIndex);
  if (cf == nullptr || cf->client == nullptr) s.pending.emplace(queue->cfIndex, queue);
  for (const uint32_t pgn : pgns) queue->pgns.push_back(pgn);
  return queue;
}

bool registerQueue(TRtkMailbox* mailbox, std::initializer_list<uint32_t> pgns) {
  if (mailbox == nullptr) return true;
  std::lock_guard<std::recursive_mutex> guard(stateLock());
  startQueue(createQueue(mailbox, pgns));
  return true;
}

void tableTrampoline(IsobusMuxClient*, const IsobusMuxClient::AdrTableEntryPrivate& entry, void* argument) {
  const TCallback* callback = static_cast<const TCallback*>(argument);
  if (callback->function != nullptr) callback->function(callback->argument, entry);
}

}  // namespace

bool netmanCreate(uint16_t count) {
  std::lock_guard<std::recursive_mutex> guard(stateLock());
  state().table.assign(count, TLocalCf());
  return count != 0;
}

uint16_t netmanTableLength() { return static_cast<uint16_t>(state().table.size()); }

uint16_t netmanAttachClient(uint16_t index, IsobusMuxClient* client) {
  std::lock_guard<std::recursive_mutex> guard(stateLock());
  TState& s = state();
  TLocalCf* cf = localCf(index);
  if (cf == nullptr || client == nullptr) return index;
  cf->client = client;
  publishIdentification(*cf);
  publishTexts(*cf);
  publishCertification(*cf);
  publishProduct(*cf);
  publishFlag(*cf);
  publishFunctionalities(*cf);
  for (auto it = s.pending.find(index); it != s.pending.end() && it->first == index; it = s.pending.erase(it))
    startQueue(it->second);
  if (s.defaultIndex == kNone) {
    s.defaultIndex = index;
    for (auto it = s.pending.find(kNone); it != s.pending.end() && it->first == kNone; it = s.pending.erase(it)) {
      it->second->cfIndex = index;
      startQueue(it->second);
    }
  }
  return index;
}

bool netmanSetCfIdentification(uint16_t index, const char* partNumber, uint32_t serialNumber, const char* type,
                               const char* manufacturerName, const char* location, const char* hardwareId) {
  TLocalCf* cf = localCf(index);
  if (cf == nullptr) return true;
  cf->serialNumber = serialNumber;
  cf->partNumber.set(partNumber);
  cf->type.set(type);
  cf->manufacturerName.set(manufacturerName);
  cf->location.set(location);
  cf->hardwareId.set(hardwareId);
  publishIdentification(*cf);
  return true;
}

bool netmanSetCfIdentification(uint16_t index, const char* partNumber, uint32_t serialNumber, const char* type,
                               const char* manufacturerName, const char* location) {
  return netmanSetCfIdentification(index, partNumber, serialNumber, type, manufacturerName, location, " ");
}

bool netmanSetCfIdentification(uint16_t index, const char* partNumber, uint32_t serialNumber, const char* location) {
  return netmanSetCfIdentification(index, partNumber, serialNumber, " ", " ", location, " ");
}

bool netmanSetCfText(uint16_t index, bool clear, const char* text) {
  TLocalCf* cf = localCf(index);
  if (cf == nullptr) return true;
  if (clear) cf->softwareTexts.clear();
  if (text != nullptr) cf->softwareTexts.emplace_back(text);
  publishTexts(*cf);
  return true;
}

bool netmanSetCfCertification(uint16_t index, const TNetmanCertification* record) {
  TLocalCf* cf = localCf(index);
  if (cf == nullptr) return true;
  cf->certification = record != nullptr ? *record : TNetmanCertification();
  publishCertification(*cf);
  return true;
}

bool netmanSetCfStrings(uint16_t index, const char* a, const char* b, const char* c) {
  TLocalCf* cf = localCf(index);
  if (cf == nullptr) return true;
  cf->productTexts[0].set(a);
  cf->productTexts[1].set(b);
  cf->productTexts[2].set(c);
  publishProduct(*cf);
  return true;
}

bool netmanSetCfFlag(uint16_t index, uint8_t flag) {
  TLocalCf* cf = localCf(index);
  if (cf == nullptr) return true;
  cf->flag = flag;
  publishFlag(*cf);
  return true;
}

bool netmanSetCfData(uint16_t index, const uint8_t* data, uint16_t length) {
  TLocalCf* cf = localCf(index);
  if (cf == nullptr) return false;
  cf->hasFunctionalities = data != nullptr && length != 0;
  if (cf->hasFunctionalities) cf->functionalities.assign(data, data + length);
  else cf->functionalities.clear();
  publishFunctionalities(*cf);
  return cf->hasFunctionalities;
}

bool netmanSetMode(uint32_t mode, uint16_t value) {
  IsobusMuxClient* client = defaultClient();
  if (client == nullptr) return false;
  const uint32_t clientMode = mode == 1 ? 2 : mode == 2 ? 3 : 4;
  return client->sendCfMode(clientMode, value);
}

uint16_t netmanHandleToEcuId(uint16_t handle) {
  if (handle == kNone || handle == kAll) return handle;
  TState& s = state();
  for (uint16_t i = 0; i < s.table.size(); ++i) {
    IsobusMuxClient* client = s.table[i].client;
    if (client != nullptr && client->connectSocket() && client->getCfHandle() == handle) return i;
  }
  return static_cast<uint16_t>(s.table.size() + handle);
}

uint16_t netmanEcuIdToHandle(uint16_t ecuId) {
  if (ecuId == kNone || ecuId == kAll) return ecuId;
  TState& s = state();
  if (ecuId < s.table.size()) {
    IsobusMuxClient* client = s.table[ecuId].client;
    return client != nullptr && client->connectSocket() ? client->getCfHandle() : kNone;
  }
  return static_cast<uint16_t>(ecuId - s.table.size());
}

uint16_t netmanFindEcuByName(const TIsoName& name, int) {
  IsobusMuxClient* client = defaultClient();
  if (client == nullptr) return kNone;
  return netmanHandleToEcuId(client->findIndexByName(name));
}

uint16_t netmanFindEcuByNameMasked(const TIsoName& name, const TIsoName& mask) {
  IsobusMuxClient* client = defaultClient();
  if (client == nullptr) return kNone;
  return netmanHandleToEcuId(client->findIndexByNameMasked(name, mask));
}

uint16_t netmanFindEcuByAddress(uint8_t address) {
  if (address == 254 || address == 255) return kNone;
  IsobusMuxClient* client = defaultClient();
  if (client == nullptr) return kNone;
  return netmanHandleToEcuId(client->findIndexByAddress(address));
}

uint16_t netmanGetLastEcuId() {
  IsobusMuxClient* client = defaultClient();
  if (client == nullptr) return kNone;
  uint16_t highest = 0;
  for (uint16_t h = 0; h < IsobusMuxClient::kTableSize; ++h) {
    IsobusMuxClient::AdrTableEntryPrivate entry;
    if (client->getTableEntry(h, entry) && entry.getState() != 0) highest = h;
  }
  return netmanHandleToEcuId(highest);
}

bool netmanGetCfValue(uint16_t ecuId) {
  IsobusMuxClient* client = defaultClient();
  return client != nullptr && client->isClaimed(netmanEcuIdToHandle(ecuId));
}

uint8_t netmanGetAddress(uint16_t ecuId) {
  IsobusMuxClient* client = defaultClient();
  return client == nullptr ? 254 : client->getAddress(netmanEcuIdToHandle(ecuId));
}

void netmanGetName(uint16_t ecuId, uint32_t& low, uint32_t& high) {
  IsobusMuxClient* client = defaultClient();
  const TIsoName name = client == nullptr ? TIsoName() : client->getName(netmanEcuIdToHandle(ecuId));
  low = name[0];
  high = name[1];
}

bool netmanHasManufacturer(uint16_t ecuId, uint16_t manufacturer) {
  IsobusMuxClient* client = defaultClient();
  return client != nullptr && client->getName(netmanEcuIdToHandle(ecuId)).getManufacturerCode() == manufacturer;
}

bool netmanIsOwnManufacturer(uint16_t ecuId) { return netmanHasManufacturer(ecuId, isoOwnManufacturerCode()); }

bool netmanHasFunction(uint16_t ecuId, uint8_t function) {
  IsobusMuxClient* client = defaultClient();
  return client != nullptr && client->getName(netmanEcuIdToHandle(ecuId)).getFunction() == function;
}

void netmanPrintMuxAddressTable() {
  if (IsobusMuxClient* client = defaultClient()) client->printAddressTable();
}

namespace {

bool sendThrough(bool local, uint8_t priority, uint16_t destination, uint16_t source, uint32_t pgn, uint32_t length,
                 bool flag, const uint8_t* data, uint16_t buffer, bool blocking) {
  TLocalCf* cf = localCf(source);
  if (cf == nullptr || cf->client == nullptr) return false;
  const uint8_t* bytes = buffer != 0 ? static_cast<const uint8_t*>(bufferHandleGetPtr(buffer)) : data;
  const uint16_t handle = netmanEcuIdToHandle(destination);
  const uint8_t status = flag ? 1 : 0;
  const bool ok = local ? cf->client->sendLocal(priority, handle, pgn, length, bytes, status)
                        : cf->client->send(priority, handle, pgn, length, bytes, status, !blocking);
  if (buffer != 0) bufferHandleFree(buffer);
  return ok;
}

}  // namespace

bool netmanSend(uint8_t priority, uint16_t destination, uint16_t source, uint32_t pgn, uint32_t length, bool flag,
                const uint8_t* data, uint16_t buffer, bool blocking) {
  return sendThrough(false, priority, destination, source, pgn, length, flag, data, buffer, blocking);
}

bool netmanSendLocal(uint8_t priority, uint16_t destination, uint16_t source, uint32_t pgn, uint32_t length, bool flag,
                     const uint8_t* data, uint16_t buffer) {
  return sendThrough(true, priority, destination, source, pgn, length, flag, data, buffer, true);
}

bool netmanSendAck(uint8_t control, uint16_t destination, uint16_t source, uint8_t groupFunction, uint8_t address,
                   uint32_t pgn, bool blocking) {
  if (pgn == kPgnAcknowledgement) return false;
  const uint8_t data[8] = {control,
                           groupFunction,
                           0xFF,
                           0xFF,
                           address,
                           static_cast<uint8_t>(pgn),
                           static_cast<uint8_t>(pgn >> 8),
                           static_cast<uint8_t>(pgn >> 16)};
  return netmanSend(6, destination, source, kPgnAcknowledgement, 8, false, data, 0, blocking);
}

bool netmanRegisterSysDataQueue(TRtkMailbox* mailbox) { return registerQueue(mailbox, {64770, 65254}); }

bool netmanRegisterTractorQueue(TRtkMailbox* mailbox) {
  return registerQueue(mailbox, {65032, 65033, 65034, 65035, 65088, 65089, 65090, 65091, 65092, 65093, 65094, 65095,
                                 65096, 65097, 65256, 61474, 129026});
}

bool netmanRegisterProcessDataQueue(TRtkMailbox* mailbox) { return registerQueue(mailbox, {51968}); }
bool netmanRegisterFileServerQueue(TRtkMailbox* mailbox) { return registerQueue(mailbox, {43776}); }
bool netmanRegisterGnssQueue(TRtkMailbox* mailbox) { return registerQueue(mailbox, {129026, 129029, 129027, 129028}); }
bool netmanRegisterPgn1280Queue(TRtkMailbox* mailbox) { return registerQueue(mailbox, {1280}); }

bool netmanRegisterProprietaryQueue(TRtkMailbox* mailbox, uint32_t manufacturer, uint32_t function) {
  if (mailbox == nullptr) return true;
  std::lock_guard<std::recursive_mutex> guard(stateLock());
  TForwardQueue* queue = createQueue(mailbox, {61184});
  for (uint32_t pgn = 65280; pgn <= 65535; ++pgn) queue->pgns.push_back(pgn);
  queue->registration.setManufacturer(manufacturer);
  if (function != 255) queue->registration.setFunction(function);
  startQueue(queue);
  return true;
}

bool netmanAddTableCallback(TNetmanTableCallback function, void* argument) {
  IsobusMuxClient* client = defaultClient();
  if (client == nullptr) return true;
  std::lock_guard<std::recursive_mutex> guard(stateLock());
  state().callbacks.push_back(TCallback{function, argument});
  IsobusMuxClient::TTableListener listener;
  listener.entry = tableTrampoline;
  listener.argument = &state().callbacks.back();
  client->addTableListener(listener);
  return true;
}

void netmanReplayTable() {
  IsobusMuxClient* client = defaultClient();
  if (client == nullptr) return;
  for (uint16_t h = 0; h < IsobusMuxClient::kTableSize; ++h) {
    IsobusMuxClient::AdrTableEntryPrivate entry;
    if (!client->getTableEntry(h, entry) || !client->isClaimed(h)) continue;
    for (const TCallback& callback : state().callbacks)
      if (callback.function != nullptr) callback.function(callback.argument, entry);
  }
}

libbase::SlotRef<unsigned short, TIsoName&>& netmanNameSlot() {
  static libbase::SlotRef<unsigned short, TIsoName&> slot([](unsigned short ecuId, TIsoName& name) {
    IsobusMuxClient* client = defaultClient();
    name = client == nullptr ? TIsoName() : client->getName(netmanEcuIdToHandle(ecuId));
  });
  return slot;
}

libbase::SlotRef<TIsoName const&, unsigned short&>& netmanEcuIdSlot() {
  static libbase::SlotRef<TIsoName const&, unsigned short&> slot(
      [](TIsoName const& name, unsigned short& ecuId) { ecuId = netmanFindEcuByName(name); });
  return slot;
}

uint32_t netmanDroppedCount() { return state().dropped.load(); }

void netmanShutdown() {
  std::lock_guard<std::recursive_mutex> guard(stateLock());
  TState& s = state();
  for (auto& queue : s.queues) {
    TLocalCf* cf = localCf(queue->cfIndex);
    if (queue->started && cf != nullptr && cf->client != nullptr)
      for (const uint32_t pgn : queue->pgns) cf->client->removePgnQueue(pgn, queue->registration);
    if (queue->thread != 0) {
      queue->packets.push(nullptr);
      threadfunc::threadJoin(queue->thread);
    }
    TMuxPacket* left = nullptr;
    while (queue->packets.tryPop(&left)) delete left;
  }
  s.queues.clear();
  s.pending.clear();
  // The callbacks stay: a client may still hold a listener that points at one.
  s.table.clear();
  s.defaultIndex = kNone;
}
