// The message pool: records in a static block pool, payload buffers on the block heap.
#include "protocol/ISO11783/base/src/buffers/isoMsg.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

#include "sw_drv/RTkernel/linux/src/bufferHandle.h"
#include "sw_drv/RTkernel/linux/src/threadfunc.h"

namespace {

constexpr size_t kPoolBytes = 16384;  // 511 records of 24 bytes with the pool's headers
constexpr uint32_t kNone = 0xFFFFFFFFu;

// The records are laid out by the block pool once and then kept on a free list of their own
// without a lock: every routed frame allocates and frees records on several real-time threads at
// once (the receive thread clones one per client, each client's forwarding thread frees its
// copy), and a lock there hands itself from thread to thread through the kernel.
struct TPool {
  alignas(8) unsigned char memory[kPoolBytes];
  TRtkBlockPool pool = nullptr;
  std::vector<TRtkBlock> records;  // every record, sorted by address: a handle's index
  std::unique_ptr<std::atomic<uint32_t>[]> next;  // the free list's link of each index
  // The top of the free list: the index in the low half, a count of changes in the high half,
  // so that a record taken and given back while another thread looked at it is noticed.
  std::atomic<uint64_t> top{kNone};
  // One count per record that is free and not promised to an allocation under way: taking a
  // count first means the list is never empty for the taker, so the form without waiting can
  // never be caught by another thread taking the last record between a check and the take.
  threadfunc::semaphore* free = nullptr;
  std::atomic<uint32_t> lowestFree{0};
};

void pushFree(TPool& p, uint32_t index) {
  uint64_t seen = p.top.load(std::memory_order_relaxed);
  uint64_t wanted;
  do {
    p.next[index].store(static_cast<uint32_t>(seen), std::memory_order_relaxed);
    wanted = ((seen >> 32) + 1) << 32 | index;
  } while (!p.top.compare_exchange_weak(seen, wanted, std::memory_order_release, std::memory_order_relaxed));
}

// Only after a count was taken from p.free, so the list holds a record.
TRtkBlock popFree(TPool& p) {
  uint64_t seen = p.top.load(std::memory_order_acquire);
  for (;;) {
    const uint32_t index = static_cast<uint32_t>(seen);
    if (index == kNone) return nullptr;
    const uint64_t wanted = ((seen >> 32) + 1) << 32 | p.next[index].load(std::memory_order_relaxed);
    if (p.top.compare_exchange_weak(seen, wanted, std::memory_order_acquire, std::memory_order_acquire)) {
      return p.records[index];
    }
  }
}

void noteLowest(TPool& p) {
  const int32_t value = p.free->value();
  const uint32_t now = value < 0 ? 0 : static_cast<uint32_t>(value);
  uint32_t lowest = p.lowestFree.load(std::memory_order_relaxed);
  while (now < lowest && !p.lowestFree.compare_exchange_weak(lowest, now, std::memory_order_relaxed)) {
  }
}

TPool& pool() {
  static TPool* instance = [] {
    auto* made = new TPool;  // lives as long as the process: every thread may still hold a message
    made->pool = rtkBlockPoolInit(made->memory, sizeof made->memory, sizeof(IsoMsg));
    for (uint16_t n = rtkBlockPoolFree(made->pool); n > 0; --n) made->records.push_back(rtkBlockAlloc(made->pool));
    std::sort(made->records.begin(), made->records.end());
    made->next.reset(new std::atomic<uint32_t>[made->records.size()]);
    for (uint32_t i = 0; i < made->records.size(); ++i) pushFree(*made, i);
    made->free = new threadfunc::semaphore(static_cast<uint32_t>(made->records.size()));
    made->lowestFree.store(static_cast<uint32_t>(made->records.size()));
    return made;
  }();
  return *instance;
}

// The index of a record of the pool; kNone for anything else.
uint32_t indexOf(const TPool& p, TRtkBlock record) {
  const auto at = std::lower_bound(p.records.begin(), p.records.end(), record);
  return at != p.records.end() && *at == record ? static_cast<uint32_t>(at - p.records.begin()) : kNone;
}

uint16_t blockOf(const IsoMsg* record) {
  uint16_t block;
  std::memcpy(&block, record->payload, sizeof block);
  return block;
}

void setBlock(IsoMsg* record, uint16_t block) { std::memcpy(record->payload, &block, sizeof block); }

}  // namespace

bool isoMsgPoolReady() { return pool().pool != nullptr && !pool().records.empty(); }

IsoMsg* isoMsg(IsoMsgHandle message) { return static_cast<IsoMsg*>(rtkBlockData(message)); }

IsoMsgHandle isoMsgAllocEx(uint32_t length, uint16_t block, bool wait) {
  if (!isoMsgPoolReady() || length > ISOMSG_MAX_LENGTH) return nullptr;
  uint16_t own = 0;
  if (length > ISOMSG_INLINE && block == 0) {
    own = bufferHandleAlloc(length);
    while (own == 0 && wait) {
      rtkDelay(10);
      own = bufferHandleAlloc(length);
    }
    if (own == 0) return nullptr;
    block = own;
  }
  TPool& p = pool();
  TRtkBlock record = nullptr;
  if (wait) {
    p.free->wait();
    record = popFree(p);
  } else if (p.free->tryWait()) {
    record = popFree(p);
  }
  if (record != nullptr) noteLowest(p);
  if (record == nullptr) {
    bufferHandleFree(own);
    return nullptr;
  }
  IsoMsg* m = isoMsg(record);
  m->status = ISOMSG_NO_REPORT;
  m->length = length;
  if (length > ISOMSG_INLINE) setBlock(m, block);
  return record;
}

IsoMsgHandle isoMsgAlloc(uint32_t length, uint16_t block) { return isoMsgAllocEx(length, block, true); }

void isoMsgFree(IsoMsgHandle message) {
  IsoMsg* m = isoMsg(message);
  if (m == nullptr) return;
  if (m->length > ISOMSG_INLINE) bufferHandleFree(blockOf(m));
  TPool& p = pool();
  const uint32_t index = indexOf(p, message);
  if (index == kNone) return;  // not a record of the pool
  pushFree(p, index);
  p.free->post();
}

uint8_t* isoMsgData(IsoMsgHandle message) {
  IsoMsg* m = isoMsg(message);
  if (m == nullptr) return nullptr;
  if (m->length <= ISOMSG_INLINE) return m->payload;
  return static_cast<uint8_t*>(bufferHandleGetPtr(blockOf(m)));
}

IsoMsgHandle isoMsgClone(IsoMsgHandle message) {
  const IsoMsg* original = isoMsg(message);
  if (original == nullptr) return nullptr;
  IsoMsgHandle copy = isoMsgAlloc(original->length, 0);
  IsoMsg* c = isoMsg(copy);
  if (c == nullptr) return nullptr;
  c->status = original->status;
  c->priority = original->priority;
  c->destinationHandle = original->destinationHandle;
  c->sourceHandle = original->sourceHandle;
  c->destination = original->destination;
  c->source = original->source;
  c->pgn = original->pgn;
  const uint8_t* from = isoMsgData(message);
  uint8_t* to = isoMsgData(copy);
  if (from != nullptr && to != nullptr && original->length > 0) std::memcpy(to, from, original->length);
  return copy;
}

void isoMsgFlushQueue(TRtkMailbox* mailbox) {
  for (;;) {
    void* taken = nullptr;
    rtkEnterCritical();
    const bool got = rtkMailboxTryGet(mailbox, &taken);
    rtkLeaveCritical();
    if (!got) return;
    isoMsgFree(taken);
  }
}

uint16_t isoMsgPoolFree() {
  const int32_t value = pool().free->value();
  return static_cast<uint16_t>(value < 0 ? 0 : value);
}
uint16_t isoMsgPoolUsed() { return static_cast<uint16_t>(pool().records.size() - isoMsgPoolFree()); }
uint16_t isoMsgPoolMaxUsed() { return static_cast<uint16_t>(pool().records.size() - pool().lowestFree.load()); }
void isoMsgPoolResetMax() { pool().lowestFree.store(isoMsgPoolFree()); }

bool isoMsgIsProbe(uint8_t level, IsoMsgHandle message) {
  const IsoMsg* m = isoMsg(message);
  if (m == nullptr || m->status != ISOMSG_NO_REPORT || m->pgn != ISO_PGN_PROPRIETARY_A || m->length < 2) return false;
  const uint8_t* data = isoMsgData(message);
  return data != nullptr && data[0] == ISO_PROBE_REQUEST && data[1] == level;
}

bool isoMsgTurnProbe(uint8_t level, IsoMsgHandle message) {
  if (!isoMsgIsProbe(level, message)) return false;
  IsoMsg* m = isoMsg(message);
  uint8_t* data = isoMsgData(message);
  data[0] = ISO_PROBE_REPLY;
  const uint8_t address = m->destination;
  m->destination = m->source;
  m->source = address;
  const uint16_t handle = m->destinationHandle;
  m->destinationHandle = m->sourceHandle;
  m->sourceHandle = handle;
  return true;
}
