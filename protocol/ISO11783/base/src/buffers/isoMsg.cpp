// The message pool: records in a static block pool, payload buffers on the block heap.
#include "protocol/ISO11783/base/src/buffers/isoMsg.h"

#include <cstring>

#include "sw_drv/RTkernel/linux/src/bufferHandle.h"
#include "sw_drv/RTkernel/linux/src/threadfunc.h"

namespace {

constexpr size_t kPoolBytes = 16384;  // 511 records of 24 bytes with the pool's headers

struct TPool {
  alignas(8) unsigned char memory[kPoolBytes];
  TRtkBlockPool pool = nullptr;
  // One count per record that is free and not promised to an allocation under way: taking a
  // count first means the pool's own allocation never waits, so the form without waiting can
  // never be caught by another thread taking the last record between a check and the take.
  threadfunc::semaphore* free = nullptr;
};

TPool& pool() {
  static TPool* instance = [] {
    auto* made = new TPool;  // lives as long as the process: every thread may still hold a message
    made->pool = rtkBlockPoolInit(made->memory, sizeof made->memory, sizeof(IsoMsg));
    made->free = new threadfunc::semaphore(rtkBlockPoolFree(made->pool));
    return made;
  }();
  return *instance;
}

uint16_t blockOf(const IsoMsg* record) {
  uint16_t block;
  std::memcpy(&block, record->payload, sizeof block);
  return block;
}

void setBlock(IsoMsg* record, uint16_t block) { std::memcpy(record->payload, &block, sizeof block); }

}  // namespace

bool isoMsgPoolReady() { return pool().pool != nullptr; }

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
  TRtkBlock record = nullptr;
  rtkSchedulerLock();
  if (wait) {
    pool().free->wait();
    record = rtkBlockAlloc(pool().pool);
  } else if (pool().free->tryWait()) {
    record = rtkBlockAlloc(pool().pool);
  }
  rtkSchedulerUnlock();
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
  rtkBlockFree(message);
  pool().free->post();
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

uint16_t isoMsgPoolFree() { return rtkBlockPoolFree(pool().pool); }
uint16_t isoMsgPoolUsed() { return rtkBlockPoolUsed(pool().pool); }
uint16_t isoMsgPoolMaxUsed() { return rtkBlockPoolMaxUsed(pool().pool); }
void isoMsgPoolResetMax() { rtkBlockPoolResetMax(pool().pool); }

bool isoMsgTurnProbe(uint8_t level, IsoMsgHandle message) {
  IsoMsg* m = isoMsg(message);
  if (m == nullptr || m->status != ISOMSG_NO_REPORT || m->pgn != ISO_PGN_PROPRIETARY_A || m->length < 2) return false;
  uint8_t* data = isoMsgData(message);
  if (data == nullptr || data[0] != ISO_PROBE_REQUEST || data[1] != level) return false;
  data[0] = ISO_PROBE_REPLY;
  const uint8_t address = m->destination;
  m->destination = m->source;
  m->source = address;
  const uint16_t handle = m->destinationHandle;
  m->destinationHandle = m->sourceHandle;
  m->sourceHandle = handle;
  return true;
}
