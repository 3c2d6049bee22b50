// Pools of fixed-size blocks laid into caller memory, with a waiting allocation.
//
// The layout uses 32-bit words on every machine, as on the 32-bit target: links are byte offsets
// from the pool's start instead of pointers, and the header names its semaphore and lock by an
// index into a process-wide table. A given memory size so holds the same number of blocks here
// and there. Fields are read and written with memcpy, since the caller's memory need not be
// aligned.
#include <cstring>
#include <deque>
#include <mutex>

#include "sw_drv/RTkernel/linux/src/rtkernel.h"
#include "sw_drv/RTkernel/linux/src/threadfunc.h"

namespace {

constexpr size_t kHeaderSize = 20;
constexpr size_t kBlockHeaderSize = 8;
constexpr size_t kCountOffset = 0;
constexpr size_t kHeadOffset = 4;
constexpr size_t kLowestOffset = 8;
constexpr size_t kSemaphoreOffset = 12;
constexpr size_t kLockOffset = 16;
constexpr size_t kBlockNextOffset = 0;
constexpr size_t kBlockPoolOffset = 4;
constexpr uint32_t kMaxBlocks = 65535;  // the counts are handed out as 16-bit numbers

struct PoolSync {
  explicit PoolSync(uint32_t blocks) : freeBlocks(blocks) {}
  threadfunc::semaphore freeBlocks;
  threadfunc::mutex lock;
};

// Pool synchronisation objects, kept for the rest of the process (pools have no delete).
struct PoolSyncTable {
  std::mutex lock;
  std::deque<PoolSync*> entries;
};

PoolSyncTable& syncTable() {
  static PoolSyncTable* table = new PoolSyncTable;
  return *table;
}

uint32_t load(const void* base, size_t offset) {
  uint32_t value;
  std::memcpy(&value, static_cast<const char*>(base) + offset, sizeof value);
  return value;
}

void store(void* base, size_t offset, uint32_t value) {
  std::memcpy(static_cast<char*>(base) + offset, &value, sizeof value);
}

PoolSync* syncOf(const void* pool) {
  const uint32_t index = load(pool, kSemaphoreOffset);
  PoolSyncTable& table = syncTable();
  std::lock_guard<std::mutex> guard(table.lock);
  if (index == 0 || index > table.entries.size()) return nullptr;
  return table.entries[index - 1];
}

char* bytes(void* pointer) { return static_cast<char*>(pointer); }

}  // namespace

TRtkBlockPool rtkBlockPoolInit(void* memory, size_t size, uint16_t blockSize) {
  if (memory == nullptr) return nullptr;
  // All sizes in size_t: a 16-bit stride would wrap for large blocks and lay overlapping blocks.
  const size_t stride = static_cast<size_t>(blockSize) + kBlockHeaderSize;
  if (size <= stride + kHeaderSize) return nullptr;
  if (static_cast<uint64_t>(size) > UINT32_MAX) size = UINT32_MAX;  // offsets are 32-bit words

  uint32_t head = 0;
  uint32_t count = 0;
  size_t remaining = size - kHeaderSize;
  size_t offset = kHeaderSize;
  while (stride <= remaining && count < kMaxBlocks) {
    store(memory, offset + kBlockNextOffset, head);
    store(memory, offset + kBlockPoolOffset, static_cast<uint32_t>(offset));
    head = static_cast<uint32_t>(offset);
    remaining -= stride;
    offset += stride;
    ++count;
  }

  auto* sync = new PoolSync(count);
  uint32_t index;
  {
    PoolSyncTable& table = syncTable();
    std::lock_guard<std::mutex> guard(table.lock);
    table.entries.push_back(sync);
    index = static_cast<uint32_t>(table.entries.size());
  }
  store(memory, kCountOffset, count);
  store(memory, kHeadOffset, head);
  store(memory, kLowestOffset, count);
  store(memory, kSemaphoreOffset, index);
  store(memory, kLockOffset, index);
  return memory;
}

TRtkBlock rtkBlockAlloc(TRtkBlockPool pool) {
  if (pool == nullptr) return nullptr;
  PoolSync* sync = syncOf(pool);
  if (sync == nullptr) return nullptr;
  sync->freeBlocks.wait();
  sync->lock.lock();
  const int32_t stillFree = sync->freeBlocks.value();
  if (stillFree >= 0 && static_cast<uint32_t>(stillFree) < load(pool, kLowestOffset)) {
    store(pool, kLowestOffset, static_cast<uint32_t>(stillFree));
  }
  const uint32_t offset = load(pool, kHeadOffset);
  store(pool, kHeadOffset, load(pool, offset + kBlockNextOffset));
  sync->lock.unlock();
  return bytes(pool) + offset;
}

void rtkBlockFree(TRtkBlock block) {
  if (block == nullptr) return;
  const uint32_t offset = load(block, kBlockPoolOffset);
  if (offset < kHeaderSize) return;  // not a block of a pool
  void* pool = bytes(block) - offset;
  PoolSync* sync = syncOf(pool);
  if (sync == nullptr) return;
  sync->lock.lock();
  store(block, kBlockNextOffset, load(pool, kHeadOffset));
  store(pool, kHeadOffset, offset);
  sync->lock.unlock();
  sync->freeBlocks.post();
}

void* rtkBlockData(TRtkBlock block) { return block == nullptr ? nullptr : bytes(block) + kBlockHeaderSize; }

uint16_t rtkBlockPoolFree(TRtkBlockPool pool) {
  if (pool == nullptr) return 0;
  PoolSync* sync = syncOf(pool);
  return sync == nullptr ? 0 : static_cast<uint16_t>(sync->freeBlocks.value());
}

uint16_t rtkBlockPoolUsed(TRtkBlockPool pool) {
  if (pool == nullptr) return 0;
  return static_cast<uint16_t>(load(pool, kCountOffset) - rtkBlockPoolFree(pool));
}

uint16_t rtkBlockPoolMaxUsed(TRtkBlockPool pool) {
  if (pool == nullptr) return 0;
  PoolSync* sync = syncOf(pool);
  if (sync == nullptr) return 0;
  sync->lock.lock();
  const uint32_t maxUsed = load(pool, kCountOffset) - load(pool, kLowestOffset);
  sync->lock.unlock();
  return static_cast<uint16_t>(maxUsed);
}

void rtkBlockPoolResetMax(TRtkBlockPool pool) {
  if (pool == nullptr) return;
  PoolSync* sync = syncOf(pool);
  if (sync == nullptr) return;
  sync->lock.lock();
  store(pool, kLowestOffset, static_cast<uint32_t>(sync->freeBlocks.value()));
  sync->lock.unlock();
}
