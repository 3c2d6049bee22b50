// Destruction against concurrent delivery: waiting for running calls, and no call into an object that is gone.
#include <doctest/doctest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "base/src/sigslot/libbaseSignal.h"

namespace {

using Clock = std::chrono::steady_clock;

// Holds the round of its owner while the owner lives and 0 once the slot in front of it is gone:
// members are destroyed in reverse order, so the canary dies only after the slot's destructor
// has returned.
struct Canary {
  std::atomic<uint32_t> round;
  explicit Canary(uint32_t r) : round(r) {}
  ~Canary() { round.store(0); }
};

struct Consumer {
  Canary canary;
  libbase::Slot<int> slot;
  Consumer(uint32_t round, std::atomic<uint32_t>& faults, std::atomic<uint64_t>& calls)
      : canary(round), slot([this, round, &faults, &calls](int) {
          if (canary.round.load() != round) faults.fetch_add(1);
          calls.fetch_add(1);
          std::this_thread::yield();  // widen the window in which the destructor can start
          if (canary.round.load() != round) faults.fetch_add(1);
        }) {}
};

}  // namespace

TEST_SUITE("sigslot") {
  TEST_CASE("a consumer destroyed while other threads emit into it is never called afterwards") {
    libbase::Signal<int> source;
    std::atomic<bool> stop{false};
    std::atomic<uint32_t> faults{0};
    std::atomic<uint64_t> calls{0};
    std::vector<std::thread> emitters;
    for (int i = 0; i < 3; ++i)
      emitters.emplace_back([&] {
        while (!stop.load()) source.emit(1);
      });

    // One storage place, reused every round: a late call finds the canary of another round.
    alignas(Consumer) unsigned char storage[sizeof(Consumer)];
    uint32_t rounds = 0;
    const auto end = Clock::now() + std::chrono::milliseconds(1500);
    while (Clock::now() < end) {
      ++rounds;
      Consumer* consumer = new (storage) Consumer(rounds, faults, calls);
      REQUIRE(source.connect(&consumer->slot));
      for (int spin = 0; spin < static_cast<int>(rounds % 50); ++spin) std::this_thread::yield();
      consumer->~Consumer();
    }
    stop.store(true);
    for (std::thread& t : emitters) t.join();
    CHECK(faults.load() == 0);
    CHECK(calls.load() > 0);
    CHECK_FALSE(source.isConnected());
    MESSAGE("rounds: " << rounds << ", calls: " << calls.load());
  }

  TEST_CASE("destroying a slot waits for the call that runs in it") {
    std::atomic<bool> entered{false};
    std::atomic<bool> left{false};
    libbase::Signal<> source;
    auto target = std::make_unique<libbase::Slot<>>([&] {
      entered.store(true);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      left.store(true);
    });
    REQUIRE(source.connect(target.get()));
    std::thread emitter([&] { source.emit(); });
    while (!entered.load()) std::this_thread::yield();
    target.reset();
    CHECK(left.load());
    emitter.join();
  }

  TEST_CASE("linked objects destroyed at the same time on two threads") {
    const auto end = Clock::now() + std::chrono::milliseconds(500);
    int rounds = 0;
    while (Clock::now() < end) {
      ++rounds;
      auto* signal = new libbase::Signal<int>;
      auto* slot = new libbase::Slot<int>([](int) {});
      auto* relay = new libbase::Signal<int>;
      REQUIRE(signal->connect(slot));
      REQUIRE(relay->connect(signal));
      std::atomic<int> ready{0};
      auto destroy = [&ready](libbase::SigSlotCommon* object) {
        ready.fetch_add(1);
        while (ready.load() < 3) {
        }
        delete object;
      };
      std::thread one(destroy, signal);
      std::thread two(destroy, slot);
      std::thread three(destroy, relay);
      one.join();
      two.join();
      three.join();
    }
    MESSAGE("rounds: " << rounds);
  }

  TEST_CASE("two threads linking one pair in opposite directions both finish") {
    libbase::Signal<int> a, b;
    std::atomic<int> finished{0};
    std::atomic<uint64_t> made{0};
    auto churn = [&finished, &made](libbase::Signal<int>* from, libbase::Signal<int>* to) {
      for (int i = 0; i < 20000; ++i)
        if (from->connect(to)) {
          made.fetch_add(1);
          from->disconnect(to);
        }
      finished.fetch_add(1);
    };
    std::thread one(churn, &a, &b);
    std::thread two(churn, &b, &a);
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (finished.load() < 2 && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (finished.load() < 2) {
      // Blocked threads cannot be joined: end the test process with a failure instead of hanging.
      std::fputs("connects in opposite directions blocked each other\n", stderr);
      std::_Exit(1);
    }
    one.join();
    two.join();
    CHECK(made.load() > 0);
    CHECK_FALSE(a.isConnected());
    CHECK_FALSE(b.isConnected());
  }

  TEST_CASE("an object destroyed while its context thread processes it is never reached") {
    libbase::SigSlotThreadContext context{libbase::TParam<libbase::SigSlotThreadHandle>()};
    std::atomic<bool> stop{false};
    std::thread processor([&] {
      while (!stop.load()) context.process();
    });
    std::atomic<uint32_t> faults{0};
    std::atomic<uint64_t> calls{0};
    libbase::Signal<int> source;
    alignas(Consumer) unsigned char storage[sizeof(Consumer)];
    const auto end = Clock::now() + std::chrono::milliseconds(700);
    uint32_t rounds = 0;
    while (Clock::now() < end) {
      ++rounds;
      Consumer* consumer = new (storage) Consumer(rounds, faults, calls);
      REQUIRE(source.connect(&consumer->slot, 0, &context));
      for (int i = 0; i < 5; ++i) source.emit(i);
      std::this_thread::yield();
      consumer->~Consumer();
    }
    stop.store(true);
    processor.join();
    CHECK(faults.load() == 0);
    CHECK(context.pendingCount() == 0);
    MESSAGE("rounds: " << rounds << ", calls: " << calls.load());
  }

  TEST_CASE("once process exit has begun nothing is delivered and nothing waits") {
    // The flag is the process's and stays set in a real exit: the cases after this one in the
    // process still deliver, so it is taken back at the end.
    struct ExitUndone {
      ExitUndone() = default;
      ExitUndone(const ExitUndone&) = delete;
      ExitUndone& operator=(const ExitUndone&) = delete;
      ~ExitUndone() { libbase::sigslot_detail::shutdownState.store(false, std::memory_order_release); }
    } undo;
    int calls = 0;
    libbase::Signal<> source;
    libbase::Slot<> target([&] { ++calls; });
    REQUIRE(source.connect(&target));
    source.emit();
    CHECK(calls == 1);
    CHECK(libbase::SigSlotCommon::shutdownFlag(true));
    CHECK(libbase::SigSlotCommon::shutdownFlag(false));
    source.emit();
    target.emit();  // an owner's own call still runs the function
    CHECK(calls == 2);
  }
}
