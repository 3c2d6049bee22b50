// The OEM2 transport: receive and transmit threads, the peer checks, sending, and the periodic
// transmissions by message id and destination.
#include "protocol/ISO11783/Proprietary/src/oem2/oem2Common.h"

#include "base/src/debuglog/cdebug.h"

namespace IsoFriendly {

namespace {
const char kCategory[] = "cIsoFriendlyCommon";
constexpr uint32_t kThreadPriority = 20;
constexpr uint16_t kHandleNone = IsoHandle::kNone;
}  // namespace

Common::Common(const std::string& name, Isobus::IsobusHost* host)
    : m_host(host), m_pgns{kPgn}, m_rxQueue(kReceiveQueueSize), m_txQueue(kTransmitQueueSize), m_name(name) {
  m_running = true;
  if (m_host != nullptr) {
    m_host->registerPgQueue(&m_rxQueue, m_pgns);
    m_registered = true;
  }
  checkOwnName();
}

void Common::start() {
  std::lock_guard<std::mutex> guard(m_shutdownLock);
  if (m_started) return;
  m_started = true;
  m_rxThread = threadfunc::ThreadCreate(kThreadPriority, &Common::receiveThreadEntry, this, 0, __FILE__, __LINE__,
                                        m_name + "_receiveThread");
  m_txThread = threadfunc::ThreadCreate(kThreadPriority, &Common::transmitThreadEntry, this, 0, __FILE__, __LINE__,
                                        m_name + "_transmitThread");
}

Common::~Common() { shutdown(); }

void Common::checkOwnName() {
  if (m_host == nullptr) return;
  const TIsoName own = m_host->getOwnName();
  if (!isMakerName(own)) {
    CDEBUG_LOGF(LEV_CRITICAL, kCategory,
                "This protocol requires manufacturer id %u. Manufacturer id found: %u (own handle %u): peers "
                "are then accepted only while a client is connected",
                static_cast<unsigned>(isoOwnManufacturerCode()), static_cast<unsigned>(own.getManufacturerCode()),
                static_cast<unsigned>(m_host->getOwnHandle()));
  }
}

void Common::shutdown() {
  std::lock_guard<std::mutex> guard(m_shutdownLock);
  m_started = true;  // no thread starts once stopped
  if (m_registered) {
    m_host->unregisterPgQueue(&m_rxQueue, m_pgns);
    m_registered = false;
  }
  if (m_rxThread != 0) {
    m_rxQueue.push(TIsoPg());  // the unset PGN ends the loop
    threadfunc::threadJoin(m_rxThread);
    m_rxThread = 0;
  }
  if (m_txThread != 0) {
    m_running = false;
    m_txQueue.push(TTxMsg{kHandleNone, 0});
    threadfunc::threadJoin(m_txThread);
    m_txThread = 0;
  }
  std::lock_guard<threadfunc::mutex> requests(m_requestLock);
  m_requests.clear();  // each entry's timer is stopped and deleted with it
}

void* Common::receiveThreadEntry(void* self) {
  static_cast<Common*>(self)->receiveThread();
  return nullptr;
}

void* Common::transmitThreadEntry(void* self) {
  static_cast<Common*>(self)->transmitThread();
  return nullptr;
}

void Common::receiveMsg(const TIsoPg& pg) {
  const unsigned id = pg.data.empty() ? 0u : pg.data[0];
  CDEBUG_LOGF(LEV_DEBUG, kCategory, "Unhandled receive message: %u", id);
}

bool Common::transmitMsg(const TTxMsg& order) {
  CDEBUG_LOGF(LEV_DEBUG, kCategory, "Unhandled transmit message: %u", static_cast<unsigned>(order.messageId));
  return false;
}

bool Common::validateDestination(uint16_t, const TIsoName&) { return false; }

bool Common::validateSource(uint16_t, const TIsoName&) { return false; }

bool Common::isMakerName(const TIsoName& name) {
  // A handle without an address-table entry has the empty NAME, which is nobody's.
  return name.toU64() != 0 && name.getManufacturerCode() == isoOwnManufacturerCode();
}

bool Common::isValidDestination(uint16_t destination) {
  if (destination > kHandleNone) return true;  // global
  const TIsoName name = m_host->getName(destination);
  return isMakerName(name) || validateDestination(destination, name);
}

bool Common::isValidSource(const TIsoPg& pg) {
  const TIsoName name = m_host->getName(pg.source);
  if (isMakerName(name)) return true;
  // A foreign peer is heard only when it talks to us, never in its broadcasts.
  return pg.destination <= kHandleNone && validateSource(pg.source, name);
}

bool Common::sendMessage(uint16_t destination, const std::vector<uint8_t>& data) {
  if (m_host == nullptr) return false;
  const bool valid = isValidDestination(destination);
  CDEBUG_LOGF(LEV_DEBUG, kCategory, "Valid: %d", valid ? 1 : 0);
  if (!valid) return false;
  const TIsoPg pg(kPriority, kPgn, data, kHandleNone, destination, 0);
  return m_host->send(pg, true);
}

void Common::requestPeriodic(uint16_t destination, uint8_t messageId, uint16_t interval) {
  if (interval != 0) {
    handleRequest(destination, messageId, kRequestPeriodic, interval);
  } else {
    handleRequest(destination, messageId, kRequestOff, 0);
  }
}

bool Common::handleRequest(uint16_t destination, uint8_t messageId, uint32_t type, uint16_t interval) {
  CDEBUG_LOGF(LEV_DEBUG, kCategory, "ECU: %u, msg: %u, type: %u, interval: %u, size %d",
              static_cast<unsigned>(destination), static_cast<unsigned>(messageId), static_cast<unsigned>(type),
              static_cast<unsigned>(interval), 12);
  if (type == kRequestOff) return removeRequest(destination, messageId);
  if (type != kRequestPeriodic) return false;
  transmitMsg(TTxMsg{destination, messageId});
  if (interval != 0) {
    addRequest(destination, messageId, interval);
  } else {
    removeRequest(destination, messageId);
  }
  return true;
}

void Common::addRequest(uint16_t destination, uint8_t messageId, uint16_t interval) {
  std::lock_guard<threadfunc::mutex> guard(m_requestLock);
  CDEBUG_LOGF(LEV_DEBUG, kCategory, "ECU: %u, msg: %u, int: %u", static_cast<unsigned>(destination),
              static_cast<unsigned>(messageId), static_cast<unsigned>(interval));
  std::list<TRequest>& list = m_requests[messageId];
  TRequest* entry = nullptr;
  for (TRequest& r : list)
    if (r.destination == destination) entry = &r;
  if (entry == nullptr) {
    list.emplace_front();
    entry = &list.front();
    entry->destination = destination;
  }
  if (interval != 0 && !entry->timer) entry->timer.reset(new threadfunc::timer_template<TTxMsg>(&m_txQueue));
  if (entry->timer) entry->timer->startPeriodic(interval, TTxMsg{destination, messageId});
}

bool Common::removeRequest(uint16_t destination, uint8_t messageId) {
  std::lock_guard<threadfunc::mutex> guard(m_requestLock);
  CDEBUG_LOGF(LEV_DEBUG, kCategory, "ECU: %u, msg: %u", static_cast<unsigned>(destination),
              static_cast<unsigned>(messageId));
  const auto id = m_requests.find(messageId);
  if (id == m_requests.end()) return false;
  for (auto it = id->second.begin(); it != id->second.end(); ++it) {
    if (it->destination != destination) continue;
    id->second.erase(it);  // its timer stops and goes with it
    if (id->second.empty()) m_requests.erase(id);
    return true;
  }
  return false;
}

std::vector<uint16_t> Common::periodicDestinations(uint8_t messageId) {
  std::lock_guard<threadfunc::mutex> guard(m_requestLock);
  std::vector<uint16_t> out;
  const auto id = m_requests.find(messageId);
  if (id != m_requests.end())
    for (const TRequest& r : id->second) out.push_back(r.destination);
  return out;
}

bool Common::isPeriodic(uint16_t destination, uint8_t messageId) {
  std::lock_guard<threadfunc::mutex> guard(m_requestLock);
  const auto id = m_requests.find(messageId);
  if (id == m_requests.end()) return false;
  for (const TRequest& r : id->second)
    if (r.destination == destination) return r.timer && r.timer->isRunning();
  return false;
}

void Common::receiveThread() {
  for (;;) {
    const TIsoPg pg = m_rxQueue.pop();
    if (pg.isInvalid()) break;
    if (pg.status != 0 || pg.pgn != kPgn) continue;
    if (isValidSource(pg)) receiveMsg(pg);
  }
}

void Common::transmitThread() {
  CDEBUG_LOG(LEV_DEBUG, kCategory, "Start tx thread");
  while (m_running) {
    const TTxMsg order = m_txQueue.pop();
    CDEBUG_LOGF(LEV_DEBUG, kCategory, "Got msg: %u, ecu: %u", static_cast<unsigned>(order.messageId),
                static_cast<unsigned>(order.destination));
    if (order.destination == kHandleNone) continue;
    transmitMsg(order);
  }
  CDEBUG_LOG(LEV_DEBUG, kCategory, "Exit tx thread");
}

}  // namespace IsoFriendly
