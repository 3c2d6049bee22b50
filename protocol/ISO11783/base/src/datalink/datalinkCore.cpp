// The data link's tasks: receive step and routing, transmit task, bus watchdog, release step.
#include "protocol/ISO11783/base/src/datalink/datalinkCore.h"

#include <algorithm>
#include <cstring>

#include "protocol/ISO11783/base/src/datalink/isoFrame.h"
#include "sw_drv/RTkernel/linux/src/rtkernel.h"

namespace {

uint32_t clampPerCts(uint32_t packets) { return std::min<uint32_t>(255, std::max<uint32_t>(16, packets)); }

// t + ms on the wrapping millisecond clock.
int32_t later(int32_t t, int32_t ms) { return static_cast<int32_t>(static_cast<uint32_t>(t) + static_cast<uint32_t>(ms)); }

}  // namespace

TDataLink::TDataLink(TLinkPort& port, TRtkMailbox transmit, TRtkMailbox confirmation, TRtkMailbox receive,
                     uint16_t priority, const TDataLinkTiming& timing)
    : m_port(port),
      m_transmit(transmit),
      m_confirmation(confirmation),
      m_receive(receive),
      m_timing(timing),
      m_handUp(receive) {
  for (auto& flag : m_accepted) flag.store(false);
  m_accepted[ISO_ADDRESS_GLOBAL].store(true);
  isoMsgPoolReady();
  TTransportHost& host = *this;
  m_transport.reset(new TTransport(host, priority, timing.bamIntervalMs));
  m_handUpTask = std::make_unique<TLinkTask>("datalinkUp", priority, [this] { m_handUp.run(); });
  m_rx = std::make_unique<TLinkTask>("datalinkRx", priority, [this] { datalinkRxThread(); });
  m_tx = std::make_unique<TLinkTask>("datalinkTx", priority, [this] { datalinkTxThread(); });
  m_timeout = std::make_unique<TLinkTask>("datalinkTimeout", priority, [this] { datalinkTimeoutThread(); });
  m_handUpTask->start();
  m_rx->start();
  m_tx->start();
  m_timeout->start();
}

TDataLink::~TDataLink() { stop(); }

void TDataLink::stop() {
  if (m_joined) return;
  m_joined = true;
  m_stopRequested = true;
  {
    std::lock_guard<std::mutex> lock(m_watchLock);
    m_stopping = true;
  }
  m_watchWake.notify_all();
  m_transport->close();
  m_handUp.close();
  m_port.shutdown();
  // The transmit task may wait on an empty transmit mailbox: a null handle wakes it.
  rtkMailboxTryPut(&m_transmit, nullptr);
  // Tasks may wait to put into the receive or the confirmation mailbox, whose reader may be
  // gone: empty them until every task has ended.
  while (!(m_rx->done() && m_tx->done() && m_timeout->done() && m_handUpTask->done() && m_transport->finished())) {
    isoMsgFlushQueue(&m_receive);
    isoMsgFlushQueue(&m_confirmation);
    rtkDelay(2);
  }
  m_rx->join();
  m_tx->join();
  m_timeout->join();
  m_handUpTask->join();
  m_transport->join();
  isoMsgFlushQueue(&m_receive);
  isoMsgFlushQueue(&m_confirmation);
}

bool TDataLink::addAddress(uint8_t address) {
  if (address == ISO_ADDRESS_NULL) return false;
  m_accepted[address].store(true);
  return true;
}

bool TDataLink::removeAddress(uint8_t address) {
  if (address == ISO_ADDRESS_NULL) return false;
  m_accepted[address].store(false);
  return true;
}

void TDataLink::setPacketsPerCts(bool etp, uint32_t packets) {
  (etp ? m_etpPerCts : m_tpPerCts).store(clampPerCts(packets));
}

uint32_t TDataLink::packetsPerCts(bool etp) { return (etp ? m_etpPerCts : m_tpPerCts).load(); }
int32_t TDataLink::nowMs() { return rtkTimeMs(); }
void TDataLink::sleepMs(int32_t ms) { rtkDelay(ms); }

TDataLinkCounts TDataLink::counts() const { return {m_received.load(), m_sent.load(), m_unsent.load()}; }

void TDataLink::restartWatchdog() {
  {
    std::lock_guard<std::mutex> lock(m_watchLock);
    ++m_watchGeneration;
    m_busSilent.store(false);
  }
  m_watchWake.notify_all();
}

bool TDataLink::sendFrame(uint8_t priority, uint32_t pgn, uint8_t destination, uint8_t source, uint8_t length,
                          const uint8_t* data) {
  CanFrame frame{};
  frame.id = isoFrameIdentifier(priority, pgn, destination, source);
  frame.extended = 1;
  frame.length = std::min<uint8_t>(length, 8);
  if (data != nullptr) std::memcpy(frame.data, data, frame.length);
  if ((pgn & ISO_PGN_MASK) == ISO_PGN_PROPRIETARY_A && frame.length >= 7 && frame.data[0] == ISO_PROBE_REPLY) {
    isoProbeResidence(frame.data, rtkTimeUs());
  }
  const bool sent = m_port.write(frame);
  (sent ? m_sent : m_unsent).fetch_add(1, std::memory_order_relaxed);
  return sent;
}

void TDataLink::sendSingle(IsoMsgHandle message) {
  IsoMsg* m = isoMsg(message);
  if (m == nullptr) return;
  const bool sent =
      sendFrame(m->priority, m->pgn, m->destination, m->source, static_cast<uint8_t>(m->length), isoMsgData(message));
  if (!sent && m->status == ISOMSG_CONFIRM) m->status = ISOMSG_TIMED_OUT;
  release(message);
}

bool TDataLink::sendIfIdle(IsoMsgHandle message, uint32_t handedOver) {
  if (m_stopRequested) return false;
  IsoMsg* m = isoMsg(message);
  if (m == nullptr || m->length > ISOMSG_INLINE) return false;
  if (m_handled.load(std::memory_order_acquire) != handedOver) return false;
  sendSingle(message);
  return true;
}

void TDataLink::release(IsoMsgHandle message) {
  IsoMsg* m = isoMsg(message);
  if (m == nullptr) return;
  if (m->status == ISOMSG_CONFIRM) m->status = ISOMSG_SENT;
  const bool report = m->status == ISOMSG_SENT || m->status == ISOMSG_TIMED_OUT || m->status == ISOMSG_ABORTED;
  if (report && m_confirmation != nullptr) {
    rtkMailboxPut(&m_confirmation, message);
  } else {
    isoMsgFree(message);
  }
}

void TDataLink::deliver(IsoMsgHandle message) { m_handUp.transported(message); }
bool TDataLink::roomToDeliver() { return m_handUp.room(); }
void TDataLink::inputTaken(uint8_t source) { m_handUp.inputTaken(source); }
void TDataLink::inputDone(uint8_t source) { m_handUp.inputDone(source); }

IsoMsgHandle TDataLink::datalinkReceiveFrame() {
  CanFrame frame;
  for (;;) {
    if (!m_port.read(frame)) return nullptr;
    // Standard-format frames are no ISO 11783 messages.
    if (frame.extended == 0) continue;
    const IsoFrameFields f = isoFrameDecode(frame.id);
    // Frames to other nodes are dropped before anything is allocated.
    if (!accepts(f.destination)) continue;
    m_lastFrameMs.store(rtkTimeMs());
    m_received.fetch_add(1);
    if (m_busSilent.load(std::memory_order_relaxed)) m_busSilent.store(false);
    uint8_t length = std::min<uint8_t>(frame.length, 8);
    if (f.pgn == ISO_PGN_PROPRIETARY_A && length >= 2 && frame.data[0] == ISO_PROBE_REQUEST) {
      if (f.destination == ISO_ADDRESS_GLOBAL) continue;
      if (length < 7) std::memset(frame.data + length, 0xFF, 7u - length);
      length = 7;
      isoProbeStamp(frame.data, rtkTimeUs());
      if (frame.data[1] == 0) {
        frame.data[0] = ISO_PROBE_REPLY;
        sendFrame(0, ISO_PGN_PROPRIETARY_A, f.source, f.destination, 7, frame.data);
        continue;
      }
    }
    IsoMsgHandle message = isoMsgAlloc(length, 0);
    IsoMsg* m = isoMsg(message);
    m->priority = f.priority;
    m->pgn = f.pgn;
    m->source = f.source;
    m->destination = f.destination;
    m->sourceHandle = ISO_HANDLE_NONE;
    m->destinationHandle = ISO_HANDLE_NONE;
    std::memcpy(m->payload, frame.data, length);
    return message;
  }
}

void TDataLink::datalinkRxThread() {
  while (!m_stopRequested) {
    IsoMsgHandle message = datalinkReceiveFrame();
    if (message == nullptr) {
      // The port was closed under us: wait for it to come back, or for the stop.
      if (!m_stopRequested) rtkDelay(100);
      continue;
    }
    switch (isoMsg(message)->pgn) {
      case ISO_PGN_TP_CM: m_transport->datalinkRouteCm(message, false); break;
      case ISO_PGN_ETP_CM: m_transport->datalinkRouteCm(message, true); break;
      case ISO_PGN_TP_DT:
      case ISO_PGN_ETP_DT: m_transport->putData(message); break;
      default:
        if (!m_handUp.single(message)) isoMsgFree(message);
        break;
    }
  }
}

void TDataLink::datalinkTxThread() {
  for (;;) {
    IsoMsgHandle message = rtkMailboxGet(&m_transmit);
    if (m_stopRequested) {
      IsoMsg* m = isoMsg(message);
      if (m != nullptr && m->status == ISOMSG_CONFIRM) m->status = ISOMSG_TIMED_OUT;
      release(message);
      return;
    }
    IsoMsg* m = isoMsg(message);
    if (m == nullptr) {
      if (message != nullptr) m_handled.fetch_add(1, std::memory_order_release);
      continue;
    }
    if (m->length <= ISOMSG_INLINE) {
      sendSingle(message);
    } else if (!m_transport->send(message)) {
      if (m->status == ISOMSG_CONFIRM) m->status = ISOMSG_TIMED_OUT;
      release(message);
    }
    m_handled.fetch_add(1, std::memory_order_release);
  }
}

void TDataLink::flushTransmit() {
  for (;;) {
    void* taken = nullptr;
    rtkEnterCritical();
    const bool got = rtkMailboxTryGet(&m_transmit, &taken);
    rtkLeaveCritical();
    if (!got) return;
    IsoMsg* m = isoMsg(taken);
    if (m != nullptr) {
      if (m->status == ISOMSG_CONFIRM) m->status = ISOMSG_TIMED_OUT;
      release(taken);
    }
    if (taken != nullptr) m_handled.fetch_add(1, std::memory_order_release);
  }
}

void TDataLink::datalinkTimeoutThread() {
  std::unique_lock<std::mutex> lock(m_watchLock);
  uint32_t generation = m_watchGeneration;
  uint32_t framesSeen = m_received.load();
  int32_t due = later(rtkTimeMs(), m_timing.watchdogStartMs);
  while (!m_stopping) {
    const int32_t wait = std::max<int32_t>(0, rtkTimeMsDiff(due, rtkTimeMs()));
    m_watchWake.wait_for(lock, std::chrono::milliseconds(wait),
                         [&] { return m_stopping || generation != m_watchGeneration; });
    if (m_stopping) break;
    const int32_t now = rtkTimeMs();
    if (generation != m_watchGeneration) {
      generation = m_watchGeneration;
      framesSeen = m_received.load();
      due = later(now, m_timing.watchdogStartMs);
      continue;
    }
    const uint32_t frames = m_received.load();
    if (frames != framesSeen) {
      // Frames came since the last look: the bus is silent only once the last one is old enough.
      framesSeen = frames;
      due = later(m_lastFrameMs.load(), m_timing.watchdogMs);
    }
    if (rtkTimeMsDiff(due, now) > 0) continue;
    m_busSilent.store(true);
    lock.unlock();
    flushTransmit();
    lock.lock();
    due = later(now, m_timing.watchdogStartMs);
  }
}
