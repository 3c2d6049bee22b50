// Signals and slots: typed, thread-aware endpoints through which objects hand values to their consumers.
//
// An owner emits a signal; every signal or slot connected to it receives the same values, in the
// order in which they were connected. A delivery is a direct call on the emitting thread, unless
// the connection names a dispatch context (SigSlotThreadContext) of another thread: then the call
// is queued on the consumer and run later by that context's thread.
//
//   libbase::Signal<bool> changed;                       // or Signal<void(bool)>
//   libbase::Slot<bool> follower([this](bool on) { ... });
//   changed.connect(&follower);
//   changed.emit(true);
//
// Value lists (Signal, Slot) copy every argument for each consumer and can queue deliveries;
// reference lists (SignalRef, SlotRef) hand the caller's own objects to every consumer, so a
// consumer can answer through a non-const reference, and cannot queue anything.
#pragma once

#include <functional>
#include <utility>

#include "base/src/sigslot/libbaseSignalBase.h"
#include "base/src/sigslot/libbaseSignalCommon.h"
#include "base/src/sigslot/libbaseSignalQueue.h"

namespace libbase {

// The destructors below run the teardown first, while the object is still whole and its virtual
// operations are still its own, so that a delivery that runs during the wait finds it intact.

template <typename... Args>
class Signal : public SigSlotBase<void(Args...)> {
public:
  Signal() : SigSlotBase<void(Args...)>(1) {}
  ~Signal() override { this->teardown(); }
};

template <typename... Args>
class Signal<void(Args...)> : public Signal<Args...> {
public:
  Signal() = default;
  ~Signal() override { this->teardown(); }
};

template <typename... Args>
class Slot : public SigSlotBase<void(Args...)> {
public:
  Slot(const std::function<void(Args...)>& function) : SigSlotBase<void(Args...)>(0), m_function(function) {}
  ~Slot() override { this->teardown(); }

  // Runs the function, then hands the values on to the slot's own consumers. A slot without a
  // function throws std::bad_function_call and forwards nothing.
  void emit(Args... args) override {
    m_function(args...);
    this->forward(args...);
  }

private:
  std::function<void(Args...)> m_function;
};

template <typename... Args>
class Slot<void(Args...)> : public Slot<Args...> {
public:
  Slot(const std::function<void(Args...)>& function) : Slot<Args...>(std::function<void(Args...)>(function)) {}
  ~Slot() override { this->teardown(); }
};

template <typename... Args>
class SignalRef : public SigSlotBaseRef<Args...> {
public:
  SignalRef() : SigSlotBaseRef<Args...>(1) {}
  ~SignalRef() override { this->teardown(); }
};

template <typename... Args>
class SlotRef : public SigSlotBaseRef<Args...> {
public:
  SlotRef(const std::function<void(Args...)>& function) : SigSlotBaseRef<Args...>(0), m_function(function) {}
  ~SlotRef() override { this->teardown(); }

  void emit(Args... args) override {
    m_function(args...);
    this->forward(args...);
  }

private:
  std::function<void(Args...)> m_function;
};

}  // namespace libbase

#include "base/src/sigslot/libbaseSignalContext.h"
