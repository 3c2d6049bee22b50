// Emission: connection order, chains, copies and references, and consumers that change the links mid-emission.
#include <doctest/doctest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/src/sigslot/libbaseSignal.h"

namespace {

struct Name {
  uint32_t low = 0;
  uint32_t high = 0;
};

}  // namespace

TEST_SUITE("sigslot") {
  TEST_CASE("emit serves consumers in connection order and chains through signals and slots") {
    std::vector<std::string> log;
    libbase::Signal<std::string, int> source;
    libbase::Slot<std::string, int> a([&](std::string text, int n) {
      log.push_back("a:" + text + std::to_string(n));
      text = "changed";  // its own copy: the later consumers still get the emitted text
    });
    libbase::Slot<void(std::string, int)> b([&](std::string text, int n) { log.push_back("b:" + text + std::to_string(n)); });
    libbase::Signal<void(std::string, int)> relay;
    libbase::Slot<std::string, int> c([&](std::string text, int n) { log.push_back("c:" + text + std::to_string(n)); });
    libbase::Slot<std::string, int> afterB([&](std::string text, int) { log.push_back("afterB:" + text); });

    REQUIRE(source.connect(&a));
    REQUIRE(source.connect(&b));
    REQUIRE(source.connect(&relay));
    REQUIRE(relay.connect(&c));
    REQUIRE(b.connect(&afterB));  // a slot runs its function, then feeds its own consumers

    source.emit("x", 1);
    CHECK(log == std::vector<std::string>{"a:x1", "b:x1", "afterB:x", "c:x1"});

    log.clear();
    b.emit("own", 2);  // an owner may emit its slot itself
    CHECK(log == std::vector<std::string>{"b:own2", "afterB:own"});

    libbase::Signal<int> silent;
    silent.emit(3);  // no consumers: nothing happens
  }

  TEST_CASE("reference lists let every consumer see what an earlier one wrote") {
    libbase::SignalRef<const Name&, uint16_t&> query;
    std::vector<uint16_t> seen;
    libbase::SlotRef<const Name&, uint16_t&> answer([&](const Name& name, uint16_t& index) {
      seen.push_back(index);
      if (name.low == 42) index = 5;
    });
    libbase::SlotRef<const Name&, uint16_t&> observer([&](const Name&, uint16_t& index) { seen.push_back(index); });
    REQUIRE(query.connect(&answer));
    REQUIRE(query.connect(&observer));

    Name name;
    name.low = 42;
    uint16_t index = 0xFFFF;
    query.emit(name, index);
    CHECK(index == 5);
    CHECK(seen == std::vector<uint16_t>{0xFFFF, 5});
  }

  TEST_CASE("changes to the links during an emission take effect at the next one") {
    std::vector<std::string> log;
    libbase::Signal<> source;
    libbase::Slot<> late([&] { log.push_back("late"); });
    libbase::Slot<> added([&] { log.push_back("added"); });
    bool changeLinks = true;
    libbase::Slot<> first([&] {
      log.push_back("first");
      if (changeLinks) {
        CHECK(source.disconnect(&late));
        CHECK(source.connect(&added));
        changeLinks = false;
      }
    });
    libbase::Slot<> middle([&] { log.push_back("middle"); });
    REQUIRE(source.connect(&first));
    REQUIRE(source.connect(&middle));
    REQUIRE(source.connect(&late));

    source.emit();  // the disconnected consumer is still served once, the new one not yet
    CHECK(log == std::vector<std::string>{"first", "middle", "late"});
    log.clear();
    source.emit();
    CHECK(log == std::vector<std::string>{"first", "middle", "added"});
  }

  TEST_CASE("a consumer destroyed during an emission is not reached by it") {
    std::vector<std::string> log;
    auto source = std::make_unique<libbase::Signal<int>>();
    auto doomed = std::make_unique<libbase::Slot<int>>([&](int) { log.push_back("doomed"); });
    libbase::Slot<int> killer([&](int value) {
      log.push_back("killer");
      doomed.reset();
      if (value == 2) source.reset();  // the emitting signal itself may go too
    });
    libbase::Slot<int> last([&](int) { log.push_back("last"); });
    REQUIRE(source->connect(&killer));
    REQUIRE(source->connect(doomed.get()));
    REQUIRE(source->connect(&last));

    source->emit(1);
    CHECK(log == std::vector<std::string>{"killer", "last"});

    log.clear();
    libbase::Signal<int>* const emitter = source.get();
    emitter->emit(2);
    CHECK(source == nullptr);
    CHECK(log == std::vector<std::string>{"killer", "last"});
    CHECK_FALSE(last.isConnected());
    CHECK_FALSE(killer.isConnected());
  }

  TEST_CASE("an exception from a consumer ends the emission and leaves the objects usable") {
    std::vector<std::string> log;
    libbase::Signal<int> source;
    libbase::Slot<int> first([&](int) { log.push_back("first"); });
    auto empty = std::make_unique<libbase::Slot<int>>(std::function<void(int)>());
    libbase::Slot<int> thrower([&](int value) {
      if (value == 2) throw std::runtime_error("refused");
      log.push_back("thrower");
    });
    libbase::Slot<int> last([&](int) { log.push_back("last"); });
    REQUIRE(source.connect(&first));
    REQUIRE(source.connect(empty.get()));
    REQUIRE(source.connect(&thrower));
    REQUIRE(source.connect(&last));

    CHECK_THROWS_AS(source.emit(1), std::bad_function_call);
    CHECK(log == std::vector<std::string>{"first"});
    empty.reset();  // its use was given back: destruction does not wait

    log.clear();
    CHECK_THROWS_AS(source.emit(2), std::runtime_error);
    CHECK(log == std::vector<std::string>{"first"});
    log.clear();
    source.emit(3);
    CHECK(log == std::vector<std::string>{"first", "thrower", "last"});
  }
}
