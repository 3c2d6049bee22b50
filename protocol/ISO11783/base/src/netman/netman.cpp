// Network management's threads: the local loop and the way to the bus, the receive dispatch with
// the answers given for the local control functions, routing, confirmations, the timed claim
// steps and the change reports.
#include "protocol/ISO11783/base/src/netman/netman.h"

#include <cstdio>
#include <cstring>

#include "platform/linux/base/src/util/timeHelpers.h"

using Isobus::AdrTableEntry;

namespace {

constexpr uint32_t PGN_ECU_ID = 0xFDC5;
constexpr uint32_t PGN_SOFTWARE_ID = 0xFEDA;
constexpr uint32_t PGN_PRODUCT_ID = 0xFC8D;
constexpr uint32_t PGN_FUNCTIONALITIES = 0xFC8E;
constexpr uint32_t PGN_DIAGNOSTIC_PROTOCOL = 0xFD32;
constexpr uint32_t PGN_CERTIFICATION = 0xFD42;
constexpr uint32_t PGN_DM1 = 0xFECA;
constexpr uint32_t PGN_DM2 = 0xFECB;
constexpr uint32_t PGN_DM3 = 0xFECC;
constexpr uint32_t PGN_PROPRIETARY_A = 0xEF00;

bool isProprietary(uint32_t pgn) { return pgn == PGN_PROPRIETARY_A || (pgn >= 0xFF00 && pgn <= 0xFFFF); }

uint32_t u24(const uint8_t* p) { return static_cast<uint32_t>(p[0]) | p[1] << 8 | static_cast<uint32_t>(p[2]) << 16; }

}  // namespace

TNetman::TNetman(uint16_t clientCount, TNetmanLink& link) : TNetman(clientCount, link, Options()) {}

TNetman::TNetman(uint16_t clientCount, TNetmanLink& link, const Options& options)
    : m_localCount(clientCount < NETMAN_TABLE_SIZE ? clientCount : NETMAN_TABLE_SIZE - 1),
      m_link(link),
      m_options(options),
      m_table(m_localCount, options.timing) {
  isoMsgPoolReady();
  rtkMailboxCreate(&m_tx, 20);
  rtkMailboxCreate(&m_txResp, 100);
  rtkMailboxCreate(&m_rx, 100);
  m_linkUp = m_link.start(&m_tx, &m_txResp, &m_rx, 21);
  {
    std::lock_guard<threadfunc::mutex> guard(m_lock);
    m_table.start(rtkTimeMs64());
  }
  struct Start {
    void* (*body)(void*);
    uint32_t priority;
    const char* name;
  };
  const Start starts[5] = {{&TNetman::txLocalThread, 22, "netman_txlocal"},
                           {&TNetman::receiveThread, 22, "netman_receive"},
                           {&TNetman::txRespThread, 22, "netman_txresp"},
                           {&TNetman::claimThread, 22, "netman_claim"},
                           {&TNetman::notifierThread, 25, "netman_notifier"}};
  for (int i = 0; i < 5; ++i) {
    m_threads[i] = threadfunc::ThreadCreate(starts[i].priority, starts[i].body, this, 0, __FILE__, __LINE__, starts[i].name);
  }
}

TNetman::~TNetman() { stop(); }

void TNetman::stop() {
  if (m_stopped) return;
  m_stopped = true;
  m_stopping = true;
  {
    std::lock_guard<threadfunc::mutex> guard(m_lock);
    m_wake.notifyAll();
  }
  // The mailbox readers wake on a null handle; their own waiting puts give up on the flag.
  for (TRtkMailbox* box : {&m_rx, &m_txResp}) {
    while (!rtkMailboxTryPut(box, nullptr)) {
      IsoMsgHandle dropped = nullptr;
      if (rtkMailboxTryGet(box, &dropped)) isoMsgFree(dropped);
    }
  }
  while (!m_txLocal.tryPut(nullptr)) {
    IsoMsgHandle dropped = nullptr;
    if (m_txLocal.tryGet(&dropped)) isoMsgFree(dropped);
  }
  for (threadfunc::TThreadHandle& t : m_threads) {
    if (t) threadfunc::threadJoin(t);
    t = 0;
  }
  m_link.stop();
  for (IsoMsgHandle left = nullptr; m_txLocal.tryGet(&left);) isoMsgFree(left);
  for (TRtkMailbox* box : {&m_tx, &m_txResp, &m_rx}) {
    isoMsgFlushQueue(box);
    rtkMailboxDelete(box);
  }
}

void* TNetman::txLocalThread(void* self) {
  static_cast<TNetman*>(self)->serveTxLocal();
  return nullptr;
}
void* TNetman::receiveThread(void* self) {
  static_cast<TNetman*>(self)->serveReceive();
  return nullptr;
}
void* TNetman::txRespThread(void* self) {
  static_cast<TNetman*>(self)->serveTxResp();
  return nullptr;
}
void* TNetman::claimThread(void* self) {
  static_cast<TNetman*>(self)->serveClaims();
  return nullptr;
}
void* TNetman::notifierThread(void* self) {
  static_cast<TNetman*>(self)->serveNotifier();
  return nullptr;
}

void TNetman::raise(std::atomic<uint16_t>& mark, int16_t count) {
  if (count < 0) return;
  uint16_t seen = mark.load();
  while (static_cast<uint16_t>(count) > seen && !mark.compare_exchange_weak(seen, static_cast<uint16_t>(count))) {
  }
}

bool TNetman::putOrStop(TMsgRing& box, IsoMsgHandle message) {
  if (box.tryPut(message)) return true;
  // A full TxLocal is waited out while its thread takes messages (a busy bus slows it, but it
  // goes on); a thread that takes none cannot make room, and nothing bounds how long it may not.
  uint32_t seen = m_txLocalTaken.load(std::memory_order_acquire);
  int64_t since = rtkTimeMs64();
  for (;;) {
    if (m_stopping) {
      isoMsgFree(message);
      return false;
    }
    const uint32_t taken = m_txLocalTaken.load(std::memory_order_acquire);
    const int64_t now = rtkTimeMs64();
    if (taken != seen) {
      seen = taken;
      since = now;
    } else if (m_stalledAt.load() == static_cast<int64_t>(taken) || now - since >= m_options.sendStallMs) {
      giveUpStalled(message, taken);
      return false;
    }
    rtkDelay(1);
    if (box.tryPut(message)) return true;
  }
}

void TNetman::giveUpStalled(IsoMsgHandle message, uint32_t taken) {
  const uint32_t pgn = isoMsg(message) != nullptr ? isoMsg(message)->pgn : 0;
  isoMsgFree(message);
  ++m_stalledSends;
  ++m_stallGiveUps;
  int64_t none = -1;
  if (!m_stalledAt.compare_exchange_strong(none, static_cast<int64_t>(taken))) return;
  std::printf("%6.3f netman: TxLocal full and not served for %d ms (its thread waits on the data link or on "
              "TxResp): a send of PGN %u given up, and every further one until it moves again\n",
              timeToHhmmss(timeGetTimeOfDay()), static_cast<int>(m_options.sendStallMs), static_cast<unsigned>(pgn));
  std::fflush(stdout);
}

void TNetman::noteTxLocalMoves() {
  if (m_stalledAt.exchange(-1) < 0) return;
  std::printf("%6.3f netman: TxLocal moves again; %u sends were given up while it stood still\n",
              timeToHhmmss(timeGetTimeOfDay()), static_cast<unsigned>(m_stallGiveUps.exchange(0)));
  std::fflush(stdout);
}

bool TNetman::putOrStop(TRtkMailbox* box, IsoMsgHandle message, int32_t limitMs) {
  const int64_t begin = rtkTimeMs64();
  while (!rtkMailboxTryPut(box, message)) {
    if (m_stopping || (limitMs >= 0 && rtkTimeMs64() - begin >= limitMs)) {
      isoMsgFree(message);
      return false;
    }
    rtkDelay(1);
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Table calls from outside

void TNetman::afterTableCall() {
  std::vector<TNetmanAction> actions = m_table.takeActions();
  const std::vector<std::string> notes = m_table.takeNotes();
  m_wake.notifyAll();
  m_lock.unlock();
  logNotes(notes);
  execute(actions);
}

void TNetman::logNotes(const std::vector<std::string>& notes) {
  for (const std::string& n : notes) {
    std::printf("%6.3f netman: %s\n", timeToHhmmss(timeGetTimeOfDay()), n.c_str());
  }
  if (!notes.empty()) std::fflush(stdout);
}

void TNetman::init(TTableCallback callback) {
  std::lock_guard<threadfunc::mutex> guard(m_lock);
  m_callback = std::move(callback);
  m_reporting = true;
  m_wake.notifyAll();
}

void TNetman::detachCallback() {
  std::unique_lock<threadfunc::mutex> lock(m_lock);
  m_callback = nullptr;
  m_reporting = false;
  if (m_inCallback && pthread_equal(m_notifierThread, pthread_self())) return;
  while (m_inCallback) m_wake.waitFor(m_lock, 10000);
}

void TNetman::requestTableReport() {
  withTable([](TNetmanTable& t) {
    t.markAllChanged();
    return 0;
  });
}

bool TNetman::registerCF(uint16_t handle, uint8_t preferred, const TIsoName& name, std::shared_ptr<TNetmanClient> client) {
  const int64_t now = rtkTimeMs64();
  return withTable([&](TNetmanTable& t) { return t.registerCF(handle, preferred, name, client, now); });
}

bool TNetman::releaseCF(uint16_t handle) {
  return withTable([&](TNetmanTable& t) { return t.releaseCF(handle); });
}

uint16_t TNetman::findCfByName(const TIsoName& name) {
  std::lock_guard<threadfunc::mutex> guard(m_lock);
  return m_table.findCfByName(name);
}

AdrTableEntry TNetman::getEntry(uint16_t handle) {
  std::lock_guard<threadfunc::mutex> guard(m_lock);
  return m_table.entry(handle);
}

uint8_t TNetman::addressOf(uint16_t handle) {
  std::lock_guard<threadfunc::mutex> guard(m_lock);
  return m_table.addressOf(handle);
}

uint16_t TNetman::tableSize() {
  std::lock_guard<threadfunc::mutex> guard(m_lock);
  return m_table.tableSize();
}

void TNetman::setIdentificationRequests(bool enabled) {
  const int64_t now = rtkTimeMs64();
  withTable([&](TNetmanTable& t) {
    t.setIdentificationRequests(enabled, now);
    return 0;
  });
}

void TNetman::setRefresh(uint8_t mode, uint32_t seconds) {
  const int64_t now = rtkTimeMs64();
  withTable([&](TNetmanTable& t) {
    t.setRefresh(mode, seconds, now);
    return 0;
  });
}

void TNetman::execute(const std::vector<TNetmanAction>& actions) {
  for (const TNetmanAction& a : actions) {
    switch (a.kind) {
      case TNetmanAction::SendClaim: {
        const auto bytes = a.name.data();
        buildAndSend(6, NETMAN_HANDLE_ALL, a.source, NETMAN_PGN_ADDRESS_CLAIMED, 8, false, bytes.data(), true);
        break;
      }
      case TNetmanAction::SendRequest: {
        const uint8_t bytes[3] = {static_cast<uint8_t>(a.pgn), static_cast<uint8_t>(a.pgn >> 8),
                                  static_cast<uint8_t>(a.pgn >> 16)};
        if (a.source == NETMAN_HANDLE_NONE) {
          buildAndSend(6, a.destination, a.source, NETMAN_PGN_REQUEST, 3, false, bytes, true);
        } else {
          sendAside(TAsideSend{6, a.destination, 254, a.source, NETMAN_PGN_REQUEST, {bytes, bytes + 3}, false, 0});
        }
        break;
      }
      case TNetmanAction::LinkAdd: m_link.addAddress(a.address); break;
      case TNetmanAction::LinkRemove: m_link.removeAddress(a.address); break;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Sending

bool TNetman::sendMessage(IsoMsgHandle message, bool wait) {
  if (message == nullptr) return false;
  if (m_stopping) {
    isoMsgFree(message);
    return false;
  }
  if (wait || m_txLocal.freeCount() > 10) return putOrStop(m_txLocal, message);
  const bool put = m_txLocal.tryPut(message);
  if (!put) {
    ++m_lostSends;
    isoMsgFree(message);
  }
  return put;
}

IsoMsgHandle TNetman::build(uint8_t priority, uint16_t destination, uint16_t source, uint32_t pgn, uint32_t length,
                            bool confirm, const uint8_t* data, bool wait) {
  IsoMsgHandle message = isoMsgAllocEx(length, 0, wait);
  IsoMsg* m = isoMsg(message);
  if (m == nullptr) return nullptr;
  m->priority = priority;
  m->destinationHandle = destination;
  m->sourceHandle = source;
  m->destination = 254;
  m->source = 254;
  m->pgn = pgn;
  if (length > 0 && data != nullptr) std::memcpy(isoMsgData(message), data, length);
  if (confirm) m->status = ISOMSG_CONFIRM;
  return message;
}

bool TNetman::buildAndSend(uint8_t priority, uint16_t destination, uint16_t source, uint32_t pgn, uint32_t length,
                           bool confirm, const uint8_t* data, bool wait) {
  return sendMessage(build(priority, destination, source, pgn, length, confirm, data, wait), wait);
}

bool TNetman::sendWhenValid(uint8_t priority, uint16_t destination, uint16_t source, uint32_t pgn, uint32_t length,
                            bool confirm, const uint8_t* data, bool wait) {
  {
    std::lock_guard<threadfunc::mutex> guard(m_lock);
    const bool valid = m_wake.waitFor(m_lock, 750000, [&] {
      return m_stopping || (m_table.isValidHandle(source) &&
                            (destination == NETMAN_HANDLE_ALL || m_table.isValidHandle(destination)));
    });
    if (!valid || m_stopping) return false;
  }
  return buildAndSend(priority, destination, source, pgn, length, confirm, data, wait);
}

// ---------------------------------------------------------------------------------------------
// Sends that wait aside for their ends to hold addresses

bool TNetman::resolveAside(TAsideSend& send) const {
  if (send.destination == NETMAN_HANDLE_NONE && send.destinationAddress < 254) {
    const uint16_t h = m_table.handleOfAddress(send.destinationAddress);
    if (h < NETMAN_TABLE_SIZE && m_table.isValidHandle(h)) send.destination = h;
  }
  if (!m_table.isValidHandle(send.source)) return false;
  if (send.destination != NETMAN_HANDLE_ALL && !m_table.isValidHandle(send.destination)) return false;
  if (send.ackAddress && send.data.size() > 4) send.data[4] = m_table.sendAddressOf(send.destination);
  return true;
}

void TNetman::sendAside(TAsideSend send) {
  {
    std::lock_guard<threadfunc::mutex> guard(m_lock);
    if (m_stopping) return;
    if (!resolveAside(send)) {
      // Never the caller waits (the receive and claim threads serve the bus meanwhile): the
      // send waits here, bounded in number and time, and the claim thread sends it once both
      // ends hold their addresses.
      if (m_aside.size() >= kAsideLimit) {
        m_aside.pop_front();
        ++m_asideDropped;
      }
      send.deadline = rtkTimeMs64() + kValidWaitMs;
      m_aside.push_back(std::move(send));
      m_wake.notifyAll();
      return;
    }
  }
  buildAndSend(send.priority, send.destination, send.source, send.pgn, static_cast<uint32_t>(send.data.size()), false,
               send.data.data(), true);
}

// With the lock held: takes out what can go now (into ready) and what waited too long.
void TNetman::takeReadyAside(int64_t nowMs, std::vector<TAsideSend>& ready) {
  for (auto it = m_aside.begin(); it != m_aside.end();) {
    if (resolveAside(*it)) {
      ready.push_back(std::move(*it));
      it = m_aside.erase(it);
    } else if (it->deadline <= nowMs) {
      ++m_asideDropped;
      it = m_aside.erase(it);
    } else {
      ++it;
    }
  }
}

bool TNetman::sendRequest(uint16_t destination, uint16_t source, uint32_t pgn, bool wait) {
  const uint8_t bytes[3] = {static_cast<uint8_t>(pgn), static_cast<uint8_t>(pgn >> 8), static_cast<uint8_t>(pgn >> 16)};
  return sendWhenValid(6, destination, source, NETMAN_PGN_REQUEST, 3, false, bytes, wait);
}

bool TNetman::sendAck(uint8_t control, uint16_t destination, uint16_t source, uint8_t groupFunction, uint32_t pgn,
                      bool wait) {
  if (pgn == NETMAN_PGN_ACK) return false;
  uint8_t address;
  {
    std::lock_guard<threadfunc::mutex> guard(m_lock);
    address = m_table.sendAddressOf(destination);
  }
  const uint8_t bytes[8] = {control, groupFunction, 0xFF, 0xFF, address, static_cast<uint8_t>(pgn),
                            static_cast<uint8_t>(pgn >> 8), static_cast<uint8_t>(pgn >> 16)};
  return sendWhenValid(6, destination, source, NETMAN_PGN_ACK, 8, false, bytes, wait);
}

// ---------------------------------------------------------------------------------------------
// TxLocal: addresses from handles, the local loop, the way to the bus

void TNetman::serveTxLocal() {
  for (;;) {
    IsoMsgHandle message = m_txLocal.get();
    if (message == nullptr) return;
    m_txLocalTaken.fetch_add(1, std::memory_order_release);
    if (m_stalledAt.load(std::memory_order_relaxed) >= 0) noteTxLocalMoves();
    raise(m_txLocalHigh, static_cast<int16_t>(m_txLocal.count()));
    IsoMsg* m = isoMsg(message);
    bool localTarget;
    {
      std::lock_guard<threadfunc::mutex> guard(m_lock);
      m->destination = m_table.sendAddressOf(m->destinationHandle);
      m->source = m->sourceHandle == NETMAN_HANDLE_NONE ? 254 : m_table.sendAddressOf(m->sourceHandle);
      localTarget = m->destinationHandle < m_localCount && m_table.clientOf(m->destinationHandle) != nullptr;
    }
    if (m->destination == 254 || (m->source == 254 && m->sourceHandle != NETMAN_HANDLE_NONE)) {
      isoMsgFree(message);
      continue;
    }
    if (m->destination == 255) {
      IsoMsgHandle copy = isoMsgClone(message);
      if (IsoMsg* c = isoMsg(copy)) {
        c->status = ISOMSG_NO_REPORT;
        if (!putOrStop(&m_rx, copy, m_options.localDeliveryWaitMs)) ++m_lostLocal;
      }
    } else if (localTarget) {
      IsoMsgHandle confirmation = nullptr;
      if (m->status == ISOMSG_CONFIRM) {
        confirmation = isoMsgClone(message);
        if (IsoMsg* c = isoMsg(confirmation)) c->status = ISOMSG_SENT;
      }
      m->status = ISOMSG_NO_REPORT;
      const bool delivered = putOrStop(&m_rx, message, m_options.localDeliveryWaitMs);
      if (!delivered) ++m_lostLocal;
      if (confirmation != nullptr) {
        // A delivery given up on is reported to its sender as not sent.
        if (!delivered) isoMsg(confirmation)->status = ISOMSG_TIMED_OUT;
        putOrStop(&m_txResp, confirmation);
      }
      continue;
    }
    if (m_link.busSilent() && rtkMailboxFree(&m_tx) <= 4) {
      ++m_droppedForBus;
      isoMsgFree(message);
      continue;
    }
    // With nothing of ours left in the data link's transmit task, a single frame goes out from
    // here: the hand-over to that task would cost a wake-up per message.
    if (m_link.sendIfIdle(message, m_txHandedOver)) continue;
    if (putOrStop(&m_tx, message)) {
      ++m_txHandedOver;
      raise(m_txHigh, rtkMailboxCount(&m_tx));
    }
  }
}

// ---------------------------------------------------------------------------------------------
// TxResp: confirmations back to their senders

void TNetman::serveTxResp() {
  for (;;) {
    IsoMsgHandle message = rtkMailboxGet(&m_txResp);
    if (message == nullptr) return;
    raise(m_txRespHigh, rtkMailboxCount(&m_txResp));
    IsoMsg* m = isoMsg(message);
    std::shared_ptr<TNetmanClient> target;
    {
      std::lock_guard<threadfunc::mutex> guard(m_lock);
      if (m->sourceHandle < m_localCount) target = m_table.clientOf(m->sourceHandle);
    }
    if (m->status != ISOMSG_NO_REPORT && target) {
      target->deliver(message);
    } else {
      isoMsgFree(message);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Timed steps and change reports

void TNetman::serveClaims() {
  std::unique_lock<threadfunc::mutex> lock(m_lock);
  while (!m_stopping) {
    m_table.poll(rtkTimeMs64());
    std::vector<TNetmanAction> actions = m_table.takeActions();
    const std::vector<std::string> notes = m_table.takeNotes();
    std::vector<TAsideSend> ready;
    takeReadyAside(rtkTimeMs64(), ready);
    if (m_table.hasChanges()) m_wake.notifyAll();
    if (!actions.empty() || !notes.empty() || !ready.empty()) {
      lock.unlock();
      logNotes(notes);
      execute(actions);
      for (const TAsideSend& a : ready) {
        buildAndSend(a.priority, a.destination, a.source, a.pgn, static_cast<uint32_t>(a.data.size()), false,
                     a.data.data(), true);
      }
      lock.lock();
      continue;
    }
    int64_t next = m_table.nextDueMs();
    for (const TAsideSend& a : m_aside) next = std::min(next, a.deadline);
    const int64_t now = rtkTimeMs64();
    if (next <= now) continue;
    const int64_t waitMs = next == INT64_MAX ? 1000 : std::min<int64_t>(next - now, 1000);
    m_wake.waitFor(m_lock, waitMs * 1000);
  }
}

void TNetman::serveNotifier() {
  std::unique_lock<threadfunc::mutex> lock(m_lock);
  while (!m_stopping) {
    if (!m_reporting || !m_table.hasChanges()) {
      m_wake.waitFor(m_lock, 1000000);
      continue;
    }
    const std::vector<uint16_t> handles = m_table.takeChanges();
    for (uint16_t h : handles) {
      const AdrTableEntry copy = m_table.entry(h);
      TTableCallback callback = m_callback;
      if (!callback) break;
      m_notifierThread = pthread_self();
      m_inCallback = true;
      lock.unlock();
      callback(copy);
      lock.lock();
      m_inCallback = false;
      m_wake.notifyAll();  // a detachCallback may wait for this call to end
      if (m_stopping) return;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Receive: dispatch by PGN

void TNetman::serveReceive() {
  for (;;) {
    IsoMsgHandle message = rtkMailboxGet(&m_rx);
    if (message == nullptr) return;
    raise(m_rxHigh, rtkMailboxCount(&m_rx));
    dispatch(message);
  }
}

void TNetman::dispatch(IsoMsgHandle message) {
  IsoMsg* m = isoMsg(message);
  const uint8_t* data = isoMsgData(message);
  const int64_t now = rtkTimeMs64();
  {
    std::lock_guard<threadfunc::mutex> guard(m_lock);
    m->destinationHandle = m_table.handleOfAddress(m->destination);
    m->sourceHandle = m_table.handleOfAddress(m->source);
  }
  const bool plain = m->status == ISOMSG_NO_REPORT;
  bool check = false;
  switch (m->pgn) {
    case NETMAN_PGN_ADDRESS_CLAIMED:
      if (m->length >= 8 && data != nullptr) {
        const TIsoName name = TIsoName::fromData(data);
        withTable([&](TNetmanTable& t) {
          t.onAddressClaimed(m->source, name, now);
          return 0;
        });
      }
      isoMsgFree(message);
      return;
    case NETMAN_PGN_COMMANDED_ADDRESS:
      if (m->length >= 9 && data != nullptr) {
        const TIsoName name = TIsoName::fromData(data);
        const uint8_t address = data[8];
        withTable([&](TNetmanTable& t) {
          t.onCommandedAddress(name, address, now);
          return 0;
        });
      }
      isoMsgFree(message);
      return;
    case NETMAN_PGN_REQUEST:
      if (m->length >= 3 && data != nullptr && answerRequest(m, u24(data))) {
        isoMsgFree(message);
        return;
      }
      break;
    case NETMAN_PGN_ACK:
      if (m->length >= 8 && data != nullptr && data[0] == 1) {
        const uint32_t pgn = u24(data + 5);
        const uint16_t sender = m->sourceHandle;
        if (withTable([&](TNetmanTable& t) { return t.onNack(sender, pgn); })) {
          isoMsgFree(message);
          return;
        }
      }
      break;
    case PGN_ECU_ID:
    case PGN_SOFTWARE_ID:
    case PGN_PRODUCT_ID:
    case PGN_DIAGNOSTIC_PROTOCOL: {
      const uint16_t sender = m->sourceHandle;
      const uint32_t pgn = m->pgn;
      const uint32_t length = data == nullptr ? 0 : m->length;
      if (withTable([&](TNetmanTable& t) { return t.onIdentification(sender, pgn, data, length); })) {
        isoMsgFree(message);
        return;
      }
      break;
    }
    default:
      if (isProprietary(m->pgn)) {
        if (plain && m->pgn == PGN_PROPRIETARY_A && m->length >= 2 && data != nullptr && data[0] == ISO_PROBE_REQUEST &&
            isoMsgTurnProbe(1, message)) {
          sendMessage(message, true);
          return;
        }
        if (plain && m_options.blockedManufacturer != 0xFFFF) {
          uint16_t code;
          {
            std::lock_guard<threadfunc::mutex> guard(m_lock);
            code = m_table.isValidHandle(m->sourceHandle) ? m_table.nameOf(m->sourceHandle).getManufacturerCode() : 0xFFFF;
          }
          if (code == m_options.blockedManufacturer) {
            isoMsgFree(message);
            return;
          }
        }
        check = plain;
      }
      break;
  }
  if (m->sourceHandle < NETMAN_TABLE_SIZE) {
    routeToCfs(m->destinationHandle, m->sourceHandle, message, check);
  } else {
    isoMsgFree(message);
  }
}

void TNetman::sendAckAside(uint8_t control, uint16_t destination, uint8_t destinationAddress, uint16_t source,
                           uint8_t groupFunction, uint32_t pgn) {
  if (pgn == NETMAN_PGN_ACK) return;
  sendAside(TAsideSend{6, destination, destinationAddress, source, NETMAN_PGN_ACK,
                       {control, groupFunction, 0xFF, 0xFF, 254, static_cast<uint8_t>(pgn), static_cast<uint8_t>(pgn >> 8),
                        static_cast<uint8_t>(pgn >> 16)},
                       true, 0});
}

bool TNetman::answerRequest(IsoMsg* m, uint32_t requested) {
  const uint16_t target = m->destinationHandle;
  const uint16_t requester = m->sourceHandle;
  const uint8_t requesterAddress = m->source;
  if (requested == NETMAN_PGN_ADDRESS_CLAIMED) {
    const uint8_t destination = m->destination;
    withTable([&](TNetmanTable& t) {
      t.onRequestForAddressClaimed(destination);
      return 0;
    });
    return true;
  }
  switch (requested) {
    case PGN_ECU_ID: case PGN_SOFTWARE_ID: case PGN_PRODUCT_ID: case PGN_FUNCTIONALITIES:
    case PGN_DIAGNOSTIC_PROTOCOL: case PGN_CERTIFICATION: case PGN_DM1: case PGN_DM2: case PGN_DM3: break;
    default: return false;
  }
  std::vector<uint16_t> answering;
  if (target == NETMAN_HANDLE_ALL) {
    for (uint16_t h = 0; h < m_localCount; ++h) answering.push_back(h);
  } else if (target < m_localCount) {
    answering.push_back(target);
  }
  const uint16_t to = target == NETMAN_HANDLE_ALL ? NETMAN_HANDLE_ALL : requester;
  for (uint16_t h : answering) {
    std::vector<uint8_t> bytes;
    uint32_t pgn = requested;
    {
      std::lock_guard<threadfunc::mutex> guard(m_lock);
      if (!m_table.isLocal(h)) continue;
      const AdrTableEntry e = m_table.entry(h);
      switch (requested) {
        case PGN_ECU_ID: {
          const AdrTableEntry::Text t = e.getEcuIdentification();
          if (t.length > 0) bytes.assign(t.data, t.data + t.length);
          break;
        }
        case PGN_SOFTWARE_ID: {
          const AdrTableEntry::Text t = e.getSoftwareIdentification(true);
          if (t.length > 0) bytes.assign(t.data, t.data + t.length + 1);
          break;
        }
        case PGN_PRODUCT_ID: {
          const AdrTableEntry::Text t = e.getProductIdentification();
          if (t.length > 0) bytes.assign(t.data, t.data + t.length);
          break;
        }
        case PGN_FUNCTIONALITIES: bytes = m_table.functionalities(h); break;
        case PGN_DIAGNOSTIC_PROTOCOL:
          bytes.assign(8, 0xFF);
          bytes[0] = e.getDiagnosticProtocol();
          break;
        case PGN_CERTIFICATION: {
          const TNetmanCertification c = m_table.certification(h);
          bytes = {static_cast<uint8_t>((c.year & 0x3F) | (c.revision & 0x3) << 6),
                   static_cast<uint8_t>((c.revision >> 2 & 0x1) | (c.laboratoryType & 0x7) << 1 | (c.laboratoryId & 0x7) << 5),
                   static_cast<uint8_t>(c.laboratoryId >> 3),
                   static_cast<uint8_t>(c.certificationBits), static_cast<uint8_t>(c.certificationBits >> 8),
                   static_cast<uint8_t>(c.certificationBits >> 16), static_cast<uint8_t>(c.referenceNumber),
                   static_cast<uint8_t>(c.referenceNumber >> 8)};
          break;
        }
        case PGN_DM1:
        case PGN_DM2: bytes = {0xFF, 0xFF, 0, 0, 0, 0}; break;
        default: break;
      }
    }
    if (requested == PGN_DM3) {
      if (target != NETMAN_HANDLE_ALL) sendAckAside(0, requester, requesterAddress, h, 0xFF, PGN_DM3);
      continue;
    }
    if (bytes.empty()) continue;
    buildAndSend(6, to, h, pgn, static_cast<uint32_t>(bytes.size()), false, bytes.data(), true);
  }
  return true;
}

void TNetman::routeToCfs(uint16_t d, uint16_t s, IsoMsgHandle message, bool check) {
  const uint32_t pgn = isoMsg(message)->pgn;
  const uint8_t sourceAddress = isoMsg(message)->source;
  struct Candidate {
    uint16_t handle;
    std::shared_ptr<TNetmanClient> client;
  };
  std::vector<Candidate> candidates;
  {
    std::lock_guard<threadfunc::mutex> guard(m_lock);
    const bool senderValid = m_table.isValidHandle(s);
    const TIsoName sender = senderValid ? m_table.nameOf(s) : TIsoName();
    const uint16_t code = senderValid ? sender.getManufacturerCode() : 0xFFFF;
    const bool own = senderValid && sender.isOwnManufacturer();
    auto consider = [&](uint16_t k) {
      if (m_table.stateOf(k) != AdrTableEntry::StateValid) return;
      if (check && !m_table.passesManufacturerTest(k, code, own)) return;
      std::shared_ptr<TNetmanClient> client = m_table.clientOf(k);
      if (client) candidates.push_back(Candidate{k, std::move(client)});
    };
    if (d == NETMAN_HANDLE_ALL) {
      for (uint16_t k = 0; k < m_localCount; ++k) {
        if (k != s) consider(k);
      }
    } else if (d < m_localCount) {
      consider(d);
    }
  }
  if (d == NETMAN_HANDLE_ALL) {
    std::vector<TNetmanClient*> takers;
    for (Candidate& c : candidates) {
      if (c.client->acceptsPgn(pgn)) takers.push_back(c.client.get());
    }
    // Every receiver but the last gets a copy; the last one the message itself.
    for (size_t i = 0; i + 1 < takers.size(); ++i) {
      IsoMsgHandle copy = isoMsgClone(message);
      if (copy != nullptr) takers[i]->deliver(copy);
    }
    if (takers.empty()) {
      isoMsgFree(message);
    } else {
      takers.back()->deliver(message);
    }
    return;
  }
  if (candidates.empty()) {
    isoMsgFree(message);
    return;
  }
  if (candidates.front().client->acceptsPgn(pgn)) {
    candidates.front().client->deliver(message);
    return;
  }
  isoMsgFree(message);
  sendAckAside(1, s, sourceAddress, d, 0xFF, pgn);
}

// ---------------------------------------------------------------------------------------------
// Statistics and dumps

TNetman::Stats TNetman::stats() {
  Stats s{};
  s.rx = rtkMailboxCount(&m_rx);
  s.tx = rtkMailboxCount(&m_tx);
  s.txLocal = static_cast<int16_t>(m_txLocal.count());
  s.txResp = rtkMailboxCount(&m_txResp);
  s.rxHigh = m_rxHigh;
  s.txHigh = m_txHigh;
  s.txLocalHigh = m_txLocalHigh;
  s.txRespHigh = m_txRespHigh;
  s.lostSends = m_lostSends;
  s.lostLocalDeliveries = m_lostLocal;
  s.droppedForBus = m_droppedForBus;
  s.asideDropped = m_asideDropped;
  s.stalledSends = m_stalledSends;
  {
    std::lock_guard<threadfunc::mutex> guard(m_lock);
    s.asideWaiting = static_cast<uint32_t>(m_aside.size());
  }
  return s;
}

std::string TNetman::queueUsageText() {
  const Stats s = stats();
  char text[160];
  std::snprintf(text, sizeof text,
                "Network manager Queue usage, Rx %i/%i, Tx %i/%i, TxLocal %i/%i, TxResp %i/%i\n\r", s.rx, s.rxHigh,
                s.tx, s.txHigh, s.txLocal, s.txLocalHigh, s.txResp, s.txRespHigh);
  return text;
}

std::string TNetman::addressTableText() {
  std::string out = "Netmanager Address Table\n\r";
  const uint16_t size = tableSize();
  for (uint16_t h = 0; h < size; ++h) {
    uint8_t address;
    TIsoName name;
    {
      std::lock_guard<threadfunc::mutex> guard(m_lock);
      address = m_table.addressOf(h);
      name = m_table.nameOf(h);
    }
    char line[96];
    std::snprintf(line, sizeof line, "  Id %2u, %s, Adr %02X, Name %08lX:%08lX\n\r", static_cast<unsigned>(h),
                  address < 254 ? "  valid" : "invalid", static_cast<unsigned>(address),
                  static_cast<unsigned long>(name.getWord(1)), static_cast<unsigned long>(name.getWord(0)));
    out += line;
  }
  return out;
}
