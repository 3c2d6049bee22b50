// Tests of the real-time-kernel calls: critical section, tasks, semaphores, mailboxes, byte
// queues, timers and block pools.
#include <doctest/doctest.h>

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "sw_drv/RTkernel/linux/src/rtkernel.h"
#include "sw_drv/RTkernel/linux/src/threadTimer.h"
#include "sw_drv/RTkernel/tests/childProcess.h"
#include "sw_drv/RTkernel/linux/src/threadfunc.h"

namespace {

std::atomic<uint32_t> g_taskParameter{0};
std::atomic<size_t> g_taskStack{0};

void recordTask(uint32_t parameter) {
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
    size_t size = 0;
    pthread_attr_getstacksize(&attributes, &size);
    pthread_attr_destroy(&attributes);
    g_taskStack = size;
  }
  g_taskParameter = parameter;
}

void recordTask16(uint16_t parameter) { recordTask(parameter); }

template <typename F>
bool eventually(F condition) {
  for (int i = 0; i < 5000; ++i) {
    if (condition()) return true;
    threadfunc::sleep(1, 0);
  }
  return false;
}

}  // namespace

TEST_SUITE("threads") {

TEST_CASE("the critical section is recursive and excludes other tasks") {
  rtkEnterCritical();
  rtkCriticalEnter();
  std::atomic<bool> entered{false};
  std::thread other([&entered] {
    rtkEnterCritical();
    entered = true;
    rtkLeaveCritical();
  });
  threadfunc::sleep(30, 0);
  CHECK_FALSE(entered.load());
  rtkCriticalLeave();
  threadfunc::sleep(10, 0);
  CHECK_FALSE(entered.load());  // still held once
  rtkLeaveCritical();
  other.join();
  CHECK(entered.load());
}

TEST_CASE("tasks run their function with the parameter on a stack of at least 16384 bytes") {
  REQUIRE(rtkTaskCreate(20, &recordTask16, 0xBEEF, __FILE__, __LINE__));
  CHECK(eventually([] { return g_taskParameter.load() == 0xBEEF; }));
  CHECK(g_taskStack.load() + 64 > 16384);

  g_taskParameter = 0;
  REQUIRE(rtkTaskCreate32(25, 65536, &recordTask, 0x12345678u, __FILE__, __LINE__));
  CHECK(eventually([] { return g_taskParameter.load() == 0x12345678u; }));
  CHECK(g_taskStack.load() + 64 > 65536);
}

TEST_CASE("semaphores count and their delete clears the handle") {
  TRtkSemaphore semaphore = nullptr;
  REQUIRE(rtkSemaphoreCreate(&semaphore, 1));
  CHECK(rtkSemaphoreValue(&semaphore) == 1);
  rtkSemaphoreWait(&semaphore);
  CHECK(rtkSemaphoreValue(&semaphore) == 0);
  CHECK_FALSE(rtkSemaphoreSignalLast(&semaphore));  // nobody waited: the count is 1 now
  rtkSemaphoreSignal(&semaphore);
  CHECK(rtkSemaphoreValue(&semaphore) == 2);

  rtkSemaphoreDelete(&semaphore);
  CHECK(semaphore == nullptr);
  // Every call on a cleared handle is ignored.
  rtkSemaphoreDelete(&semaphore);
  rtkSemaphoreSignal(&semaphore);
  rtkSemaphoreWait(&semaphore);
  CHECK(rtkSemaphoreValue(&semaphore) == 0);
  CHECK_FALSE(rtkSemaphoreSignalLast(nullptr));
}

TEST_CASE("mailboxes pass pointers in order and their delete clears the handle") {
  TRtkMailbox mailbox = nullptr;
  REQUIRE(rtkMailboxCreate(&mailbox, 2));
  int a = 1;
  int b = 2;
  rtkMailboxPut(&mailbox, &a);
  CHECK(rtkMailboxTryPut(&mailbox, &b));
  CHECK_FALSE(rtkMailboxTryPut(&mailbox, &a));
  CHECK(rtkMailboxCount(&mailbox) == 2);
  CHECK(rtkMailboxFree(&mailbox) == 0);
  CHECK(rtkMailboxGet(&mailbox) == &a);
  void* item = nullptr;
  CHECK(rtkMailboxTryGet(&mailbox, &item));
  CHECK(item == &b);
  CHECK_FALSE(rtkMailboxTryGet(&mailbox, &item));

  std::thread sender([&mailbox, &b] {
    threadfunc::sleep(20, 0);
    rtkMailboxPut(&mailbox, &b);
  });
  CHECK(rtkMailboxGet(&mailbox) == &b);  // waits for it
  sender.join();
  rtkMailboxPut(&mailbox, &a);
  rtkMailboxClear(&mailbox);
  CHECK(rtkMailboxFree(&mailbox) == 2);

  rtkMailboxDelete(&mailbox);
  CHECK(mailbox == nullptr);
  CHECK(rtkMailboxGet(&mailbox) == nullptr);
  CHECK_FALSE(rtkMailboxTryPut(&mailbox, &a));
  CHECK(rtkMailboxCount(&mailbox) == 0);
  rtkMailboxDelete(&mailbox);
}

TEST_CASE("byte queues and the timers that feed them") {
  TRtkQueue queue = nullptr;
  REQUIRE(rtkQueueCreate(&queue, 4));
  uint8_t value = 99;
  CHECK_FALSE(rtkQueueTryGet(&queue, &value));
  CHECK(value == 0);
  rtkQueuePut(&queue, 200);
  CHECK(rtkQueueTryPut(&queue, 7));
  CHECK(rtkQueueGet(&queue) == 200);
  CHECK(rtkQueueTryGet(&queue, &value));
  CHECK(value == 7);

  // A loaded machine can keep this thread off the processor past an expiry: what a restart or a
  // stop must have prevented is checked only when the clock shows that it came in time.
  TRtkTimer timer = nullptr;
  REQUIRE(rtkTimerCreate(&timer, &queue));
  int64_t startedUs = rtkTimeUs64();
  rtkTimerStart(&timer, 40, 1);
  threadfunc::sleep(10, 0);
  rtkTimerStart(&timer, 40, 2);  // restarts: only this expiry arrives
  if (rtkTimeUs64() - startedUs < 40000) {
    CHECK(rtkQueueGet(&queue) == 2);
    threadfunc::sleep(60, 0);
    CHECK_FALSE(rtkQueueTryGet(&queue, &value));
  } else {
    const uint8_t first = rtkQueueGet(&queue);  // the first expiry may have come before the restart
    if (first != 2) CHECK(rtkQueueGet(&queue) == 2);
    CHECK((first == 1 || first == 2));
  }

  startedUs = rtkTimeUs64();
  rtkTimerStart(&timer, 20, 3);
  rtkTimerStop(&timer);
  const bool stoppedInTime = rtkTimeUs64() - startedUs < 20000;
  threadfunc::sleep(40, 0);
  if (stoppedInTime) {
    CHECK_FALSE(rtkQueueTryGet(&queue, &value));
  } else {
    rtkQueueClear(&queue);
  }

  rtkTimerSignal(&timer, 4);
  CHECK(rtkQueueGet(&queue) == 4);
  rtkQueuePut(&queue, 5);
  rtkQueueClear(&queue);
  CHECK_FALSE(rtkQueueTryGet(&queue, &value));

  TRtkQueue none = nullptr;
  CHECK(rtkQueueGet(&none) == 0);
  CHECK_FALSE(rtkQueueTryPut(&none, 1));
  TRtkTimer noTimer = nullptr;
  rtkTimerStart(&noTimer, 1, 1);
  rtkTimerSignal(nullptr, 1);
}

TEST_CASE("block pools lay as many blocks as fit") {
  alignas(8) static unsigned char memory[16384];
  struct Case {
    size_t size;
    uint16_t blockSize;
    int blocks;  // -1: refused
  };
  const Case cases[] = {{52, 24, -1}, {53, 24, 1}, {84, 24, 2}, {16384, 24, 511}, {16384, 0, 2045}};
  for (const Case& c : cases) {
    CAPTURE(c.size);
    TRtkBlockPool pool = rtkBlockPoolInit(memory, c.size, c.blockSize);
    if (c.blocks < 0) {
      CHECK(pool == nullptr);
      continue;
    }
    REQUIRE(pool == memory);
    CHECK(rtkBlockPoolFree(pool) == c.blocks);
    CHECK(rtkBlockPoolUsed(pool) == 0);
  }
  CHECK(rtkBlockPoolInit(nullptr, 1000, 10) == nullptr);
  CHECK(rtkBlockAlloc(nullptr) == nullptr);
  CHECK(rtkBlockData(nullptr) == nullptr);
  rtkBlockFree(nullptr);
  CHECK(rtkBlockPoolFree(nullptr) == 0);
}

TEST_CASE("block pools reuse the last freed block and wait when empty") {
  alignas(8) static unsigned char memory[20 + 3 * 40];
  TRtkBlockPool pool = rtkBlockPoolInit(memory, sizeof memory, 32);
  REQUIRE(pool != nullptr);
  TRtkBlock blocks[3];
  for (TRtkBlock& block : blocks) {
    block = rtkBlockAlloc(pool);
    REQUIRE(block != nullptr);
    std::memset(rtkBlockData(block), 0xA5, 32);  // the whole data area is the caller's
  }
  CHECK(rtkBlockData(blocks[0]) == static_cast<char*>(blocks[0]) + 8);
  CHECK(rtkBlockPoolFree(pool) == 0);
  CHECK(rtkBlockPoolUsed(pool) == 3);
  CHECK(rtkBlockPoolMaxUsed(pool) == 3);

  std::atomic<TRtkBlock> waited{nullptr};
  std::thread waiter([&] { waited = rtkBlockAlloc(pool); });
  threadfunc::sleep(30, 0);
  CHECK(waited.load() == nullptr);
  rtkBlockFree(blocks[1]);
  waiter.join();
  CHECK(waited.load() == blocks[1]);

  rtkBlockFree(blocks[0]);
  rtkBlockFree(blocks[2]);
  CHECK(rtkBlockAlloc(pool) == blocks[2]);  // last freed, first reused
  CHECK(rtkBlockAlloc(pool) == blocks[0]);
  CHECK(rtkBlockPoolMaxUsed(pool) == 3);
  rtkBlockFree(blocks[0]);
  rtkBlockFree(blocks[1]);
  rtkBlockFree(blocks[2]);
  rtkBlockPoolResetMax(pool);
  CHECK(rtkBlockPoolMaxUsed(pool) == 0);
  rtkBlockFree(rtkBlockAlloc(pool));
  CHECK(rtkBlockPoolMaxUsed(pool) == 1);
}

TEST_CASE("a block pool of the largest block size lays blocks that do not overlap") {
  // With 16-bit arithmetic the stride of 65535-byte blocks wraps to 7 bytes.
  std::vector<unsigned char> memory(20 + 2 * (65535 + 8));
  TRtkBlockPool pool = rtkBlockPoolInit(memory.data(), memory.size(), 65535);
  REQUIRE(pool != nullptr);
  CHECK(rtkBlockPoolFree(pool) == 2);
  TRtkBlock first = rtkBlockAlloc(pool);
  TRtkBlock second = rtkBlockAlloc(pool);
  std::memset(rtkBlockData(first), 1, 65535);
  std::memset(rtkBlockData(second), 2, 65535);
  CHECK(static_cast<unsigned char*>(rtkBlockData(first))[65534] == 1);
  CHECK(static_cast<unsigned char*>(rtkBlockData(second))[0] == 2);
  rtkBlockFree(first);
  rtkBlockFree(second);
  CHECK(rtkBlockPoolFree(pool) == 2);
}

  // A program's last timer expiries come while it exits: the timer thread stops at exit after
  // whatever was made before it started, so a semaphore made later must still be there for it.
  // (In a process of its own, as CTest runs each case, the semaphores' records are made here.)
  TEST_CASE("a semaphore signalled by a timer while the process exits is still there") {
    const ChildResult child = runInChild([] {
      struct TSignaller : threadfunc::TTimerBase {
        TSignaller() : TTimerBase(1) {}
        void onTimeout() override {
          if (semaphore != nullptr) rtkSemaphoreSignal(&semaphore);
        }
        TRtkSemaphore semaphore = nullptr;
      };
      auto* signaller = new TSignaller;  // lives to the end, as a program's timers do
      signaller->startPeriodic(1);
      // An exit step between the timer thread's stop and the semaphores' records: the timer
      // keeps signalling while it waits.
      std::atexit([] { usleep(50000); });
      REQUIRE(rtkSemaphoreCreate(&signaller->semaphore, 0));
      usleep(5000);
      std::exit(0);
      return 0;
    });
    CAPTURE(child.output);
    CHECK(child.exited());
    CHECK(child.output.find("use-after-free") == std::string::npos);
  }

}  // TEST_SUITE
