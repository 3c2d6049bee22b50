// The message pool, probe turning, ISO 11783 identifiers and the loop statistics.
#include <doctest/doctest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "protocol/ISO11783/base/src/buffers/isoMsg.h"
#include "protocol/ISO11783/base/src/buffers/loopStats.h"
#include "protocol/ISO11783/base/src/datalink/isoFrame.h"
#include "sw_drv/RTkernel/linux/src/bufferHandle.h"

TEST_SUITE("mux") {

TEST_CASE("the pool holds 511 messages: without waiting the next one is refused and with waiting it comes once one is freed") {
  REQUIRE(isoMsgPoolReady());
  std::vector<IsoMsgHandle> taken;
  while (isoMsgPoolFree() > 0) taken.push_back(isoMsgAllocEx(8, 0, false));
  CHECK(isoMsgPoolUsed() == ISOMSG_POOL_SIZE);
  // The refused message's payload buffer is given back: the next buffer takes its place.
  const uint16_t probe = bufferHandleAlloc(1);
  bufferHandleFree(probe);
  CHECK(isoMsgAllocEx(100, 0, false) == nullptr);
  const uint16_t after = bufferHandleAlloc(1);
  CHECK(after == probe);
  bufferHandleFree(after);

  std::atomic<bool> freed{false};
  std::thread releaser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    freed = true;
    isoMsgFree(taken.back());
  });
  IsoMsgHandle waited = isoMsgAlloc(8, 0);
  CHECK(freed.load());
  releaser.join();
  taken.back() = waited;
  CHECK(isoMsgPoolMaxUsed() == ISOMSG_POOL_SIZE);
  for (IsoMsgHandle m : taken) isoMsgFree(m);
  isoMsgPoolResetMax();
  CHECK(isoMsgPoolMaxUsed() == 0);
}

TEST_CASE("threads taking and giving back records at once never share one and lose none") {
  REQUIRE(isoMsgPoolReady());
  const uint16_t usedBefore = isoMsgPoolUsed();
  constexpr int kThreads = 6;
  std::atomic<int> shared{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &shared] {
      std::vector<IsoMsgHandle> held;
      for (int round = 0; round < 4000; ++round) {
        // A few at a time, so that the records change hands between the threads all the time.
        for (int k = 0; k < 8; ++k) {
          IsoMsgHandle m = isoMsgAlloc(8, 0);
          IsoMsg* r = isoMsg(m);
          r->pgn = static_cast<uint32_t>(t) << 16 | static_cast<uint32_t>(k);
          held.push_back(m);
        }
        std::this_thread::yield();
        for (size_t k = 0; k < held.size(); ++k) {
          if (isoMsg(held[k])->pgn != (static_cast<uint32_t>(t) << 16 | static_cast<uint32_t>(k))) ++shared;
          isoMsgFree(held[k]);
        }
        held.clear();
      }
    });
  }
  for (std::thread& t : threads) t.join();
  CHECK(shared.load() == 0);
  CHECK(isoMsgPoolUsed() == usedBefore);
  // Every record can still be taken: none was lost from the free list or handed out twice.
  std::vector<IsoMsgHandle> all;
  while (isoMsgPoolFree() > 0) all.push_back(isoMsgAllocEx(8, 0, false));
  std::vector<IsoMsgHandle> sorted = all;
  std::sort(sorted.begin(), sorted.end());
  CHECK(std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end());
  CHECK(std::count(sorted.begin(), sorted.end(), nullptr) == 0);
  CHECK(all.size() + usedBefore == ISOMSG_POOL_SIZE);
  for (IsoMsgHandle m : all) isoMsgFree(m);
}

TEST_CASE("payloads up to 8 bytes stay in the record and longer ones use a block that the message owns") {
  IsoMsgHandle small = isoMsgAlloc(8, 0);
  CHECK(isoMsgData(small) == isoMsg(small)->payload);
  CHECK(isoMsg(small)->status == 0);
  IsoMsgHandle large = isoMsgAlloc(9, 0);
  CHECK(isoMsgData(large) != isoMsg(large)->payload);
  const uint16_t block = bufferHandleAlloc(20);
  IsoMsgHandle given = isoMsgAlloc(20, block);
  CHECK(isoMsgData(given) == bufferHandleGetPtr(block));
  isoMsgFree(given);
  CHECK(bufferHandleGetPtr(block) == nullptr);
  CHECK(isoMsgAlloc(ISOMSG_MAX_LENGTH + 1, 0) == nullptr);
  isoMsgFree(small);
  isoMsgFree(large);
  isoMsgFree(nullptr);
}

TEST_CASE("a clone is an independent copy") {
  IsoMsgHandle original = isoMsgAlloc(100, 0);
  IsoMsg* m = isoMsg(original);
  m->status = 1;
  m->priority = 3;
  m->pgn = 0xE700;
  m->source = 0x26;
  m->destination = 0x80;
  m->sourceHandle = 4;
  m->destinationHandle = 300;
  for (int i = 0; i < 100; ++i) isoMsgData(original)[i] = static_cast<uint8_t>(i);
  IsoMsgHandle copy = isoMsgClone(original);
  isoMsgData(original)[0] = 0xAA;
  const IsoMsg* c = isoMsg(copy);
  CHECK((c->status == 1 && c->priority == 3 && c->pgn == 0xE700 && c->source == 0x26 && c->destination == 0x80 &&
         c->sourceHandle == 4 && c->destinationHandle == 300 && c->length == 100));
  CHECK(isoMsgData(copy)[0] == 0);
  CHECK(isoMsgData(copy)[99] == 99);
  isoMsgFree(original);
  isoMsgFree(copy);
}

TEST_CASE("a probe request of its level turns into its reply and anything else stays as it is") {
  struct Case {
    uint8_t status;
    uint32_t pgn;
    uint8_t byte0;
    uint8_t level;
    uint32_t length;
    bool turns;
  };
  const Case cases[] = {
      {0, 0xEF00, 0xFE, 1, 7, true},  {0, 0xEF00, 0xFE, 2, 7, false}, {1, 0xEF00, 0xFE, 1, 7, false},
      {0, 0xEA00, 0xFE, 1, 7, false}, {0, 0xEF00, 0xFF, 1, 7, false}, {0, 0xEF00, 0xFE, 1, 1, false},
  };
  for (const Case& c : cases) {
    IsoMsgHandle h = isoMsgAlloc(c.length, 0);
    IsoMsg* m = isoMsg(h);
    m->status = c.status;
    m->pgn = c.pgn;
    m->source = 0x80;
    m->destination = 0x26;
    m->sourceHandle = 256;
    m->destinationHandle = 3;
    const uint8_t bytes[7] = {c.byte0, c.level, 9, 1, 2, 3, 4};
    std::memcpy(isoMsgData(h), bytes, c.length);
    CHECK(isoMsgTurnProbe(1, h) == c.turns);
    if (c.turns) {
      CHECK((isoMsgData(h)[0] == 0xFF && isoMsgData(h)[1] == 1));
      CHECK((m->source == 0x26 && m->destination == 0x80 && m->sourceHandle == 3 && m->destinationHandle == 256));
    } else {
      CHECK((isoMsgData(h)[0] == c.byte0 && m->source == 0x80 && m->sourceHandle == 256));
    }
    isoMsgFree(h);
  }
}

TEST_CASE("flushing a mailbox frees every message in it") {
  TRtkMailbox box = nullptr;
  REQUIRE(rtkMailboxCreate(&box, 10));
  const uint16_t used = isoMsgPoolUsed();
  for (int i = 0; i < 5; ++i) rtkMailboxPut(&box, isoMsgAlloc(i * 5, 0));
  isoMsgFlushQueue(&box);
  CHECK(rtkMailboxCount(&box) == 0);
  CHECK(isoMsgPoolUsed() == used);
  rtkMailboxDelete(&box);
}

TEST_CASE("identifiers split into priority and PGN and destination and source and are put together again") {
  struct Case {
    uint32_t id;
    uint8_t priority;
    uint32_t pgn;
    uint8_t destination;
    uint8_t source;
  };
  const Case cases[] = {
      {0x18EA2680, 6, 0xEA00, 0x26, 0x80},  // PDU1: the low byte is the destination
      {0x18FECA80, 6, 0xFECA, 0xFF, 0x80},  // PDU2: always to all
      {0x1CEBFF26, 7, 0xEB00, 0xFF, 0x26},
      {0x1BECFF26, 6, 0x1EC00, 0xFF, 0x26},  // data page kept, extended data page ignored
      {0x0CEF2680, 3, 0xEF00, 0x26, 0x80},
  };
  for (const Case& c : cases) {
    CAPTURE(c.id);
    const IsoFrameFields f = isoFrameDecode(c.id);
    CHECK((f.priority == c.priority && f.pgn == c.pgn && f.destination == c.destination && f.source == c.source));
    CHECK(isoFrameIdentifier(f.priority, f.pgn, f.destination, f.source) == (c.id & ~0x02000000u));
  }
  // PDU2 keeps its own low byte whatever the destination; PGN bits beyond the field are not sent.
  CHECK(isoFrameIdentifier(6, 0xFECA, 0x26, 0x80) == 0x18FECA80u);
  CHECK(isoFrameIdentifier(6, 0x3FECA, 0x26, 0x80) == 0x19FECA80u);
}

TEST_CASE("loop statistics leave the gaps and the average alone for the first ten seconds") {
  for (int32_t t = 0; t < 10000; t += 100) loopStatsUpdateAt(t);
  CHECK(loopStats().smallestGapMs == 99999);
  CHECK(loopStats().largestGapMs == 0);
  CHECK(loopStats().averagePeriodMs == 0);
  for (int32_t t = 10000; t < 21000; t += 100) loopStatsUpdateAt(t);
  loopStatsUpdateAt(21150);
  CHECK(loopStats().smallestGapMs == 100);
  CHECK(loopStats().largestGapMs == 250);
  CHECK(loopStats().averagePeriodMs == 100);
}

}  // TEST_SUITE
