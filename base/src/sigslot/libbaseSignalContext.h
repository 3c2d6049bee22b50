// Thread dispatch context: runs the deliveries queued for one thread when that thread calls process.
#pragma once

#include <cstddef>
#include <deque>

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

  // Appends one entry for the object; wakes the context when nothing was pending before.
  void schedule(SigSlotCommon* object);
  // Removes every entry of the object, also of a run that has not reached it yet.
  void unschedule(SigSlotCommon* object);
  int pendingCount();

  // Runs, on the calling thread, the oldest queued call of each object once per entry that was
  // pending when it was called. Objects scheduled meanwhile wait for the next call.
  void process();

  // True when the context serves the calling thread.
  bool isCurrentThread() const;

  // The process-wide context of the main thread.
  static SigSlotThreadContext& mainContext();

private:
  std::deque<SigSlotCommon*> m_pending;
  // Entries taken by process and not yet run: still listed, so that an object destroyed meanwhile
  // can withdraw and is never reached.
  std::deque<SigSlotCommon*> m_running;
  const TParam<SigSlotThreadHandle> m_thread;
  threadfunc::mutex m_mutex;  // guards m_pending and m_running
};

}  // namespace libbase
