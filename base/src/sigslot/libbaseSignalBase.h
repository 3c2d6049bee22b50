// Connection lists of the signal/slot family: connect, disconnect, disconnect all, emit and post.
#pragma once

#include <algorithm>
#include <functional>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "base/src/debuglog/cdebug.h"
#include "base/src/sigslot/libbaseSignalCommon.h"
#include "sw_drv/RTkernel/linux/src/threadfunc.h"

namespace libbase {

// Connect modes. Every value other than SigSlotConnectPersistent makes an ordinary link.
constexpr int32_t SigSlotConnectDefault = 0;
// A persistent link survives disconnectAll without force.
constexpr int32_t SigSlotConnectPersistent = 1;

template <typename... Args>
class SigSlotBaseRef;

// One end's record of a link.
template <typename... Args>
struct SigSlotConnection {
  SigSlotConnection(SigSlotBaseRef<Args...>* peer_, bool persistent_, SigSlotThreadContext* context_)
      : peer(peer_), persistent(persistent_), context(context_) {}

  SigSlotBaseRef<Args...>* peer;
  bool persistent;
  // Dispatch context through which emissions reach the peer; always null in a producer record.
  SigSlotThreadContext* context;
};

// Common base of every argument list: the links in both directions and the emission over them.
//
// A link from A to B is B's record at the end of A's consumers plus A's record at the end of B's
// producers. Connect refuses a second link between two objects in either direction, so each
// object holds at most one record of a given peer.
//
// Deliveries run with no lock of the family held, so a consumer may emit, connect or disconnect
// from inside its call. An object must not be destroyed from inside a call that is being
// delivered into that same object: its destructor waits for that call to end.
template <typename... Args>
class SigSlotBaseRef : public SigSlotCommon {
public:
  using Connection = SigSlotConnection<Args...>;

  ~SigSlotBaseRef() override { teardown(); }

  // Hands the values to every consumer, in connection order. Value arguments are copied for each
  // consumer; reference arguments reach every consumer as the caller's own objects.
  virtual void emit(Args... args) { forward(args...); }

  // Stores a delivery for later execution; objects without a call queue have nothing to store.
  virtual void post(const Connection& connection, Args... args) {
    (void)connection;
    ((void)args, ...);
  }

  // Makes this object feed `peer` (a signal forwards, a slot runs its function and forwards).
  // Refused for a null peer, for this object itself and for a peer already linked either way.
  bool connect(SigSlotBaseRef* peer, int32_t mode = SigSlotConnectDefault) { return makeLink(peer, mode, nullptr); }

  // Cuts the link with `peer`, whichever way it runs; true when this object held a record of it.
  bool disconnect(SigSlotBaseRef* peer) {
    std::lock_guard<threadfunc::mutex> links(sigslot_detail::linkMutex());
    if (!erase(peer)) return false;
    peer->erase(this);
    return true;
  }

  // Removes this object's own record of `peer` from both lists; true when one was removed.
  bool erase(SigSlotBaseRef* peer) {
    bool removed = false;
    std::lock_guard<threadfunc::mutex> lock(m_mutex);
    auto byPeer = [peer](const Connection& record) { return record.peer == peer; };
    auto producer = std::find_if(m_producers.begin(), m_producers.end(), byPeer);
    if (producer != m_producers.end()) {
      CDEBUG_STREAM(LEV_DEBUG, "cSigSlot",
                    "Disconnect producer " << static_cast<const void*>(peer) << " from " << static_cast<const void*>(this));
      m_producers.erase(producer);
      removed = true;
    }
    auto consumer = std::find_if(m_consumers.begin(), m_consumers.end(), byPeer);
    if (consumer != m_consumers.end()) {
      CDEBUG_STREAM(LEV_DEBUG, "cSigSlot",
                    "Disconnect consumer " << static_cast<const void*>(peer) << " from " << static_cast<const void*>(this));
      m_consumers.erase(consumer);
      removed = true;
    }
    return removed;
  }

  // Cuts every link in both directions; without force, persistent links stay and an inhibited
  // object refuses. True when at least one link was cut.
  bool disconnectAll(bool force = false) {
    if (!force && m_disconnectAllInhibited) {
      CDEBUG_LOG(LEV_WARNING, "cSigSlot", "'Disconnect all' is inhibited for this signal/slot");
      return false;
    }
    std::vector<Connection> records;
    {
      std::lock_guard<threadfunc::mutex> lock(m_mutex);
      records.reserve(m_producers.size() + m_consumers.size());
      records.insert(records.end(), m_producers.begin(), m_producers.end());
      records.insert(records.end(), m_consumers.begin(), m_consumers.end());
    }
    bool result = false;
    for (const Connection& record : records) {
      if (record.persistent && !force) continue;
      if (disconnect(record.peer)) result = true;
    }
    return result;
  }

  // From now on disconnectAll without force is refused (destruction still cuts every link).
  void inhibitDisconnectAll() { m_disconnectAllInhibited = true; }

  // True while the object has at least one producer or one consumer.
  bool isConnected() const {
    std::lock_guard<threadfunc::mutex> lock(m_mutex);
    return !m_producers.empty() || !m_consumers.empty();
  }

  bool isSlot() const { return m_kind == 0; }

  // Sends the next delivery of this object's emission down the posted road: it is queued on its
  // consumer instead of being called.
  void setPostNext() { m_postNext.store(true, std::memory_order_relaxed); }

protected:
  // kind: 1 for a signal, 0 for a slot; hasCallQueue: the object can store posted deliveries.
  explicit SigSlotBaseRef(uint32_t kind, bool hasCallQueue = false) : m_kind(kind), m_hasCallQueue(hasCallQueue) {}

  // The connect routine behind every public and virtual connect.
  bool makeLink(SigSlotBaseRef* peer, int32_t mode, SigSlotThreadContext* context) {
    CDEBUG_STREAM(LEV_DEBUG, "cSigSlot",
                  "connect this " << static_cast<const void*>(this) << " -> other " << static_cast<const void*>(peer));
    if (peer == nullptr) return false;
    if (context != nullptr && !peer->m_hasCallQueue) {
      // Reference arguments cannot be stored for later: such a link would lose every delivery.
      CDEBUG_LOG(LEV_WARNING, "cSigSlot", "A peer without a call queue cannot be connected through a dispatch context");
      return false;
    }
    if (peer == this) return false;
    // Both lists change together; the two locks are taken in address order, so that A connecting
    // to B on one thread while B connects to A on another cannot block both for ever.
    std::less<const SigSlotBaseRef*> before;
    std::lock_guard<threadfunc::mutex> firstLock(before(this, peer) ? m_mutex : peer->m_mutex);
    std::lock_guard<threadfunc::mutex> secondLock(before(this, peer) ? peer->m_mutex : m_mutex);
    auto byPeer = [peer](const Connection& record) { return record.peer == peer; };
    if (std::any_of(m_producers.begin(), m_producers.end(), byPeer)) return false;
    if (std::any_of(m_consumers.begin(), m_consumers.end(), byPeer)) return false;
    CDEBUG_STREAM(LEV_DEBUG, "cSigSlot",
                  "forward " << (isSlot() ? "Slot (" : "Signal (") << static_cast<const void*>(this) << ") to "
                             << (peer->isSlot() ? "Slot (" : "Signal (") << static_cast<const void*>(peer) << ")");
    const bool persistent = mode == SigSlotConnectPersistent;
    m_consumers.emplace_back(peer, persistent, context);
    peer->m_producers.emplace_back(this, persistent, nullptr);
    return true;
  }

  // Delivers to the consumers of this object; the base part of every emit.
  void forward(Args&... args) {
    Targets targets;
    bool postFirst;
    {
      std::lock_guard<threadfunc::mutex> lock(m_mutex);
      if (m_consumers.empty()) return;
      targets.reserve(m_consumers.size());
      // A listed consumer is alive: its destructor removes the record under this lock first.
      for (const Connection& record : m_consumers) targets.push_back(Target{record, record.peer->m_use});
      postFirst = m_postNext.load(std::memory_order_relaxed);
    }
    // From here on `this` is not touched after the first call: a consumer may destroy the
    // emitting object (when nothing delivers into it).
    for (const Target& target : targets) {
      // Refused when the consumer has been destroyed since the copy, or process exit has begun.
      if (!target.use->acquire()) continue;
      SigSlotUseGuard guard(*target.use);
      SigSlotBaseRef* const peer = target.record.peer;
      bool posted = false;
      if (postFirst) {
        m_postNext.store(false, std::memory_order_relaxed);
        postFirst = false;
        posted = true;
      } else if (target.record.context != nullptr) {
        posted = !sigslot_detail::contextIsCurrentThread(*target.record.context);
      }
      if (posted && peer->m_hasCallQueue)
        peer->post(target.record, args...);
      else
        peer->emit(args...);
    }
  }

  // First step of every destruction (called by the most derived destructor, so that deliveries
  // still running meet the object whole): cut every link, refuse new deliveries and wait for the
  // running ones to end.
  void teardown() {
    if (m_tornDown) return;
    m_tornDown = true;
    disconnectAll(true);
    m_use->close();
  }

private:
  struct Target {
    Connection record;
    std::shared_ptr<SigSlotUse> use;
  };
  using Targets = std::vector<Target>;

  const uint32_t m_kind;
  const bool m_hasCallQueue;
  mutable threadfunc::mutex m_mutex;  // guards m_producers and m_consumers
  std::vector<Connection> m_producers;
  std::vector<Connection> m_consumers;
  bool m_disconnectAllInhibited = false;
  std::atomic<bool> m_postNext{false};
  bool m_tornDown = false;
};

}  // namespace libbase
