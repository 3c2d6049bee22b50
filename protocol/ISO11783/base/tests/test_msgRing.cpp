// The lock-free hand-over of message handles: its bound, order per writer and null handles.
#include <doctest/doctest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "protocol/ISO11783/base/src/netman/msgRing.h"

namespace {
void* token(uintptr_t writer, uintptr_t seq) { return reinterpret_cast<void*>(writer << 32 | seq << 1 | 1); }
}  // namespace

TEST_SUITE("mux") {

TEST_CASE("the hand-over keeps its bound and its order and carries a null handle") {
  TMsgRing ring(100);  // not a power of two: the bound is the count, not the ring's size
  for (uintptr_t i = 0; i < 100; ++i) REQUIRE(ring.tryPut(token(0, i)));
  CHECK_FALSE(ring.tryPut(token(0, 100)));
  CHECK(ring.count() == 100);
  CHECK(ring.freeCount() == 0);
  for (uintptr_t i = 0; i < 100; ++i) CHECK(ring.get() == token(0, i));
  void* none = token(9, 9);
  CHECK_FALSE(ring.tryGet(&none));
  CHECK(none == token(9, 9));
  CHECK(ring.tryPut(nullptr));
  CHECK(ring.get() == nullptr);
  CHECK(ring.count() == 0);
}

TEST_CASE("four writers at full speed and one reader: every handle arrives once and in each writer's order") {
  constexpr uintptr_t kWriters = 4;
  constexpr uintptr_t kEach = 20000;
  TMsgRing ring(100);
  std::vector<std::thread> writers;
  for (uintptr_t w = 0; w < kWriters; ++w) {
    writers.emplace_back([&ring, w] {
      for (uintptr_t i = 0; i < kEach; ++i) {
        while (!ring.tryPut(token(w, i))) std::this_thread::yield();
      }
    });
  }
  std::vector<uintptr_t> next(kWriters, 0);
  bool inOrder = true;
  for (uintptr_t n = 0; n < kWriters * kEach; ++n) {
    const uintptr_t value = reinterpret_cast<uintptr_t>(ring.get());
    const uintptr_t w = value >> 32;
    const uintptr_t seq = (value & 0xFFFFFFFFu) >> 1;
    if (w >= kWriters || seq != next[w]) inOrder = false;
    if (w < kWriters) next[w] = seq + 1;
  }
  for (std::thread& t : writers) t.join();
  CHECK(inOrder);
  for (uintptr_t w = 0; w < kWriters; ++w) CHECK(next[w] == kEach);
  CHECK(ring.count() == 0);
}

}  // TEST_SUITE
