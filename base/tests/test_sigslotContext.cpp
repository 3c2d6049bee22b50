// Thread dispatch context: scheduling, processing in order, and calls that run on the context's own thread.
#include <doctest/doctest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/src/sigslot/libbaseSignal.h"

namespace {

using libbase::SigSlotThreadContext;
using libbase::SigSlotThreadHandle;
using libbase::TParam;

// A thread that waits for its context's wake-up and then processes it, until stopped.
class ContextThread {
public:
  ContextThread() {
    std::promise<void> ready;
    std::future<void> started = ready.get_future();
    m_thread = std::thread([this, &ready] {
      m_context = std::make_unique<SigSlotThreadContext>(TParam<SigSlotThreadHandle>(threadfunc::threadSelf()));
      m_wake = std::make_unique<libbase::Slot<>>([this] { poke(); });
      m_context->wakeUp.connect(m_wake.get());
      ready.set_value();
      std::unique_lock<std::mutex> lock(m_mutex);
      while (!m_stop) {
        m_cv.wait(lock, [this] { return m_stop || m_poked; });
        m_poked = false;
        lock.unlock();
        m_context->process();
        lock.lock();
      }
      lock.unlock();
      m_wake.reset();
      m_context.reset();
    });
    started.wait();
  }
  ~ContextThread() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_stop = true;
    }
    m_cv.notify_all();
    m_thread.join();
  }
  SigSlotThreadContext& context() { return *m_context; }
  std::thread::id id() const { return m_thread.get_id(); }

private:
  void poke() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_poked = true;
    }
    m_cv.notify_all();
  }

  std::mutex m_mutex;
  std::condition_variable m_cv;
  bool m_poked = false;
  bool m_stop = false;
  std::unique_ptr<SigSlotThreadContext> m_context;
  std::unique_ptr<libbase::Slot<>> m_wake;
  std::thread m_thread;
};

}  // namespace

TEST_SUITE("sigslot") {
  TEST_CASE("a context wakes once and processes its entries in scheduling order") {
    SigSlotThreadContext context{TParam<SigSlotThreadHandle>()};
    int wakeUps = 0;
    libbase::Slot<> wake([&] { ++wakeUps; });
    REQUIRE(context.wakeUp.connect(&wake));

    std::vector<std::string> log;
    libbase::Signal<int> toA, toB;
    libbase::Slot<int> a([&](int v) { log.push_back("a" + std::to_string(v)); });
    libbase::Slot<int> b([&](int v) { log.push_back("b" + std::to_string(v)); });
    REQUIRE(toA.connect(&a, 0, &context));
    REQUIRE(toB.connect(&b, &context, 0));

    toA.emit(1);
    toB.emit(2);
    toA.emit(3);
    CHECK(wakeUps == 1);
    CHECK(context.pendingCount() == 3);

    SUBCASE("process") {
      context.process();
      CHECK(log == std::vector<std::string>{"a1", "b2", "a3"});
      CHECK(context.pendingCount() == 0);
      toB.emit(4);  // the list was emptied: the next schedule wakes again
      CHECK(wakeUps == 2);
    }
    SUBCASE("unschedule") {
      context.unschedule(&a);
      CHECK(context.pendingCount() == 1);
      context.process();
      CHECK(log == std::vector<std::string>{"b2"});
      a.execute();  // its calls stay queued on the object itself
      CHECK(log == std::vector<std::string>{"b2", "a1", "a3"});
    }
  }

  TEST_CASE("scheduleOn lists an object once per call and leaves the wake-up to a caller that asks for it") {
    SigSlotThreadContext context{TParam<SigSlotThreadHandle>()};
    int wakeUps = 0;
    libbase::Slot<> wake([&] { ++wakeUps; });
    REQUIRE(context.wakeUp.connect(&wake));
    int runs = 0;
    libbase::Slot<int> slot([&](int) { ++runs; });

    CHECK(slot.scheduleOn(nullptr));
    bool mustWake = true;
    CHECK(slot.scheduleOn(nullptr, &mustWake));
    CHECK_FALSE(mustWake);

    CHECK(slot.scheduleOn(&context));
    CHECK(slot.scheduleOn(&context));
    CHECK(context.pendingCount() == 2);
    CHECK(wakeUps == 1);
    context.process();  // nothing was queued on the slot: its entries run nothing
    CHECK(runs == 0);
    CHECK(context.pendingCount() == 0);

    CHECK(slot.scheduleOn(&context, &mustWake));
    CHECK(mustWake);
    CHECK(wakeUps == 1);
    CHECK(slot.scheduleOn(&context, &mustWake));
    CHECK_FALSE(mustWake);
    context.setPendingLimit(2);
    CHECK_FALSE(slot.scheduleOn(&context));
    CHECK(context.refusedCount() == 1);
    CHECK(context.pendingCount() == 2);
  }

  TEST_CASE("a context knows the thread it serves") {
    SigSlotThreadContext none{TParam<SigSlotThreadHandle>()};
    SigSlotThreadContext& main = SigSlotThreadContext::mainContext();
    CHECK(&main == &SigSlotThreadContext::mainContext());
    CHECK_FALSE(none.isCurrentThread());
    CHECK(main.isCurrentThread());
    bool noneElsewhere = true, mainElsewhere = true;
    std::thread([&] {
      noneElsewhere = none.isCurrentThread();
      mainElsewhere = main.isCurrentThread();
    }).join();
    CHECK_FALSE(noneElsewhere);
    CHECK_FALSE(mainElsewhere);

    // A connection whose context serves the emitting thread is a direct call.
    int calls = 0;
    libbase::Signal<> source;
    libbase::Slot<> target([&] { ++calls; });
    REQUIRE(source.connect(&target, 0, &main));
    source.emit();
    CHECK(calls == 1);
    CHECK(main.pendingCount() == 0);
  }

  TEST_CASE("calls emitted on another thread run on the context's thread in order") {
    ContextThread worker;
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<std::string> seen;
    bool allOnWorker = true;
    libbase::Signal<std::string> source;
    libbase::Slot<std::string> target([&](std::string text) {
      std::lock_guard<std::mutex> lock(mutex);
      allOnWorker = allOnWorker && std::this_thread::get_id() == worker.id();
      seen.push_back(text);
      cv.notify_all();
    });
    REQUIRE(source.connect(&target, 0, &worker.context()));
    for (const char* text : {"one", "two", "three"}) source.emit(text);

    std::unique_lock<std::mutex> lock(mutex);
    CHECK(cv.wait_for(lock, std::chrono::seconds(10), [&] { return seen.size() == 3; }));
    CHECK(seen == std::vector<std::string>{"one", "two", "three"});
    CHECK(allOnWorker);
  }

  TEST_CASE("a peer that cannot queue is not linked through a context") {
    SigSlotThreadContext context{TParam<SigSlotThreadHandle>()};
    libbase::Signal<const std::string&> source;
    std::string seen;
    libbase::SlotRef<const std::string&> target([&](const std::string& text) { seen = text; });
    CHECK_FALSE(source.connect(&target, 0, &context));
    CHECK(source.connect(&target));
    source.emit("direct");
    CHECK(seen == "direct");
  }

  TEST_CASE("an object destroyed after its queue was emptied another way is never reached by a context") {
    // The context lists the object; its queue is emptied past the context, so the object's
    // destructor finds no entry naming that context. Under the address sanitizer a context that
    // kept only the object's address reads freed memory here.
    SigSlotThreadContext first{TParam<SigSlotThreadHandle>()};
    SigSlotThreadContext second{TParam<SigSlotThreadHandle>()};
    int calls = 0;
    libbase::Signal<int> viaFirst, viaSecond;
    auto target = std::make_unique<libbase::Slot<int>>([&](int) { ++calls; });
    REQUIRE(viaFirst.connect(target.get(), 0, &first));
    REQUIRE(viaSecond.connect(target.get(), 0, &second));
    viaFirst.emit(1);

    SUBCASE("a direct execute") {
      target->execute();
      CHECK(calls == 1);
    }
    SUBCASE("another context runs the entry") {
      viaSecond.emit(2);
      second.process();  // runs the oldest delivery: the one posted through the first context
      CHECK(calls == 1);
    }
    target.reset();
    first.process();
    second.process();
    CHECK(calls == 1);
    CHECK(first.pendingCount() == 0);
  }

  TEST_CASE("deliveries to a consumer that is not served are refused and counted beyond the bounds") {
    SigSlotThreadContext context{TParam<SigSlotThreadHandle>()};
    std::vector<int> seen;
    libbase::Signal<int> source;
    libbase::Slot<int> target([&](int v) { seen.push_back(v); });
    REQUIRE(source.connect(&target, 0, &context));

    SUBCASE("the consumer's call queue") {
      target.setCallQueueLimit(3);
      for (int v = 1; v <= 5; ++v) source.emit(v);
      CHECK(target.queuedCount() == 3);
      CHECK(target.refusedCount() == 2);
      CHECK(context.refusedCount() == 0);
    }
    SUBCASE("the context's pending list") {
      context.setPendingLimit(3);
      for (int v = 1; v <= 5; ++v) source.emit(v);
      CHECK(target.queuedCount() == 3);
      CHECK(target.refusedCount() == 2);
      CHECK(context.refusedCount() == 2);
    }
    // What was taken is delivered whole and in order, and the queue takes deliveries again.
    CHECK(context.pendingCount() == 3);
    context.process();
    CHECK(seen == std::vector<int>{1, 2, 3});
    source.emit(6);
    context.process();
    CHECK(seen == std::vector<int>{1, 2, 3, 6});
  }
}
