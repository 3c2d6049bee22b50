// Tests of the bounded queue and the command thread.
#include <doctest/doctest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "sw_drv/RTkernel/linux/src/threadQueue.h"

namespace {

class RecordingThread : public threadfunc::CmdThread<int> {
public:
  RecordingThread() : CmdThread("recorder", threadfunc::threadPriorityMain(), 0) {}
  ~RecordingThread() override { join(); }
  bool handleCommand(int command) override {
    if (command == 0) return false;
    handled.push_back(command);
    return true;
  }
  std::vector<int> handled;  // read only after join
};

}  // namespace

TEST_SUITE("threads") {

TEST_CASE("a small queue under contention keeps every entry and each producer's order") {
  constexpr int kProducers = 4;
  constexpr int kPerProducer = 5000;
  threadfunc::queue_template<int> queue(8);
  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p) {
    producers.emplace_back([&queue, p] {
      for (int i = 0; i < kPerProducer; ++i) {
        const int value = p * 1000000 + i;
        if (i % 2 == 0) {
          queue.push(value);
        } else {
          while (!queue.tryPush(value)) std::this_thread::yield();
        }
      }
    });
  }
  // Two consumers, one blocking and one polling, each until it takes an end mark (-1).
  std::vector<int> seen[2];
  std::thread blocking([&] {
    for (int value = queue.pop(); value >= 0; value = queue.pop()) seen[0].push_back(value);
  });
  std::thread polling([&] {
    int value = 0;
    for (;;) {
      if (!queue.tryPop(&value)) {
        std::this_thread::yield();
      } else if (value < 0) {
        return;
      } else {
        seen[1].push_back(value);
      }
    }
  });
  for (std::thread& t : producers) t.join();
  queue.push(-1);
  queue.push(-1);
  blocking.join();
  polling.join();

  std::set<int> all;
  for (const std::vector<int>& list : seen) {
    int last[kProducers] = {-1, -1, -1, -1};
    for (int value : list) {
      if (value < 0) continue;
      const int producer = value / 1000000;
      CHECK(value % 1000000 > last[producer]);
      last[producer] = value % 1000000;
      all.insert(value);
    }
  }
  CHECK(all.size() == static_cast<size_t>(kProducers * kPerProducer));
}

TEST_CASE("full and empty queues") {
  threadfunc::queue_template<int> none(0);
  CHECK_FALSE(none.tryPush(1));
  CHECK(none.count() == 0);
  CHECK(none.freeCount() == 0);

  threadfunc::queue_template<int> queue(2);
  int out = 77;
  CHECK_FALSE(queue.tryPop(&out));
  CHECK(out == 77);  // untouched
  CHECK(queue.tryPush(1));
  queue.push(2);
  CHECK_FALSE(queue.tryPush(3));
  CHECK(queue.count() == 2);
  CHECK(queue.freeCount() == 0);

  // A push blocked on the full queue returns once a pop made room.
  std::atomic<bool> pushed{false};
  std::thread producer([&] {
    queue.push(3);
    pushed = true;
  });
  threadfunc::sleep(30, 0);
  CHECK_FALSE(pushed.load());
  CHECK(queue.pop() == 1);
  producer.join();
  CHECK(pushed.load());

  CHECK(queue.tryPop(nullptr));  // drops 2
  CHECK(queue.pop() == 3);

  // A pop on the empty queue waits for the next entry.
  std::thread late([&queue] {
    threadfunc::sleep(30, 0);
    queue.push(9);
  });
  CHECK(queue.pop() == 9);
  late.join();

  queue.push(4);
  queue.push(5);
  queue.clear();
  CHECK(queue.count() == 0);
  CHECK(queue.freeCount() == 2);
}

TEST_CASE("a command thread runs its commands in order until one ends the loop") {
  RecordingThread thread;
  for (int i = 1; i <= 1000; ++i) thread.postCmd(i);  // queued before the thread runs
  thread.start();
  thread.postCmd(1001);
  thread.postCmd(0);
  thread.postCmd(5);  // behind the end command: never handled
  thread.join();
  REQUIRE(thread.handled.size() == 1001);
  for (int i = 0; i < 1001; ++i) CHECK(thread.handled[static_cast<size_t>(i)] == i + 1);
}

}  // TEST_SUITE
