// Process-wide services of the signal/slot family: the exit handler, the link lock and context scheduling.
#include "base/src/sigslot/libbaseSignalCommon.h"

#include <cstdlib>
#include <mutex>

#include "base/src/sigslot/libbaseSignalContext.h"

namespace libbase {
namespace sigslot_detail {

std::atomic<bool> exitHandlerRegistered{false};
std::atomic<bool> shutdownState{false};

namespace {
void onProcessExit() { SigSlotCommon::shutdownFlag(true); }
}  // namespace

void registerExitHandler() {
  // Registered on first use rather than at start-up: at-exit handlers run in the reverse order of
  // their registration, so the flag is set before the objects that existed then are torn down.
  static std::once_flag once;
  std::call_once(once, [] {
    std::atexit(&onProcessExit);
    exitHandlerRegistered.store(true, std::memory_order_release);
  });
}

threadfunc::mutex& linkMutex() {
  static threadfunc::mutex* const instance = new threadfunc::mutex;  // never destroyed: used until the last static goes
  return *instance;
}

bool contextIsCurrentThread(const SigSlotThreadContext& context) { return context.isCurrentThread(); }

void contextWake(SigSlotThreadContext* context) {
  if (context != nullptr) context->wakeUp.emit();
}

}  // namespace sigslot_detail

bool SigSlotCommon::shutdownFlag(bool set) {
  if (set) sigslot_detail::shutdownState.store(true, std::memory_order_release);
  return sigslot_detail::shutdownState.load(std::memory_order_acquire);
}

void SigSlotUse::close() {
  if (!sigslot_detail::exitHandlerRegistered.load(std::memory_order_relaxed)) sigslot_detail::registerExitHandler();
  m_state.fetch_or(kClosed, std::memory_order_acq_rel);
  while (inUse() && !SigSlotCommon::shutdownFlag(false)) threadfunc::sleep(0, 100);
}

bool SigSlotCommon::scheduleOn(SigSlotThreadContext* context, bool* wake) {
  if (wake != nullptr) *wake = false;
  if (context == nullptr) return true;
  return wake != nullptr ? context->append(this, wake) : context->schedule(this);
}

void SigSlotCommon::unscheduleFrom(SigSlotThreadContext* context, SigSlotCommon* object) {
  if (context != nullptr) context->unschedule(object);
}

}  // namespace libbase
