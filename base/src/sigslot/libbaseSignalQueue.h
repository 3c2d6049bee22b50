// Call queue of the value-argument signals and slots: posted deliveries and the three execute operations.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <tuple>
#include <type_traits>
#include <utility>

#include "base/src/sigslot/libbaseSignalBase.h"
#include "sw_drv/RTkernel/linux/src/threadfunc.h"

namespace libbase {

// One stored delivery: the context of the connection it was posted through and copies of the values.
template <typename... Args>
struct SigSlotQueueEntry {
  SigSlotThreadContext* context;
  std::tuple<std::decay_t<Args>...> arguments;
};

// Calls a copy of `function` with the elements of a copy of `arguments`, moving class-type
// elements out of that copy into the call.
template <typename... Args, typename... Stored>
void callWithTuple(std::function<void(Args...)> function, std::tuple<Stored...> arguments) {
  std::apply([&function](auto&&... values) { function(std::forward<decltype(values)>(values)...); }, std::move(arguments));
}

// Value lists: deliveries posted to this object wait in its call queue until an execute operation
// runs them, on the thread that calls it, through this object's emit.
template <typename... Args>
class SigSlotBase : public SigSlotBaseRef<Args...> {
  using Ref = SigSlotBaseRef<Args...>;

public:
  using Connection = typename Ref::Connection;
  using Entry = SigSlotQueueEntry<Args...>;
  using Ref::connect;

  ~SigSlotBase() override { teardown(); }

  // Runs every stored delivery, oldest first. Deliveries posted meanwhile stay for a later call.
  void execute() override {
    std::list<Entry> taken;
    {
      std::lock_guard<threadfunc::mutex> lock(m_callQueueMutex);
      taken.swap(m_callQueue);
    }
    const std::function<void(Args...)> run = emitter();
    for (Entry& entry : taken) callWithTuple(run, std::move(entry.arguments));
  }

  // Runs the oldest stored delivery only.
  void executeFirst() override {
    std::list<Entry> taken;
    {
      std::lock_guard<threadfunc::mutex> lock(m_callQueueMutex);
      if (!m_callQueue.empty()) taken.splice(taken.end(), m_callQueue, m_callQueue.begin());
    }
    if (!taken.empty()) callWithTuple(emitter(), std::move(taken.front().arguments));
  }

  // Runs the newest stored delivery only and discards all older ones.
  void executeLast() override {
    std::list<Entry> taken;
    {
      std::lock_guard<threadfunc::mutex> lock(m_callQueueMutex);
      taken.swap(m_callQueue);
    }
    if (!taken.empty()) callWithTuple(emitter(), std::move(taken.back().arguments));
  }

  // Stores the delivery and schedules this object on the connection's context. Refused, counted
  // in refusedCount and logged (the first of a run of refusals), while kCallQueueLimit deliveries
  // wait here or the context's pending list is full: a consumer whose thread stopped running its
  // deliveries must not grow memory without end, nor may its producers wait for it.
  void post(const Connection& connection, Args... args) override {
    Entry entry{connection.context, std::tuple<std::decay_t<Args>...>(args...)};
    bool wake = false;
    bool refused = false;
    uint64_t refusedSoFar = 0;
    {
      std::lock_guard<threadfunc::mutex> lock(m_callQueueMutex);
      // The context entry is made under the queue's lock, so the two stay in step: an entry in
      // the context always finds its delivery here.
      if (m_callQueue.size() >= m_callQueueLimit ||
          !this->scheduleOn(connection.context, &wake)) {
        refused = true;
        refusedSoFar = ++m_refused;
        if (m_refusalLogged) refusedSoFar = 0;
        m_refusalLogged = true;
      } else {
        m_callQueue.push_back(std::move(entry));
        if (m_callQueue.size() <= m_callQueueLimit / 2) m_refusalLogged = false;
      }
    }
    if (wake) sigslot_detail::contextWake(connection.context);
    if (refused && refusedSoFar != 0) {
      CDEBUG_STREAM(LEV_WARNING, "cSigSlot",
                    "delivery to " << static_cast<const void*>(this) << " refused: its call queue or dispatch context is full ("
                                   << refusedSoFar << " refused so far)");
    }
  }

  // The most deliveries that wait here (default kCallQueueLimit).
  void setCallQueueLimit(std::size_t limit) {
    std::lock_guard<threadfunc::mutex> lock(m_callQueueMutex);
    m_callQueueLimit = limit;
  }
  // Deliveries refused because the call queue or the context's pending list was full.
  uint64_t refusedCount() const {
    std::lock_guard<threadfunc::mutex> lock(m_callQueueMutex);
    return m_refused;
  }
  std::size_t queuedCount() const {
    std::lock_guard<threadfunc::mutex> lock(m_callQueueMutex);
    return m_callQueue.size();
  }

  static constexpr std::size_t kCallQueueLimit = 10000;

  // Both connect with a dispatch context: deliveries over the link are queued on the peer and run
  // by the context's thread whenever the emitting thread is another one.
  virtual bool connect(Ref* peer, int32_t mode, SigSlotThreadContext* context) { return this->makeLink(peer, mode, context); }
  virtual bool connect(Ref* peer, SigSlotThreadContext* context, int32_t mode) { return this->makeLink(peer, mode, context); }

protected:
  explicit SigSlotBase(uint32_t kind) : Ref(kind, true) {}

  // Destruction after the links are cut and the running deliveries have ended: withdraw from every
  // context that still names this object and drop the stored deliveries without running them.
  void teardown() {
    Ref::teardown();
    std::list<Entry> dropped;
    {
      std::lock_guard<threadfunc::mutex> lock(m_callQueueMutex);
      for (const Entry& entry : m_callQueue) SigSlotCommon::unscheduleFrom(entry.context, this);
      dropped.swap(m_callQueue);
    }
  }

private:
  std::function<void(Args...)> emitter() {
    return [this](Args... args) { this->emit(args...); };
  }

  std::list<Entry> m_callQueue;
  mutable threadfunc::mutex m_callQueueMutex;  // guards m_callQueue and the counters below
  std::size_t m_callQueueLimit = kCallQueueLimit;
  uint64_t m_refused = 0;
  bool m_refusalLogged = false;  // until the queue is down to half its limit again
};

// The same class written with a function type.
template <typename... Args>
class SigSlotBase<void(Args...)> : public SigSlotBase<Args...> {
protected:
  explicit SigSlotBase(uint32_t kind) : SigSlotBase<Args...>(kind) {}
};

}  // namespace libbase
