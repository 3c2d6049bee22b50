// The transport protocols' tasks: BAM sender, session assignment, transmit and receive sessions.
#include "protocol/ISO11783/base/src/transport/transportTasks.h"

#include <cstdio>

#include "protocol/ISO11783/base/src/datalink/isoFrame.h"
#include "protocol/ISO11783/base/src/transport/tpFrames.h"
#include "sw_drv/RTkernel/linux/src/rtkernel.h"

namespace {

// A message that will not be sent because the data link stops: a sender waiting for a
// confirmation learns that it failed.
void markUnsent(IsoMsgHandle message) {
  IsoMsg* m = isoMsg(message);
  if (m != nullptr && m->status == ISOMSG_CONFIRM) m->status = ISOMSG_TIMED_OUT;
}

}  // namespace

TTransport::TTransport(TTransportHost& host, uint16_t priority, int32_t bamIntervalMs)
    : m_host(host), m_bamIntervalMs(bamIntervalMs) {
  m_tasks.push_back(std::make_unique<TLinkTask>("tpRxSessions", priority, [this] { rxSessionTask(); }));
  m_tasks.push_back(std::make_unique<TLinkTask>("tpBam", priority + 1, [this] { bamTask(); }));
  m_tasks.push_back(std::make_unique<TLinkTask>("tpAssign", priority + 1, [this] { assignmentTask(); }));
  for (uint16_t i = 0; i < TP_TX_SESSIONS; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "tpTx%02u", static_cast<unsigned>(i));
    m_tasks.push_back(std::make_unique<TLinkTask>(name, priority + 1, [this, i] { txSessionTask(i); }));
  }
  for (auto& task : m_tasks) task->start();
}

TTransport::~TTransport() { stop(); }

void TTransport::close() {
  {
    std::lock_guard<std::mutex> lock(m_stopLock);
    m_stopping = true;
  }
  m_stopSignal.notify_all();
  m_bamQueue.close();
  m_connections.close();
  m_sessionInput.close();
  {
    std::lock_guard<std::mutex> lock(m_slotLock);
    for (TTxSlot& slot : m_slots) {
      slot.messages.close();
      slot.replies.close();
    }
  }
  m_slotChanged.notify_all();
}

bool TTransport::finished() const {
  for (const auto& task : m_tasks) {
    if (!task->done()) return false;
  }
  return true;
}

void TTransport::join() {
  if (m_joined) return;
  m_joined = true;
  for (auto& task : m_tasks) task->join();
  drain(m_bamQueue, m_host);
  drain(m_connections, m_host);
  drain(m_sessionInput, m_host);
  for (TTxSlot& slot : m_slots) {
    drain(slot.messages, m_host);
    drain(slot.replies, m_host);
  }
}

void TTransport::drain(TLinkQueue<IsoMsgHandle>& queue, TTransportHost& host) {
  IsoMsgHandle message = nullptr;
  while (queue.tryPop(&message)) {
    markUnsent(message);
    host.release(message);
  }
}

bool TTransport::pause(int32_t ms) {
  std::unique_lock<std::mutex> lock(m_stopLock);
  return !m_stopSignal.wait_for(lock, std::chrono::milliseconds(ms < 0 ? 0 : ms), [this] { return m_stopping.load(); });
}

bool TTransport::send(IsoMsgHandle message) {
  const IsoMsg* m = isoMsg(message);
  if (m == nullptr) return false;
  return m->destination == ISO_ADDRESS_GLOBAL ? m_bamQueue.push(message) : m_connections.push(message);
}

bool TTransport::toSessions(IsoMsgHandle message) {
  const uint8_t source = isoMsg(message)->source;
  // Counted before the push, so that the receive sessions cannot be done with it before.
  m_host.inputTaken(source);
  if (m_sessionInput.push(message)) return true;
  m_host.inputDone(source);
  return false;
}

void TTransport::putData(IsoMsgHandle message) {
  if (isoMsg(message) == nullptr || !toSessions(message)) isoMsgFree(message);
}

TTransport::TTxSlot* TTransport::findSlot(uint8_t source, uint8_t destination, bool etp) {
  for (TTxSlot& slot : m_slots) {
    if (slot.source == source && slot.destination == destination && slot.etp == etp) return &slot;
  }
  return nullptr;
}

void TTransport::datalinkRouteCm(IsoMsgHandle message, bool etp) {
  const IsoMsg* m = isoMsg(message);
  const uint8_t* data = isoMsgData(message);
  if (m == nullptr || data == nullptr || m->length == 0) {
    isoMsgFree(message);
    return;
  }
  bool toSession = false;
  bool toInput = false;
  switch (data[0]) {
    case TP_CM_CTS:
    case TP_CM_EOMA:
    case ETP_CM_CTS:
    case ETP_CM_EOMA:
      toSession = true;
      break;
    case TP_CM_RTS:
    case ETP_CM_RTS:
    case ETP_CM_DPO:
    case TP_CM_BAM:
      toInput = true;
      break;
    case TP_CM_ABORT:
      toSession = toInput = true;
      break;
    default:
      break;
  }
  if (toInput) {
    // When a transmit session takes it too, the receive sessions get a copy.
    IsoMsgHandle forInput = toSession ? isoMsgClone(message) : message;
    if (forInput != nullptr && !toSessions(forInput)) isoMsgFree(forInput);
    if (!toSession) return;
  }
  if (toSession) {
    bool taken = false;
    {
      // A reply answers a transfer from its destination: the session sends from the reply's
      // destination to its source.
      std::lock_guard<std::mutex> lock(m_slotLock);
      TTxSlot* slot = findSlot(m->destination, m->source, etp);
      taken = slot != nullptr && slot->replies.tryPush(message);
    }
    if (taken) return;
  }
  isoMsgFree(message);
}

void TTransport::bamTask() {
  TBamSender bam(m_host, m_bamIntervalMs);
  for (;;) {
    IsoMsgHandle message = nullptr;
    if (m_bamQueue.pop(&message, -1) != TLinkQueue<IsoMsgHandle>::TPop::Got) return;
    bam.begin(message, m_host.nowMs());
    while (bam.active()) {
      if (!pause(bam.msUntilDue(m_host.nowMs()))) {
        return;  // stopping: the engine frees the message it holds
      }
      bam.step(m_host.nowMs());
    }
    m_host.release(bam.take());
  }
}

void TTransport::assignmentTask() {
  for (;;) {
    IsoMsgHandle message = nullptr;
    if (m_connections.pop(&message, -1) != TLinkQueue<IsoMsgHandle>::TPop::Got) return;
    const IsoMsg* m = isoMsg(message);
    const bool etp = m->length > TP_MAX_SIZE;
    std::unique_lock<std::mutex> lock(m_slotLock);
    for (;;) {
      if (m_stopping) {
        lock.unlock();
        markUnsent(message);
        m_host.release(message);
        return;
      }
      // One session per source, destination and protocol: its messages go one after the other.
      TTxSlot* slot = findSlot(m->source, m->destination, etp);
      if (slot == nullptr) slot = findSlot(ISO_ADDRESS_NULL, ISO_ADDRESS_NULL, false);  // the first free one
      if (slot != nullptr && slot->messages.tryPush(message)) {
        slot->source = m->source;
        slot->destination = m->destination;
        slot->etp = etp;
        break;
      }
      // Until a session is freed or takes its next message.
      m_slotChanged.wait(lock);
    }
  }
}

void TTransport::txSessionTask(uint16_t index) {
  TTxSlot& slot = m_slots[index];
  TTpTxSession session(m_host);
  for (;;) {
    IsoMsgHandle message = nullptr;
    if (slot.messages.pop(&message, -1) != TLinkQueue<IsoMsgHandle>::TPop::Got) return;
    {
      // Through the lock, so that the assignment task cannot miss the room between its look
      // and its wait.
      std::lock_guard<std::mutex> lock(m_slotLock);
    }
    m_slotChanged.notify_all();
    IsoMsgHandle stale = nullptr;
    while (slot.replies.tryPop(&stale)) isoMsgFree(stale);
    session.begin(message, m_host.nowMs());
    while (session.active()) {
      IsoMsgHandle reply = nullptr;
      const auto got = slot.replies.pop(&reply, session.msUntilDue(m_host.nowMs()));
      if (got == TLinkQueue<IsoMsgHandle>::TPop::Closed) {
        return;  // stopping: the engine frees the message it holds
      }
      if (got == TLinkQueue<IsoMsgHandle>::TPop::Got) {
        session.reply(*isoMsg(reply), isoMsgData(reply), m_host.nowMs());
        isoMsgFree(reply);
      }
      session.expire(m_host.nowMs());
    }
    m_host.release(session.take());
    {
      std::lock_guard<std::mutex> lock(m_slotLock);
      if (slot.messages.empty()) {
        slot.source = ISO_ADDRESS_NULL;
        slot.destination = ISO_ADDRESS_NULL;
        slot.etp = false;
      }
    }
    m_slotChanged.notify_all();
  }
}

void TTransport::rxSessionTask() {
  TTpRxEngine engine(m_host);
  for (;;) {
    IsoMsgHandle message = nullptr;
    const auto got = m_sessionInput.pop(&message, engine.msUntilDue(m_host.nowMs()));
    if (got == TLinkQueue<IsoMsgHandle>::TPop::Closed) return;
    const int32_t now = m_host.nowMs();
    if (got == TLinkQueue<IsoMsgHandle>::TPop::Got) {
      const uint8_t source = isoMsg(message)->source;
      engine.handle(*isoMsg(message), isoMsgData(message), now);
      m_host.release(message);
      m_host.inputDone(source);
    }
    engine.expire(now);
  }
}
