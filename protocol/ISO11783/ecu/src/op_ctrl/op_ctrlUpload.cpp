// The object-pool upload: one step at a time over the state word (memory, transfer, load, End of Object Pool) and the end of each transfer.
#include <algorithm>

#include "base/src/debuglog/cdebug.h"
#include "protocol/ISO11783/ecu/src/conmanws/conmanwsIsobusMux.h"
#include "protocol/ISO11783/ecu/src/op_ctrl/op_ctrlState.h"
#include "protocol/ISO11783/ecu/src/vtclient/vtclientEvents.h"
#include "protocol/ISO11783/ecu/src/vtcmd/vtcmd.h"
#include "protocol/ISO11783/objpool/src/helpers/poolHelpers.h"
#include "protocol/ISO11783/objpool/src/language/xlate.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjWorkingSet.h"
#include "protocol/ISO11783/objpool/src/records/objectRecords.h"
#include "sw_drv/RTkernel/linux/src/bufferHandle.h"

using namespace opctrl;

namespace {

constexpr uint32_t kMemoryBits = OPCTRL_SF_MEMORY_REQUESTED | OPCTRL_SF_MEMORY_GRANTED;
// A failed transfer goes again at once three times in a row; after that the tries wait 1, 2, 4 ...
// seconds, 30 at most, and go on so for as long as the connection lasts.
constexpr uint32_t kQuickRetries = 3;
constexpr uint32_t kLongestRetryWaitS = 30;

void noteTransferResult(bool success) {
  TModule& m = state();
  if (success) {
    m.failedInARow = 0;
    return;
  }
  if (++m.failedInARow <= kQuickRetries) return;
  const uint32_t doublings = std::min<uint32_t>(m.failedInARow - kQuickRetries - 1, 5);
  m.retryWaitS = std::min<uint32_t>(1u << doublings, kLongestRetryWaitS);
  CDEBUG_LOGF(LEV_WARNING, kCategory, "Pool transfer failed %u times in a row: the next try in %u s", m.failedInARow,
              m.retryWaitS);
}

// The transfer of a pool that was granted memory: the memory bits go, the pending bit becomes
// the sending bit.
void startTransfer(uint32_t pending, uint32_t sending) {
  clearFlags(kMemoryBits | pending);
  setFlags(sending);
}

enum class TTransfer { Sent, Failed, Unpackable };

TTransfer transfer(ObjectPool* pool) {
  if (pool == nullptr) return TTransfer::Failed;
  const uint32_t size = isoobjGetPoolSize(pool, true);
  const uint16_t handle = bufferHandleAlloc(size);
  uint8_t* bytes = static_cast<uint8_t*>(bufferHandleGetPtr(handle));
  if (handle == 0 || bytes == nullptr) {
    bufferHandleFree(handle);
    CDEBUG_LOGF(LEV_WARNING, kCategory, "No buffer for a pool transfer of %u bytes", size);
    return TTransfer::Failed;
  }
  if (isoobjPackPool(pool, bytes, true) == nullptr) {
    bufferHandleFree(handle);
    CDEBUG_LOG(LEV_WARNING, kCategory,
               "Pool could not be packed for its transfer: not tried again until the pool is replaced");
    return TTransfer::Unpackable;
  }
  watchTransfer(bytes, size);
  // The connection manager frees the handle.
  return conmanwsIsobusMux::conmanwsSendToVt(kWs, size, 1, nullptr, handle) ? TTransfer::Sent : TTransfer::Failed;
}

// A transfer that could not even be handed on ends as a failed one; one that could not be
// packed also keeps its pool from being asked for again.
void transferOrFail(ObjectPool* pool, uint32_t pending) {
  const TTransfer result = transfer(pool);
  if (result == TTransfer::Sent) return;
  if (result == TTransfer::Unpackable) state().unpackable = pending;
  op_ctrlObjPoolTxDone(false);
}

bool uploadMainPool() {
  TModule& m = state();
  if (!anyFlag(OPCTRL_SF_MEMORY_REQUESTED)) {
    CDEBUG_LOG(LEV_DEBUG, kCategory, "Request memory for main pool");
    if (!m.PrepackBuffer.empty()) {
      CDEBUG_LOGF(LEV_DEBUG, kCategory, "Prepack memReq: %u", static_cast<unsigned>(m.PrepackBuffer.size()));
      op_ctrlSendGetMemory(static_cast<uint32_t>(m.PrepackBuffer.size() - 1));
    } else {
      op_ctrlRequestMemory(m.ObjPool.get());
    }
    return true;
  }
  if (!anyFlag(OPCTRL_SF_MEMORY_GRANTED)) return true;
  CDEBUG_LOG(LEV_DEBUG, kCategory, "Upload main pool");
  startTransfer(OPCTRL_SF_MAIN_POOL_PENDING, OPCTRL_SF_MAIN_POOL_SENDING);
  if (!m.PrepackBuffer.empty()) {
    CDEBUG_LOGF(LEV_DEBUG, kCategory, "Prepack send  : %u", static_cast<unsigned>(m.PrepackBuffer.size()));
    std::vector<uint8_t> bytes;
    bytes.swap(m.PrepackBuffer);
    watchTransfer(bytes.data(), static_cast<uint32_t>(bytes.size()));
    if (!conmanwsIsobusMux::conmanwsSendToVt(kWs, static_cast<uint32_t>(bytes.size()), 1, bytes.data(), 0))
      op_ctrlObjPoolTxDone(false);
  } else {
    transferOrFail(m.ObjPool.get(), OPCTRL_SF_MAIN_POOL_PENDING);
  }
  return true;
}

bool uploadLanguagePool() {
  TModule& m = state();
  if (!m.LangPool) {
    CDEBUG_LOG(LEV_DEBUG, kCategory, "Create language pool");
    CreateLanguagePool(m.VtLanguageRecord.languageCode);
  }
  if (!m.LangPool) {
    clearFlags(OPCTRL_SF_LANGUAGE_POOL_PENDING);
    return UploadPool();
  }
  if (!anyFlag(OPCTRL_SF_MEMORY_REQUESTED)) {
    CDEBUG_LOG(LEV_DEBUG, kCategory, "Request memory for language pool");
    op_ctrlRequestMemory(m.LangPool.get());
  } else if (anyFlag(OPCTRL_SF_MEMORY_GRANTED)) {
    CDEBUG_LOG(LEV_DEBUG, kCategory, "Upload language pool");
    startTransfer(OPCTRL_SF_LANGUAGE_POOL_PENDING, OPCTRL_SF_LANGUAGE_POOL_SENDING);
    transferOrFail(m.LangPool.get(), OPCTRL_SF_LANGUAGE_POOL_PENDING);
  }
  return true;
}

bool uploadWorkingSetObject() {
  TModule& m = state();
  if (!anyFlag(OPCTRL_SF_MEMORY_REQUESTED)) {
    isoobjWorkingSet* ws = m.ObjPool ? m.ObjPool->GetWorkingSetObject(false) : nullptr;
    if (ws == nullptr) return true;
    // Holds the main pool's object without owning it.
    m.WsObjPool.reset(new ObjectPool(kWs, 1, false));
    if (!m.WsObjPool->AddNewObject(ws->getObjectId(), ws) || !m.WsObjPool->MergeNewObjects()) {
      m.WsObjPool.reset();
      return true;
    }
    CDEBUG_LOG(LEV_DEBUG, kCategory, "Request memory for WS obj pool");
    op_ctrlRequestMemory(m.WsObjPool.get());
  } else if (anyFlag(OPCTRL_SF_MEMORY_GRANTED)) {
    CDEBUG_LOG(LEV_DEBUG, kCategory, "Upload WS obj pool");
    startTransfer(OPCTRL_SF_WS_OBJECT_PENDING, OPCTRL_SF_WS_OBJECT_SENDING);
    // The packed bytes are in the transfer's buffer: the holding pool can go at once.
    std::unique_ptr<ObjectPool> pool(std::move(m.WsObjPool));
    if (!pool) {
      // Granted memory for a pool that is gone (a request repeated for the main pool): ask again.
      clearFlags(OPCTRL_SF_WS_OBJECT_SENDING);
      setFlags(OPCTRL_SF_WS_OBJECT_PENDING);
      return UploadPool();
    }
    transferOrFail(pool.get(), OPCTRL_SF_WS_OBJECT_PENDING);
  }
  return true;
}

bool uploadSubPool() {
  TModule& m = state();
  if (!anyFlag(OPCTRL_SF_MEMORY_REQUESTED)) {
    CDEBUG_LOG(LEV_DEBUG, kCategory, "Request memory for sub pool");
    op_ctrlRequestMemory(m.SubPool.get());
  } else if (anyFlag(OPCTRL_SF_MEMORY_GRANTED)) {
    CDEBUG_LOG(LEV_DEBUG, kCategory, "Upload sub pool");
    startTransfer(OPCTRL_SF_SUB_POOL_PENDING, OPCTRL_SF_SUB_POOL_SENDING);
    transferOrFail(m.SubPool.get(), OPCTRL_SF_SUB_POOL_PENDING);
  }
  return true;
}

}  // namespace

bool UploadPool() {
  logFlags(__func__);
  if (!allFlags(OPCTRL_SF_VERSIONS_CHECKED | OPCTRL_SF_POOL_FINALIZED)) return false;
  if (allFlags(OPCTRL_SF_VERSION_MATCH | OPCTRL_SF_LOAD_ALLOWED)) {
    if (!anyFlag(OPCTRL_SF_LOAD_REQUESTED)) {
      CDEBUG_LOG(LEV_DEBUG, kCategory, "Load main pool from NV mem");
      askToLoad();
    }
    return true;
  }
  // One transfer at a time, and End of Object Pool only after the last one: the end of the
  // running transfer comes back here.
  if (anyFlag(OPCTRL_SF_SENDING_MASK)) return true;
  // Nothing goes after a pool that could not be packed, nor End of Object Pool without it.
  if (anyFlag(state().unpackable)) return true;
  // A transfer that failed again and again waits for its next try (transferTick).
  if (state().retryWaitS != 0) return true;
  if (anyFlag(OPCTRL_SF_MAIN_POOL_PENDING)) return uploadMainPool();
  if (anyFlag(OPCTRL_SF_LANGUAGE_POOL_PENDING)) return uploadLanguagePool();
  if (anyFlag(OPCTRL_SF_WS_OBJECT_PENDING)) return uploadWorkingSetObject();
  if (anyFlag(OPCTRL_SF_SUB_POOL_PENDING)) return uploadSubPool();
  CDEBUG_LOG(LEV_DEBUG, kCategory, "Send End Of Object Pool");
  state().EoopResendsLeft = 3;
  op_ctrlSendEndOfObjectPool();
  return true;
}

void op_ctrlObjPoolTxDone(bool success) {
  TModule& m = state();
  if (success) {
    if (anyFlag(OPCTRL_SF_MAIN_POOL_SENDING)) {
      clearFlags(OPCTRL_SF_MAIN_POOL_SENDING);
      CDEBUG_LOG(LEV_DEBUG, kCategory, "Main pool upload done.");
      setFlags(OPCTRL_SF_LANGUAGE_POOL_PENDING);
      m.UploadedLanguageCode = kXlateEnglish;
    } else if (anyFlag(OPCTRL_SF_LANGUAGE_POOL_SENDING)) {
      clearFlags(OPCTRL_SF_LANGUAGE_POOL_SENDING);
      m.UploadedLanguageCode = xlateGetLanguageCode();
      CDEBUG_LOGF(LEV_DEBUG, kCategory, "Language upload done. Language code: %x %s", m.UploadedLanguageCode,
                  languageLetters(m.UploadedLanguageCode).c_str());
    } else if (anyFlag(OPCTRL_SF_WS_OBJECT_SENDING)) {
      clearFlags(OPCTRL_SF_WS_OBJECT_SENDING);
      CDEBUG_LOG(LEV_DEBUG, kCategory, "WS object upload done.");
    } else if (anyFlag(OPCTRL_SF_SUB_POOL_SENDING)) {
      clearFlags(OPCTRL_SF_SUB_POOL_SENDING);
      CDEBUG_LOG(LEV_DEBUG, kCategory, "Sub-pool upload done.");
      m.SubPool.reset();
    }
  } else {
    struct {
      uint32_t sending, pending;
      const char* text;
    } const kinds[] = {{OPCTRL_SF_MAIN_POOL_SENDING, OPCTRL_SF_MAIN_POOL_PENDING, "Main pool upload failed."},
                       {OPCTRL_SF_WS_OBJECT_SENDING, OPCTRL_SF_WS_OBJECT_PENDING, "WS object upload failed."},
                       {OPCTRL_SF_LANGUAGE_POOL_SENDING, OPCTRL_SF_LANGUAGE_POOL_PENDING, "Language upload failed."},
                       {OPCTRL_SF_SUB_POOL_SENDING, OPCTRL_SF_SUB_POOL_PENDING, "Sub-pool upload failed."}};
    for (const auto& kind : kinds) {
      if (!anyFlag(kind.sending)) continue;
      clearFlags(kind.sending);
      setFlags(kind.pending);
      CDEBUG_LOG(LEV_DEBUG, kCategory, kind.text);
      break;
    }
  }
  if (!anyFlag(OPCTRL_SF_SENDING_MASK)) endTransfer();
  noteTransferResult(success);
  UploadPool();
}

void opctrl::uploadInsteadOfLoad(const char* why) {
  if (!anyFlag(OPCTRL_SF_LOAD_REQUESTED)) return;
  CDEBUG_LOGF(LEV_WARNING, kCategory, "%s: the pool is uploaded instead of loaded", why);
  versionAnswered();
  clearFlags(OPCTRL_SF_LOAD_REQUESTED | OPCTRL_SF_VERSION_MATCH);
  setFlags(OPCTRL_SF_MAIN_POOL_PENDING);
  UploadPool();
}

void op_ctrlRequestMemory(ObjectPool* pool) {
  if (pool == nullptr) return;
  const uint32_t size = isoobjGetPoolSize(pool, true);
  op_ctrlSendGetMemory(size > 0 ? size - 1 : 0);
}

void op_ctrlSendGetMemory(uint32_t bytes) {
  vtclientTimerStart(vtclientEvents().memoryRequestTimeout, kRequestTimeoutMs);
  setFlags(OPCTRL_SF_MEMORY_REQUESTED);
  TIsoCommand c;
  c.functionCode = IsoVtCode::kGetMemory;
  c.getMemory.memoryRequired = bytes;
  vtcmdSend(kWs, 0, c);
}

bool op_ctrlTransferPool(ObjectPool* pool) { return transfer(pool) == TTransfer::Sent; }

void op_ctrlSendEndOfObjectPool() {
  state().EoopStatusCount = 0;
  setFlags(OPCTRL_SF_EOOP_PENDING);
  TIsoCommand c;
  c.functionCode = IsoVtCode::kEndOfObjectPool;
  vtcmdSend(kWs, 0, c);
}
