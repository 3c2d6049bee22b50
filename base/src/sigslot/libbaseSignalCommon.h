// Root of the signal/slot family: the per-object use record, the shutdown flag and the links to a dispatch context.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "sw_drv/RTkernel/linux/src/threadfunc.h"

namespace libbase {

class SigSlotThreadContext;

// Counts the deliveries that run into one signal or slot object at this moment, so that its
// destructor can wait until none is left.
//
// The record is shared: an emitter that copied its consumer list holds the records of those
// consumers, so a consumer destroyed after the copy was taken is recognised as closed and skipped
// instead of being called through a dangling pointer. The record outlives its object for as long
// as such a copy exists; a new object at the same address gets a new record.
class SigSlotUse {
public:
  SigSlotUse() = default;
  SigSlotUse(const SigSlotUse&) = delete;
  SigSlotUse& operator=(const SigSlotUse&) = delete;

  // Takes a use reference; refused once the object is closed or process exit has begun.
  bool acquire();
  // Gives a use reference back; false when none was held.
  bool release();
  // True while at least one use reference is held.
  bool inUse() const { return (m_state.load(std::memory_order_acquire) & kCountMask) != 0; }
  bool isClosed() const { return (m_state.load(std::memory_order_acquire) & kClosed) != 0; }

  // Refuses every later acquisition, then waits (polling every 100 us) until the running
  // deliveries have given their references back. Returns at once when the object is not in use,
  // and does not wait once process exit has begun.
  void close();

private:
  static constexpr uint32_t kClosed = 0x80000000u;
  static constexpr uint32_t kCountMask = 0x7FFFFFFFu;
  std::atomic<uint32_t> m_state{0};
};

// Holds one use reference for the length of a call, also when the call throws.
class SigSlotUseGuard {
public:
  explicit SigSlotUseGuard(SigSlotUse& use) : m_use(use) {}
  ~SigSlotUseGuard() { m_use.release(); }
  SigSlotUseGuard(const SigSlotUseGuard&) = delete;
  SigSlotUseGuard& operator=(const SigSlotUseGuard&) = delete;

private:
  SigSlotUse& m_use;
};

class SigSlotCommon {
public:
  SigSlotCommon() : m_use(std::make_shared<SigSlotUse>()) {}
  SigSlotCommon(const SigSlotCommon&) = delete;
  SigSlotCommon& operator=(const SigSlotCommon&) = delete;

  // Run deliveries stored in the call queue (value lists override them; see SigSlotBase).
  virtual void execute() {}
  virtual void executeFirst() {}
  virtual void executeLast() {}
  virtual ~SigSlotCommon() = default;

  // Sets the flag when `set` is true; returns it. The flag is set by an exit handler that the
  // first delivery or destruction registers: from then on no delivery starts and no destructor
  // waits, so that the process can end while objects are torn down in any order.
  static bool shutdownFlag(bool set);

  // Schedules this object on the context after a delivery was queued here: one pending entry
  // per call, so one per queued delivery. With wake, the context is not woken: *wake tells the
  // caller to emit its wakeUp once it holds no lock, because nothing was pending before. A null
  // context needs no entry (true, nothing done); false while the context's pending list is full.
  bool scheduleOn(SigSlotThreadContext* context, bool* wake = nullptr);
  // Takes `object` off the context's pending list (nothing for a null context).
  static void unscheduleFrom(SigSlotThreadContext* context, SigSlotCommon* object);

protected:
  friend class SigSlotThreadContext;
  // Shared with the emitters' copies of their consumer lists; never null.
  const std::shared_ptr<SigSlotUse> m_use;
};

namespace sigslot_detail {

// One process-wide lock around the two halves of every disconnect, so that two linked objects
// destroyed at the same time on two threads never reach each other once one of them is gone.
threadfunc::mutex& linkMutex();

// True when the context serves the calling thread.
bool contextIsCurrentThread(const SigSlotThreadContext& context);
// Emits the context's wakeUp (nothing for a null context).
void contextWake(SigSlotThreadContext* context);

extern std::atomic<bool> exitHandlerRegistered;
extern std::atomic<bool> shutdownState;
void registerExitHandler();

}  // namespace sigslot_detail

inline bool SigSlotUse::acquire() {
  if (!sigslot_detail::exitHandlerRegistered.load(std::memory_order_relaxed)) sigslot_detail::registerExitHandler();
  if (sigslot_detail::shutdownState.load(std::memory_order_acquire)) return false;
  uint32_t state = m_state.load(std::memory_order_relaxed);
  do {
    if ((state & kClosed) != 0) return false;
  } while (!m_state.compare_exchange_weak(state, state + 1, std::memory_order_acq_rel, std::memory_order_relaxed));
  return true;
}

inline bool SigSlotUse::release() {
  uint32_t state = m_state.load(std::memory_order_relaxed);
  do {
    if ((state & kCountMask) == 0) return false;
  } while (!m_state.compare_exchange_weak(state, state - 1, std::memory_order_acq_rel, std::memory_order_relaxed));
  return true;
}

}  // namespace libbase
