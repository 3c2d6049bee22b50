// The message interface: peer table, cyclic clock, on-change messages and response waits.
#include "protocol/IPC/src/messageInterface.h"

#include <mutex>

#include "base/src/debuglog/cdebug.h"
#include "sw_drv/RTkernel/linux/src/threadfunc.h"

namespace {

constexpr const char* kCategory = "cPXTcpServer";
constexpr uint32_t kQueueCapacity = 100000;
constexpr uint32_t kThreadPriority = 20;
constexpr uint32_t kStackSize = 64u * 1024u;

bool samePacket(const ProprietarySocketCommon::TPacket& a, const ProprietarySocketCommon::TPacket& b) {
  return a.command() == b.command() && a.payload() == b.payload();
}

void warn(const char* function, const std::string& text) {
  Cdebug& log = Cdebug::getInstance();
  if (log.isEnabled(kCategory, LEV_WARNING))
    log.log(LEV_WARNING, kCategory, __LINE__, "ProprietarySocketMessageInterface", function, text);
}

}  // namespace

ProprietarySocketMessageInterface::ProprietarySocketMessageInterface(const std::string& name, bool ownClock)
    : m_ownClock(ownClock),
      m_tickQueue(kQueueCapacity),
      m_tickTimer(&m_tickQueue, TokenTick, kTickMs),
      m_timeoutQueue(kQueueCapacity) {
  m_cyclicThread = threadfunc::ThreadCreate(kThreadPriority, &txCyclicThread, this, kStackSize, __FILE__, __LINE__,
                                            name + "_" + "txCyclicThread");
  m_timeoutThread = threadfunc::ThreadCreate(kThreadPriority, &respToutThread, this, kStackSize, __FILE__, __LINE__,
                                             name + "_" + "respToutThread");
}

ProprietarySocketMessageInterface::~ProprietarySocketMessageInterface() { stopMessageInterface(); }

void ProprietarySocketMessageInterface::stopMessageInterface() {
  {
    std::lock_guard<threadfunc::mutex> guard(m_lock);
    if (m_stopped) return;
    m_stopped = true;
  }
  m_tickTimer.stop();
  if (m_cyclicThread != 0) {
    m_tickQueue.clear();
    m_tickQueue.push(TokenStop);
    threadfunc::threadJoin(m_cyclicThread);
    m_cyclicThread = 0;
  }
  if (m_timeoutThread != 0) {
    m_timeoutQueue.clear();
    m_timeoutQueue.push(TPeerRespMsg(kStopPeer, 0));
    threadfunc::threadJoin(m_timeoutThread);
    m_timeoutThread = 0;
  }
  // No timer may post into the queues once they are gone.
  std::lock_guard<threadfunc::mutex> guard(m_lock);
  m_peers.clear();
}

void ProprietarySocketMessageInterface::peerConnected(uint32_t peer) {
  std::lock_guard<threadfunc::mutex> guard(m_lock);
  auto found = m_peers.find(peer);
  if (found != m_peers.end()) {
    warn("peerConnected", "Peer " + std::to_string(peer) + " connected while already connected");
  } else {
    found = m_peers.emplace(std::piecewise_construct, std::forward_as_tuple(peer), std::forward_as_tuple()).first;
  }
  found->second.index = peer;
  updateClockLocked();
}

void ProprietarySocketMessageInterface::peerDisconnected(uint32_t peer) {
  std::lock_guard<threadfunc::mutex> guard(m_lock);
  if (m_peers.erase(peer) == 0)
    warn("peerDisconnected", "Peer " + std::to_string(peer) + " disconnected without connect");
  updateClockLocked();
}

void ProprietarySocketMessageInterface::addCyclic(const TPacket& packet, uint32_t periodMs) {
  std::lock_guard<threadfunc::mutex> guard(m_lock);
  TCyclic& entry = m_cyclic[packet.command()];
  entry.packet = packet;
  // A period of 0 would never divide the tick count: it becomes one tick.
  if (entry.periodTicks == 0) entry.periodTicks = std::max<uint32_t>(1, (periodMs + kTickMs - 1) / kTickMs);
  updateClockLocked();
}

void ProprietarySocketMessageInterface::updateClockLocked() {
  // Without a peer or a cyclic message a tick has nothing to send: the clock sleeps then
  // rather than waking two threads twenty times a second for nothing.
  const bool needed = m_ownClock && !m_stopped && !m_peers.empty() && !m_cyclic.empty();
  if (needed == m_clockRunning) return;
  m_clockRunning = needed;
  if (needed) {
    m_tickTimer.startPeriodic(static_cast<int32_t>(kTickMs));
  } else {
    m_tickTimer.stop();
  }
}

void ProprietarySocketMessageInterface::sendOnChange(const TPacket& packet) {
  {
    std::lock_guard<threadfunc::mutex> guard(m_lock);
    auto found = m_onChange.find(packet.command());
    if (found != m_onChange.end() && samePacket(found->second, packet)) return;
    m_onChange[packet.command()] = packet;
  }
  send(-1, packet, true);
}

bool ProprietarySocketMessageInterface::beginWaitLocked(TPeerData& peer, uint16_t command) {
  bool& waiting = peer.waiting[command];
  if (waiting) {
    peer.heldBack[command] = true;
    return false;
  }
  waiting = true;
  if (m_ownClock) {
    auto& timer = peer.responseTimers[command];
    if (!timer)
      timer.reset(new threadfunc::timer_template<TPeerRespMsg>(
          &m_timeoutQueue, TPeerRespMsg(static_cast<int32_t>(peer.index), command), kResponseTimeoutMs));
    timer->startOneShot(static_cast<int32_t>(kResponseTimeoutMs));
  }
  return true;
}

void ProprietarySocketMessageInterface::send(int32_t peer, const TPacket& packet, bool await) {
  std::vector<uint32_t> targets;
  if (peer < 0) {
    std::lock_guard<threadfunc::mutex> guard(m_lock);
    for (const auto& entry : m_peers)
      if (isMessageAllowed(entry.first, packet.command())) targets.push_back(entry.first);
  } else if (isMessageAllowed(static_cast<uint32_t>(peer), packet.command())) {
    targets.push_back(static_cast<uint32_t>(peer));
  }
  for (const uint32_t target : targets) {
    if (await) {
      std::lock_guard<threadfunc::mutex> guard(m_lock);
      const auto found = m_peers.find(target);
      if (found == m_peers.end() || !beginWaitLocked(found->second, packet.command())) continue;
    }
    sendToPeer(target, packet);
  }
}

void ProprietarySocketMessageInterface::responseReceived(uint32_t peer, uint16_t command) {
  TPacket latest;
  {
    std::lock_guard<threadfunc::mutex> guard(m_lock);
    const auto found = m_peers.find(peer);
    if (found == m_peers.end()) return;
    TPeerData& data = found->second;
    const auto waiting = data.waiting.find(command);
    if (waiting == data.waiting.end() || !waiting->second) return;
    waiting->second = false;
    const auto timer = data.responseTimers.find(command);
    if (timer != data.responseTimers.end()) timer->second->stop();
    bool& heldBack = data.heldBack[command];
    const auto content = m_onChange.find(command);
    if (!heldBack || content == m_onChange.end()) return;
    heldBack = false;
    latest = content->second;
  }
  send(static_cast<int32_t>(peer), latest, true);
}

void ProprietarySocketMessageInterface::tick() {
  std::vector<TPacket> due;
  {
    std::lock_guard<threadfunc::mutex> guard(m_lock);
    ++m_tickCount;
    for (const auto& entry : m_cyclic)
      if (m_tickCount % entry.second.periodTicks == 0) due.push_back(entry.second.packet);
  }
  for (const TPacket& packet : due) send(-1, packet, false);
}

void ProprietarySocketMessageInterface::responseTimedOut(int32_t peer, uint16_t command) {
  TPacket latest;
  {
    std::lock_guard<threadfunc::mutex> guard(m_lock);
    const auto found = m_peers.find(static_cast<uint32_t>(peer));
    const auto content = m_onChange.find(command);
    if (peer < 0 || found == m_peers.end() || content == m_onChange.end()) return;
    // An expiry that crossed with the response finds the wait over.
    bool& waiting = found->second.waiting[command];
    if (!waiting) return;
    waiting = false;
    found->second.heldBack[command] = false;
    latest = content->second;
  }
  send(peer, latest, true);
}

uint32_t ProprietarySocketMessageInterface::tickCount() {
  std::lock_guard<threadfunc::mutex> guard(m_lock);
  return m_tickCount;
}

void* ProprietarySocketMessageInterface::txCyclicThread(void* self) {
  auto* interface = static_cast<ProprietarySocketMessageInterface*>(self);
  while (interface->m_tickQueue.pop() != TokenStop) interface->tick();
  return nullptr;
}

void* ProprietarySocketMessageInterface::respToutThread(void* self) {
  auto* interface = static_cast<ProprietarySocketMessageInterface*>(self);
  for (;;) {
    const TPeerRespMsg expired = interface->m_timeoutQueue.pop();
    if (expired.peer == kStopPeer) return nullptr;
    interface->responseTimedOut(expired.peer, expired.command);
  }
}
