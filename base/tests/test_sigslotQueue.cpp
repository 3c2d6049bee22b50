// Posted deliveries: the call queue, its three execute operations and the one-shot post request.
#include <doctest/doctest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/src/sigslot/libbaseSignal.h"

namespace {

using libbase::SigSlotThreadContext;
using libbase::SigSlotThreadHandle;

// A context that serves no thread: every delivery through it is posted.
struct Detached {
  SigSlotThreadContext context{libbase::TParam<SigSlotThreadHandle>()};
};

}  // namespace

TEST_SUITE("sigslot") {
  TEST_CASE("execute operations run the queue in posting order") {
    enum Op { First, Last, All };
    struct Row {
      const char* name;
      Op op;
      std::vector<int> afterOp;
      std::vector<int> afterDrain;  // after a following execute
    };
    const Row rows[] = {
        {"executeFirst runs the oldest only", First, {1}, {1, 2, 3}},
        {"executeLast runs the newest and drops the rest", Last, {3}, {3}},
        {"execute runs all oldest first", All, {1, 2, 3}, {1, 2, 3}},
    };
    for (const Row& row : rows) {
      CAPTURE(row.name);
      Detached detached;
      std::vector<int> seen;
      libbase::Signal<int> source;
      libbase::Slot<int> target([&](int value) { seen.push_back(value); });
      REQUIRE(source.connect(&target, 0, &detached.context));

      auto run = [&](Op op) {
        switch (op) {
          case First: target.executeFirst(); break;
          case Last: target.executeLast(); break;
          case All: target.execute(); break;
        }
      };
      run(row.op);  // empty queue: nothing to run
      CHECK(seen.empty());

      source.emit(1);
      source.emit(2);
      source.emit(3);
      CHECK(seen.empty());
      run(row.op);
      CHECK(seen == row.afterOp);
      target.execute();
      CHECK(seen == row.afterDrain);
    }
  }

  TEST_CASE("a delivery posted while execute runs waits for the next execute") {
    Detached detached;
    std::vector<std::string> seen;
    libbase::Signal<std::string> source;
    libbase::Slot<std::string> target([&](std::string text) {
      seen.push_back(text);
      if (text == "first") source.emit("echo");
    });
    REQUIRE(source.connect(&target, &detached.context, 0));
    source.emit("first");
    source.emit("second");
    target.execute();
    CHECK(seen == std::vector<std::string>{"first", "second"});
    target.execute();
    CHECK(seen == std::vector<std::string>{"first", "second", "echo"});
  }

  TEST_CASE("a posted run forwards to the slot's own consumers") {
    Detached detached;
    std::vector<std::string> log;
    libbase::Signal<> source;
    libbase::Slot<> target([&] { log.push_back("target"); });
    libbase::Slot<> next([&] { log.push_back("next"); });
    REQUIRE(source.connect(&target, 0, &detached.context));
    REQUIRE(target.connect(&next));
    source.emit();
    source.emit();
    target.executeLast();  // the no-argument queue: one run however many were posted
    CHECK(log == std::vector<std::string>{"target", "next"});
  }

  TEST_CASE("the post request sends only the next delivery to the queue") {
    std::vector<std::string> log;
    libbase::Signal<int> source;
    libbase::Slot<int> a([&](int v) { log.push_back("a" + std::to_string(v)); });
    libbase::Slot<int> b([&](int v) { log.push_back("b" + std::to_string(v)); });
    libbase::Slot<int> c([&](int v) { log.push_back("c" + std::to_string(v)); });
    REQUIRE(source.connect(&a));
    REQUIRE(source.connect(&b));
    REQUIRE(source.connect(&c));

    source.setPostNext();
    source.emit(1);
    CHECK(log == std::vector<std::string>{"b1", "c1"});
    source.emit(2);
    CHECK(log == std::vector<std::string>{"b1", "c1", "a2", "b2", "c2"});
    a.execute();
    CHECK(log.back() == "a1");
  }

  TEST_CASE("dropped deliveries are destroyed without running") {
    auto payload = std::make_shared<int>(7);
    int runs = 0;
    Detached detached;
    libbase::Signal<std::shared_ptr<int>> source;
    {
      libbase::Slot<std::shared_ptr<int>> target([&](std::shared_ptr<int>) { ++runs; });
      REQUIRE(source.connect(&target, 0, &detached.context));
      source.emit(payload);
      source.emit(payload);
      CHECK(payload.use_count() == 3);
      CHECK(detached.context.pendingCount() == 2);
    }
    CHECK(payload.use_count() == 1);
    CHECK(detached.context.pendingCount() == 0);
    detached.context.process();
    CHECK(runs == 0);
  }
}
