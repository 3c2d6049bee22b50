// Tests of the lock-free ring and the post list that the event queue and the log writers use.
#include <doctest/doctest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "sw_drv/RTkernel/linux/src/lockFreeRing.h"
#include "sw_drv/RTkernel/linux/src/postList.h"

namespace {

constexpr int kProducers = 4;
constexpr int kPerProducer = 20000;

// Encodes producer and sequence number in one value.
int encode(int producer, int sequence) { return producer * kPerProducer + sequence; }

}  // namespace

TEST_SUITE("threads") {

TEST_CASE("lock-free ring: full and empty at its bounds and in order") {
  threadfunc::LockFreeRing<int> ring(3);  // rounded up to 4
  CHECK(ring.capacity() == 4);
  int value = -1;
  CHECK_FALSE(ring.tryPop(&value));
  for (int i = 0; i < 4; ++i) CHECK(ring.tryPush(i));
  CHECK_FALSE(ring.tryPush(99));
  for (int round = 0; round < 3; ++round) {  // wraps around several times
    for (int i = 0; i < 4; ++i) {
      REQUIRE(ring.tryPop(&value));
      CHECK(value == round * 4 + i);
      CHECK(ring.tryPush((round + 1) * 4 + i));
    }
  }
}

TEST_CASE("lock-free ring: concurrent producers and consumers lose nothing and keep each producer's order") {
  threadfunc::LockFreeRing<int> ring(64);  // small, so it runs full and empty often
  std::atomic<int> taken{0};
  std::vector<std::vector<int>> seen(2);
  std::vector<std::thread> threads;
  for (int p = 0; p < kProducers; ++p) {
    threads.emplace_back([&ring, p] {
      for (int i = 0; i < kPerProducer; ++i)
        while (!ring.tryPush(encode(p, i))) std::this_thread::yield();
    });
  }
  for (int c = 0; c < 2; ++c) {
    threads.emplace_back([&ring, &taken, &seen, c] {
      int value = 0;
      while (taken.load() < kProducers * kPerProducer) {
        if (ring.tryPop(&value)) {
          seen[c].push_back(value);
          taken.fetch_add(1);
        } else {
          std::this_thread::yield();
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  std::vector<int> count(kProducers, 0);
  for (const std::vector<int>& consumer : seen) {
    std::vector<int> last(kProducers, -1);
    for (int value : consumer) {
      const int producer = value / kPerProducer;
      const int sequence = value % kPerProducer;
      CHECK(sequence > last[producer]);  // one consumer sees each producer's values in order
      last[producer] = sequence;
      ++count[producer];
    }
  }
  for (int p = 0; p < kProducers; ++p) CHECK(count[p] == kPerProducer);
}

TEST_CASE("post list: producers append while the consumer takes and every value arrives once in order") {
  threadfunc::PostList<int> list;
  std::atomic<int> producersDone{0};
  std::vector<int> next(kProducers, 0);
  bool inOrder = true;
  int total = 0;
  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p) {
    producers.emplace_back([&list, &producersDone, p] {
      for (int i = 0; i < kPerProducer; ++i) list.push(encode(p, i));
      producersDone.fetch_add(1);
    });
  }
  const auto take = [&] {
    total += static_cast<int>(list.takeAll([&](int value) {
      const int producer = value / kPerProducer;
      if (value % kPerProducer != next[producer]) inOrder = false;
      ++next[producer];
    }));
  };
  while (producersDone.load() < kProducers) take();
  for (std::thread& thread : producers) thread.join();
  take();
  CHECK(inOrder);
  CHECK(total == kProducers * kPerProducer);
  CHECK(list.empty());
}

TEST_CASE("post list: push tells when the list was empty and what is left is freed with it") {
  auto* list = new threadfunc::PostList<std::vector<int>>;
  CHECK(list->push({1, 2}));
  CHECK_FALSE(list->push({3}));
  std::vector<int> sizes;
  CHECK(list->takeAll([&](std::vector<int>& value) { sizes.push_back(static_cast<int>(value.size())); }) == 2);
  CHECK(sizes == std::vector<int>{2, 1});
  CHECK(list->push({4}));
  delete list;  // the sanitizer build sees a leak if the remaining node stays
}

}  // TEST_SUITE
