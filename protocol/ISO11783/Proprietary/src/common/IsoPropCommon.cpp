// The proprietary protocol's common layer: gate, segmentation, receive and transmit threads,
// requests with subscriptions and periodic timers, general responses and the software version.
#include "protocol/ISO11783/Proprietary/src/common/IsoPropCommon.h"

#include "base/src/debuglog/cdebug.h"

namespace IsoProp {

namespace {

const char kCategory[] = "cIsoPropCommon";
constexpr uint32_t kPriority = 20;
constexpr uint16_t kHandleNone = IsoHandle::kNone;
constexpr uint16_t kHandleGlobal = IsoHandle::kGlobal;

std::mutex& primaryLock() {
  static std::mutex lock;
  return lock;
}
Common* primaryObject = nullptr;

}  // namespace

Common::Common(const std::string& name, Isobus::IsobusHost* host)
    : m_host(host), m_name(name), m_pgns{kPgnProprietaryA}, m_rxQueue(100), m_txQueue(100000) {
  if (m_host != nullptr) {
    m_host->registerPgQueue(&m_rxQueue, m_pgns);
    m_registered = true;
  }
  m_rxThread = threadfunc::ThreadCreate(kPriority, &Common::receiveThreadEntry, this, 0, __FILE__, __LINE__,
                                        m_name + "_receiveThread");
  m_txThread = threadfunc::ThreadCreate(kPriority, &Common::transmitThreadEntry, this, 0, __FILE__, __LINE__,
                                        m_name + "_transmitThread");
}

Common::~Common() { shutdown(); }

void Common::shutdown() {
  std::lock_guard<std::mutex> guard(m_shutdownLock);
  if (m_registered) {
    m_host->unregisterPgQueue(&m_rxQueue, m_pgns);
    m_registered = false;
  }
  if (m_rxThread != 0) {
    m_rxQueue.push(TIsoPg());
    threadfunc::threadJoin(m_rxThread);
    m_rxThread = 0;
  }
  if (m_txThread != 0) {
    m_txRunning = false;
    m_txQueue.push(TTxMsg{kHandleNone, 0});
    threadfunc::threadJoin(m_txThread);
    m_txThread = 0;
  }
  isPrimaryObj(true);
  std::lock_guard<std::mutex> requests(m_requestLock);
  m_subscriptions.clear();
  m_periodic.clear();  // each entry's timer stops with it
}

void* Common::receiveThreadEntry(void* self) {
  static_cast<Common*>(self)->receiveThread();
  return nullptr;
}

void* Common::transmitThreadEntry(void* self) {
  static_cast<Common*>(self)->transmitThread();
  return nullptr;
}

bool Common::isRequestable(uint8_t msgId, uint8_t type, uint16_t) {
  return msgId == MsgIdSwVersion && (type == RequestOnce || type == RequestPeriodic);
}

void Common::receiveMsg(const TIsoPg& pg) {
  if (pg.data.empty()) return;
  const uint8_t id = pg.data[0];
  if (id == MsgIdRequest) {
    // Without a type byte a request says nothing; it is dropped rather than read as a stop.
    if (pg.data.size() < 3) return;
    uint16_t interval = 0;
    if (pg.data.size() >= 4) interval = pg.data[3];
    if (pg.data.size() >= 5) interval = static_cast<uint16_t>(interval | (pg.data[4] << 8));
    handleRequest(pg.source, pg.data[1], pg.data[2], interval, false, true);
  } else if (id == MsgIdGeneralResponse) {
    if (pg.data.size() < 3) return;
    generalResponseMsg(pg.source, pg.data[1], pg.data[2]);
  }
}

void Common::generalResponseMsg(uint16_t, uint8_t, uint8_t) {}

void Common::sendRequestedMsg(const TTxMsg& msg) {
  if (msg.msgId == MsgIdSwVersion) sendSwVersion(msg.handle);
}

bool Common::isKnownPeer(uint16_t, const TIsoName&) { return false; }

bool Common::acceptMsg(const TIsoPg&, const TIsoName&) { return false; }

bool Common::sendFrame(uint16_t handle, const std::vector<uint8_t>& data) {
  const TIsoPg pg(kPgnProprietaryA, data, kHandleNone, handle, 0);
  return m_host->send(pg, true);
}

bool Common::sendMessage(uint16_t handle, const TByteBuffer& payload) {
  if (m_host == nullptr) return false;
  const bool peerOk = handle == kHandleGlobal || m_host->getName(handle).isOwnManufacturer() ||
                      isKnownPeer(handle, m_host->getName(handle));
  if (!peerOk || !m_host->isOwnClaimed()) return false;
  if (!m_manufacturerChecked.exchange(true)) {
    const TIsoName own = m_host->getOwnName();
    if (!own.isOwnManufacturer())
      CDEBUG_LOGF(LEV_CRITICAL, kCategory,
                  "the proprietary protocol requires the own manufacturer id %u, found %u",
                  static_cast<unsigned>(isoOwnManufacturerCode()), static_cast<unsigned>(own.getManufacturerCode()));
  }
  if (!isSegmented(payload.size())) return sendFrame(handle, payload.bytes());
  uint8_t counter;
  {
    std::lock_guard<threadfunc::mutex> guard(m_lock);
    counter = m_segmentCounter;
    m_segmentCounter = static_cast<uint8_t>(m_segmentCounter + 16);
  }
  bool ok = false;
  for (const TByteBuffer& frame : segmentPayload(counter, payload)) {
    ok = sendFrame(handle, frame.bytes());
    if (!ok) break;
  }
  return ok;
}

bool Common::sendGeneralResponse(uint16_t handle, uint8_t msgId, uint8_t code) {
  TByteBuffer payload;
  payload.putU8LE(MsgIdGeneralResponse);
  payload.putU8LE(msgId);
  payload.putU8LE(code);
  return sendMessage(handle, payload);
}

bool Common::sendRequest(uint16_t handle, uint8_t msgId, uint8_t type, uint16_t interval) {
  TByteBuffer payload;
  payload.putU8LE(MsgIdRequest);
  payload.putU8LE(msgId);
  payload.putU8LE(type);
  payload.putU16LE(interval);
  return sendMessage(handle, payload);
}

bool Common::handleRequest(uint16_t handle, uint8_t msgId, uint8_t type, uint16_t interval, bool force,
                           bool sendResp) {
  CDEBUG_LOGF(LEV_DEBUG, kCategory, "ECU: %u, msg: %u, type: %u, interval: %u, sendResp: %d, size %d",
              static_cast<unsigned>(handle), static_cast<unsigned>(msgId), static_cast<unsigned>(type),
              static_cast<unsigned>(interval), sendResp ? 1 : 0, 12);
  if (type == RequestStop) {
    bool removed;
    {
      std::lock_guard<std::mutex> guard(m_requestLock);
      const bool a = removeRequest(m_subscriptions, handle, msgId);
      const bool b = removeRequest(m_periodic, handle, msgId);
      removed = a || b;
    }
    if (sendResp) sendGeneralResponse(handle, MsgIdRequest, removed ? 0 : 1);
    return removed;
  }
  bool allowed = force || isRequestable(msgId, type, interval);
  if (allowed && !force && type == RequestPeriodic && interval != 0) {
    // Peers set the pace of what we send for them: bound it, so that none can flood the bus.
    if (interval < kMinPeriodMs) interval = kMinPeriodMs;
    std::lock_guard<std::mutex> guard(m_requestLock);
    bool known = false;
    std::size_t entries = 0;
    for (const auto& id : m_periodic) {
      for (const TRequest& r : id.second) {
        if (r.handle != handle) continue;
        ++entries;
        known = known || id.first == msgId;
      }
    }
    if (!known && entries >= kMaxPeriodicPerPeer) allowed = false;
  }
  if (!allowed) {
    if (sendResp) sendGeneralResponse(handle, MsgIdRequest, 1);
    return false;
  }
  sendRequestedMsg(TTxMsg{handle, msgId});
  std::lock_guard<std::mutex> guard(m_requestLock);
  if (type == RequestSubscribe) {
    addRequest(m_subscriptions, handle, msgId, 0);
  } else if (type == RequestPeriodic) {
    if (interval != 0) addRequest(m_periodic, handle, msgId, interval);
    else removeRequest(m_periodic, handle, msgId);
  }
  return true;
}

bool Common::scheduleMsg(uint16_t handle, uint8_t msgId, uint16_t interval, bool force) {
  return handleRequest(handle, msgId, interval != 0 ? RequestPeriodic : RequestStop, interval, force, false);
}

void Common::addRequest(TRequestTable& table, uint16_t handle, uint8_t msgId, uint16_t interval) {
  CDEBUG_LOGF(LEV_DEBUG, kCategory, "ECU: %u, msg: %u, int: %u", static_cast<unsigned>(handle),
              static_cast<unsigned>(msgId), static_cast<unsigned>(interval));
  std::list<TRequest>& list = table[msgId];
  TRequest* entry = nullptr;
  for (TRequest& r : list)
    if (r.handle == handle) entry = &r;
  if (entry == nullptr) {
    list.emplace_back();
    entry = &list.back();
    entry->handle = handle;
  }
  if (interval != 0 && !entry->timer) entry->timer.reset(new threadfunc::timer_template<TTxMsg>(&m_txQueue));
  if (entry->timer) entry->timer->startPeriodic(interval, TTxMsg{handle, msgId});
}

bool Common::removeRequest(TRequestTable& table, uint16_t handle, uint8_t msgId) {
  CDEBUG_LOGF(LEV_DEBUG, kCategory, "ECU: %u, msg: %u", static_cast<unsigned>(handle), static_cast<unsigned>(msgId));
  const auto id = table.find(msgId);
  if (id == table.end()) return false;
  for (auto it = id->second.begin(); it != id->second.end(); ++it) {
    if (it->handle != handle) continue;
    id->second.erase(it);  // the entry's timer stops with it
    if (id->second.empty()) table.erase(id);
    return true;
  }
  return false;
}

void Common::sendToSubscribers(uint8_t msgId) {
  std::vector<uint16_t> handles;
  {
    std::lock_guard<std::mutex> guard(m_requestLock);
    const auto id = m_subscriptions.find(msgId);
    if (id != m_subscriptions.end())
      for (const TRequest& r : id->second) handles.push_back(r.handle);
  }
  for (const uint16_t handle : handles) sendRequestedMsg(TTxMsg{handle, msgId});
}

std::size_t Common::periodicCount(uint16_t handle) {
  std::lock_guard<std::mutex> guard(m_requestLock);
  std::size_t n = 0;
  for (const auto& id : m_periodic)
    for (const TRequest& r : id.second) n += r.handle == handle ? 1 : 0;
  return n;
}

bool Common::isPeriodic(uint16_t handle, uint8_t msgId) {
  std::lock_guard<std::mutex> guard(m_requestLock);
  const auto id = m_periodic.find(msgId);
  if (id == m_periodic.end()) return false;
  for (const TRequest& r : id->second)
    if (r.handle == handle) return true;
  return false;
}

bool Common::isSubscribed(uint16_t handle, uint8_t msgId) {
  std::lock_guard<std::mutex> guard(m_requestLock);
  const auto id = m_subscriptions.find(msgId);
  if (id == m_subscriptions.end()) return false;
  for (const TRequest& r : id->second)
    if (r.handle == handle) return true;
  return false;
}

void Common::setVersion(uint8_t major, uint8_t minor, uint8_t letter) {
  std::lock_guard<threadfunc::mutex> guard(m_lock);
  m_version[0] = major;
  m_version[1] = minor;
  m_version[2] = letter;
  m_versionValid = true;
}

bool Common::sendSwVersion(uint16_t handle) {
  TByteBuffer payload;
  bool valid;
  {
    std::lock_guard<threadfunc::mutex> guard(m_lock);
    valid = m_versionValid;
    payload.putU8LE(MsgIdSwVersion);
    payload.putU8LE(m_version[0]);
    payload.putU8LE(m_version[1]);
    payload.putU8LE(m_version[2]);
  }
  const bool primary = isPrimaryObj(false);
  CDEBUG_LOGF(LEV_DEBUG, kCategory, "ECU id Dst %u, Got version: %d, isPrimaryObj: %d", static_cast<unsigned>(handle),
              valid ? 1 : 0, primary ? 1 : 0);
  if (!valid || !primary) return true;
  return sendMessage(handle, payload);
}

bool Common::isPrimaryObj(bool release) {
  std::lock_guard<std::mutex> guard(primaryLock());
  if (release) {
    if (primaryObject != this) return false;
    primaryObject = nullptr;
    return true;
  }
  if (primaryObject == nullptr) primaryObject = this;
  return primaryObject == this;
}

bool Common::isSourceAccepted(const TIsoPg& pg) {
  const TIsoName name = m_host->getName(pg.source);
  if (pg.destination == kHandleGlobal) return name.isOwnManufacturer();
  return acceptMsg(pg, name);
}

void Common::receiveThread() {
  for (;;) {
    const TIsoPg pg = m_rxQueue.pop();
    if (pg.isInvalid()) break;
    if (pg.status != 0 || pg.pgn != kPgnProprietaryA) continue;
    if (!pg.data.empty() && pg.data[0] == MsgIdSegment) {
      handleSegment(pg);
      continue;
    }
    if (isSourceAccepted(pg)) receiveMsg(pg);
  }
}

void Common::handleSegment(const TIsoPg& pg) {
  TSegmentHeader frameHeader;
  frameHeader.priority = pg.priority;
  frameHeader.source = pg.source;
  frameHeader.destination = pg.destination;
  frameHeader.pgn = pg.pgn;
  frameHeader.status = pg.status;
  TSegmentHeader header;
  TByteBuffer message;
  if (!m_reassembly.feed(frameHeader, pg.data.data(), pg.length(), header, message)) return;
  const TIsoPg whole(header.priority, header.pgn, message.bytes(), header.source, header.destination, header.status);
  if (isSourceAccepted(whole)) receiveMsg(whole);
}

void Common::transmitThread() {
  CDEBUG_LOG(LEV_DEBUG, kCategory, "Start tx thread");
  while (m_txRunning) {
    const TTxMsg msg = m_txQueue.pop();
    CDEBUG_LOGF(LEV_DEBUG, kCategory, "Got msg: %u, ecu: %u", static_cast<unsigned>(msg.msgId),
                static_cast<unsigned>(msg.handle));
    if (msg.handle == kHandleNone) continue;
    sendRequestedMsg(msg);
  }
  CDEBUG_LOG(LEV_DEBUG, kCategory, "Exit tx thread");
}

}  // namespace IsoProp
