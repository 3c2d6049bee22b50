// Thread dispatch context: runs the deliveries queued for one thread when that thread calls process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>

#include "sw_drv/RTkernel/linux/src/libbaseParam.h"
#include "base/src/sigslot/libbaseSignal.h"
#include "sw_drv/RTkernel/linux/src/threadfunc.h"

namespace libbase {

// Handle of the thread that a context serves.
using SigSlotThreadHandle = threadfunc::TThreadHandle;

// A connection made with a context queues its deliveries on the consumer whenever they are emitted
// on another thread than the context's, and schedules the consumer here. The context's thread then
// calls process, which runs the queued calls one per schedule, in the order they were scheduled.
//
// Connect wakeUp to whatever makes the context's thread call process (a command to that thread, a
// loop that waits for it). A context must outlive every connection and object that names it.
class SigSlotThreadContext {
public:
  // Emitted when the pending list goes from empty to non-empty (no lock of the context held).
  Signal<> wakeUp;

  explicit SigSlotThreadContext(const TParam<SigSlotThreadHandle>& thread);
  SigSlotThreadContext(const SigSlotThreadContext&) = delete;
  SigSlotThreadContext& operator=(const SigSlotThreadContext&) = delete;
  ~SigSlotThreadContext() = default;

  // At most this many entries wait by default: a thread that stopped calling process must not
  // make its producers grow memory without end.
  static constexpr std::size_t kDefaultPendingLimit = 65536;

  // Appends one entry for the object; wakes the context when nothing was pending before. False,
  // counted in refusedCount and nothing appended, while the pending list is at its limit.
  bool schedule(SigSlotCommon* object);
  // The same without the wake-up: *wake tells whether the caller must emit wakeUp (once it holds
  // no lock), because the list was empty before.
  bool append(SigSlotCommon* object, bool* wake);
  // Removes every entry of the object, also of a run that has not reached it yet.
  void unschedule(SigSlotCommon* object);
  int pendingCount();
  void setPendingLimit(std::size_t limit);
  // Entries refused because the pending list was full.
  uint64_t refusedCount();

  // Runs, on the calling thread, the oldest queued call of each object once per entry that was
  // pending when it was called. Objects scheduled meanwhile wait for the next call.
  void process();

  // True when the context serves the calling thread.
  bool isCurrentThread() const;

  // The process-wide context of the main thread.
  static SigSlotThreadContext& mainContext();

private:
  // The entry holds the object's shared use record, so that an object destroyed while listed
  // (whichever way its queue was emptied) is recognised as closed and never reached.
  struct Entry {
    SigSlotCommon* object = nullptr;
    std::shared_ptr<SigSlotUse> use;
  };

  std::deque<Entry> m_pending;
  // Entries taken by process and not yet run.
  std::deque<Entry> m_running;
  const TParam<SigSlotThreadHandle> m_thread;
  threadfunc::mutex m_mutex;  // guards everything below and the two lists
  std::size_t m_pendingLimit = kDefaultPendingLimit;
  uint64_t m_refused = 0;
};

}  // namespace libbase
