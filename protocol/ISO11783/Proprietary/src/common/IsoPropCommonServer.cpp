// Client connection, alive supervision and the announcement of the proprietary protocol's server.
#include "protocol/ISO11783/Proprietary/src/common/IsoPropCommonServer.h"

#include "base/src/debuglog/cdebug.h"

namespace IsoProp {

namespace {
const char kCategory[] = "cIsoPropCommon";
constexpr uint16_t kHandleNone = IsoHandle::kNone;
constexpr uint16_t kHandleGlobal = IsoHandle::kGlobal;
}  // namespace

CommonServer::CommonServer(Isobus::IsobusHost* host, const std::string& name, uint32_t maxClients)
    : Common(name, host), m_serverName(name), m_maxClients(maxClients), m_toutQueue(100000) {
  m_toutThread = threadfunc::ThreadCreate(20, &CommonServer::toutThreadEntry, this, 0, __FILE__, __LINE__,
                                          name + "_toutThread");
  updateAnnouncement();
}

CommonServer::~CommonServer() { stopServer(); }

void CommonServer::stopServer() {
  std::lock_guard<std::mutex> guard(m_stopLock);
  if (m_stopped) return;
  m_stopped = true;
  m_stopping = true;
  shutdown();
  {
    std::lock_guard<threadfunc::mutex> lock(m_serverLock);
    for (auto& entry : m_clients) entry.second.aliveTimer.reset();
  }
  if (m_toutThread != 0) {
    m_toutQueue.push(TAliveExpiry{kHandleNone, 0});
    threadfunc::threadJoin(m_toutThread);
    m_toutThread = 0;
  }
}

void* CommonServer::toutThreadEntry(void* self) {
  static_cast<CommonServer*>(self)->toutThread();
  return nullptr;
}

bool CommonServer::isRequestable(uint8_t msgId, uint8_t type, uint16_t interval) {
  if (msgId == MsgIdServerName) return type == RequestOnce || type == RequestPeriodic;
  return Common::isRequestable(msgId, type, interval);
}

void CommonServer::generalResponseMsg(uint16_t handle, uint8_t msgId, uint8_t code) {
  Common::generalResponseMsg(handle, msgId, code);
}

void CommonServer::sendRequestedMsg(const TTxMsg& msg) {
  if (msg.msgId == MsgIdServerName) sendServerName(msg.handle);
  else Common::sendRequestedMsg(msg);
}

bool CommonServer::isKnownPeer(uint16_t handle, const TIsoName&) { return isClientConnected(handle); }

// Connects come from units that are no clients yet; so do the alive messages of a client the
// server has lost, which must reach it to be told to connect again ([201, 208, 1]).
bool CommonServer::acceptMsg(const TIsoPg& pg, const TIsoName&) {
  return isClientConnected(pg.source) || (!pg.data.empty() && (pg.data[0] == MsgIdConnect || pg.data[0] == MsgIdAlive));
}

bool CommonServer::isClientConnected(uint16_t handle) {
  std::lock_guard<threadfunc::mutex> lock(m_serverLock);
  const auto it = m_clients.find(handle);
  return it != m_clients.end() && it->second.connected;
}

uint32_t CommonServer::aliveStart(uint16_t handle) {
  std::lock_guard<threadfunc::mutex> lock(m_serverLock);
  const auto it = m_clients.find(handle);
  return it == m_clients.end() ? 0 : it->second.start;
}

bool CommonServer::isAnnouncing() {
  std::lock_guard<threadfunc::mutex> lock(m_serverLock);
  return m_announcing;
}

unsigned CommonServer::connectedClientCount() const {
  unsigned n = 0;
  for (const auto& entry : m_clients) n += entry.second.connected ? 1 : 0;
  return n;
}

void CommonServer::receiveMsg(const TIsoPg& pg) {
  if (m_stopping || pg.data.empty()) return;
  switch (pg.data[0]) {
    case MsgIdConnect: handleConnect(pg); break;
    case MsgIdAlive: handleAlive(pg); break;
    default: Common::receiveMsg(pg); break;
  }
}

void CommonServer::startAliveTimer(TClient& client) {
  if (!client.aliveTimer) client.aliveTimer.reset(new threadfunc::timer_template<TAliveExpiry>(&m_toutQueue));
  ++client.start;
  client.aliveTimer->start(kAliveTimeoutMs, TAliveExpiry{client.handle, client.start});
}

void CommonServer::handleConnect(const TIsoPg& pg) {
  const uint16_t source = pg.source;
  bool connected = false;
  if (pg.data.size() >= 9) {
    const TIsoName name = TIsoName::fromData(pg.data.data() + 1);
    const uint16_t handle = host()->findIndexByName(name);
    // A control function connects only as itself: the NAME must be the sender's own.
    if (handle != kHandleNone && handle == source) {
      std::lock_guard<threadfunc::mutex> lock(m_serverLock);
      TClient& client = m_clients[handle];
      if (connectedClientCount() < m_maxClients && !client.connected) {
        client.handle = handle;
        startAliveTimer(client);
        client.connected = true;
        connected = true;
      }
    } else if (handle != kHandleNone) {
      CDEBUG_LOGF(LEV_DEBUG, kCategory, "connect refused: NAME of ECU %u sent by ECU %u", static_cast<unsigned>(handle),
                  static_cast<unsigned>(source));
    }
  }
  updateAnnouncement();
  sendGeneralResponse(source, MsgIdConnect, connected ? 0 : 1);
  if (connected) onClientConnected(source);
}

void CommonServer::handleAlive(const TIsoPg& pg) {
  const uint16_t source = pg.source;
  const uint8_t value = pg.data.size() >= 2 ? pg.data[1] : 0;
  if (value == 0) {
    bool connected = false;
    {
      std::lock_guard<threadfunc::mutex> lock(m_serverLock);
      const auto it = m_clients.find(source);
      connected = it != m_clients.end() && it->second.connected;
      if (connected) startAliveTimer(it->second);
    }
    CDEBUG_LOGF(LEV_DEBUG, kCategory, "alive, ok=%d", connected ? 1 : 0);
    if (!connected) sendGeneralResponse(source, MsgIdAlive, 1);
  } else if (value == 255) {
    bool wasConnected = false;
    {
      std::lock_guard<threadfunc::mutex> lock(m_serverLock);
      const auto it = m_clients.find(source);
      if (it != m_clients.end() && it->second.connected) {
        wasConnected = true;
        if (it->second.aliveTimer) it->second.aliveTimer->stop();
        it->second.connected = false;
      }
    }
    if (wasConnected) onClientDisconnected(source, true);
    sendGeneralResponse(source, MsgIdAlive, wasConnected ? 0 : 1);
    updateAnnouncement();
  }
}

void CommonServer::toutThread() {
  CDEBUG_LOG(LEV_DEBUG, kCategory, "Start timeout thread");
  for (;;) {
    const TAliveExpiry expiry = m_toutQueue.pop();
    if (expiry.handle == kHandleNone) break;
    bool lost = false;
    {
      std::lock_guard<threadfunc::mutex> lock(m_serverLock);
      const auto it = m_clients.find(expiry.handle);
      if (it != m_clients.end() && it->second.connected && it->second.start == expiry.start) {
        if (it->second.aliveTimer) it->second.aliveTimer->stop();
        it->second.connected = false;
        lost = true;
      }
    }
    if (!lost || m_stopping) continue;
    updateAnnouncement();
    onClientDisconnected(expiry.handle, false);
    CDEBUG_LOGF(LEV_DEBUG, kCategory, "Timeout ECU: %u", static_cast<unsigned>(expiry.handle));
  }
  CDEBUG_LOG(LEV_DEBUG, kCategory, "Exit timeout thread");
}

void CommonServer::updateAnnouncement() {
  bool start = false;
  bool stop = false;
  {
    std::lock_guard<threadfunc::mutex> lock(m_serverLock);
    const unsigned n = connectedClientCount();
    if (m_announcing) {
      if (!(n < m_maxClients && !m_stopping && host()->isOwnClaimed())) {
        m_announcing = false;
        stop = true;
      }
    } else if (!m_serverName.empty() && !m_stopping && n < m_maxClients) {
      m_announcing = true;
      start = true;
    }
  }
  if (start) scheduleMsg(kHandleGlobal, MsgIdServerName, kAnnouncePeriodMs, false);
  if (stop) scheduleMsg(kHandleGlobal, MsgIdServerName, 0, false);
}

bool CommonServer::sendServerName(uint16_t handle) {
  if (m_serverName.empty()) return false;
  TByteBuffer payload;
  payload.putU8LE(MsgIdServerName);
  payload.append(m_serverName);
  return sendMessage(handle, payload);
}

}  // namespace IsoProp
