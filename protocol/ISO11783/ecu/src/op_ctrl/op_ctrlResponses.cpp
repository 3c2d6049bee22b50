// The pool control's receiver: the VT's answers to its requests and the VT Status that times End of Object Pool.
#include "base/src/debuglog/cdebug.h"
#include "protocol/ISO11783/ecu/src/conmanws/conmanwsIsobusMux.h"
#include "protocol/ISO11783/ecu/src/op_ctrl/op_ctrlState.h"
#include "protocol/ISO11783/ecu/src/vtclient/vtclientEvents.h"
#include "protocol/ISO11783/ecu/src/vtcmd/vtcmd.h"
#include "protocol/ISO11783/objpool/src/language/xlate.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjFontAttrib.h"
#include "platform/linux/base/src/files/persistentObject.h"

using namespace opctrl;

namespace {

constexpr uint8_t kBusyParsingPool = 0x10;
constexpr uint32_t kStatusesBeforeResend = 2;
constexpr uint32_t kNoPoolStatuses = 2;

void getVersionsResponse(TIsoCommand& r) {
  TIsoGetVersions& v = r.getVersions;
  // A count whose labels are not there counts as no label at all.
  const uint8_t count = v.labels != nullptr ? v.count : 0;
  CDEBUG_LOGF(LEV_DEBUG, kCategory, "ISO_VT_FUNC_GET_VERSIONS_RESPONSE: nVersions: %u", count);
  if (anyFlag(OPCTRL_SF_GET_VERSIONS_PENDING)) {
    clearFlags(OPCTRL_SF_GET_VERSIONS_PENDING);
    versionAnswered();
    if (count == 0 || !anyFlag(OPCTRL_SF_DELETE_STORED_VERSIONS)) {
      CDEBUG_LOGF(LEV_DEBUG, kCategory, "ISO_VT_FUNC_GET_VERSIONS_RESPONSE: Check stored versions %x",
                  state().StateFlags);
      clearFlags(OPCTRL_SF_DELETE_STORED_VERSIONS);
      setFlags(OPCTRL_SF_VERSIONS_CHECKED);
      FindVersionMatch(count, v.labels);
      UploadPool();
    } else {
      CDEBUG_LOG(LEV_DEBUG, kCategory, "ISO_VT_FUNC_GET_VERSIONS_RESPONSE: Delete stored versions");
      deleteVersions(count, v.labels);
    }
  }
  isoCommandRelease(r);
  v.count = 0;
}

// The first answer to a round of deletions lists the versions again; the others, and one that
// comes while the versions are awaited, find no deletions awaited. A version the VT refused to
// delete is listed again: a match among them is not loaded again when the VT refused to load it
// (FindVersionMatch).
void deleteVersionResponse(const TIsoCommand& r) {
  if (r.version.errorCode != 0)
    CDEBUG_LOGF(LEV_WARNING, kCategory, "Delete Version refused: error %u", r.version.errorCode);
  if (!deletionsAwaited()) return;
  versionAnswered();
  clearFlags(OPCTRL_SF_DELETE_STORED_VERSIONS | OPCTRL_SF_VERSIONS_CHECKED);
  askForVersions();
}

void loadVersionResponse(const TIsoCommand& r) {
  if (!anyFlag(OPCTRL_SF_LOAD_REQUESTED)) return;
  versionAnswered();
  clearFlags(OPCTRL_SF_LOAD_REQUESTED | OPCTRL_SF_VERSION_MATCH);
  if (r.version.errorCode == 0) {
    // The VT runs the stored pool: only its Working Set object goes. A main upload still marked
    // from the previous connection (its digest had changed then) is no longer due.
    clearFlags(OPCTRL_SF_STORE_AFTER_UPLOAD | OPCTRL_SF_MAIN_POOL_PENDING);
    setFlags(OPCTRL_SF_WS_OBJECT_PENDING);
  } else {
    CDEBUG_LOGF(LEV_WARNING, kCategory, "Load Version failed: error %u", r.version.errorCode);
    state().loadRefused = true;
    setFlags(OPCTRL_SF_DELETE_STORED_VERSIONS);
    clearFlags(OPCTRL_SF_VERSIONS_CHECKED);
    askForVersions();
  }
  UploadPool();
}

// The digest of the pool the VT has now stored is the one a later connection compares with.
void commitDigest(uint8_t errorCode) {
  TModule& m = state();
  if (!m.pendingDigestName.empty() && errorCode == 0) {
    PersistentString hash(m.pendingDigestName, 100, 10000);
    hash.setValue(m.pendingDigest);
  } else if (!m.pendingDigestName.empty()) {
    CDEBUG_LOGF(LEV_WARNING, kCategory, "Store Version failed: error %u, pool digest not kept", errorCode);
  }
  m.pendingDigest.clear();
  m.pendingDigestName.clear();
}

void storeVersionResponse(const TIsoCommand& r) {
  if (!anyFlag(OPCTRL_SF_STORE_REQUESTED)) return;
  versionAnswered();
  clearFlags(OPCTRL_SF_STORE_REQUESTED | OPCTRL_SF_STORE_AFTER_UPLOAD);
  commitDigest(r.version.errorCode);
  InitCompleted();
}

void getMemoryResponse(const TIsoCommand& r) {
  if (!anyFlag(OPCTRL_SF_MEMORY_REQUESTED)) return;
  vtclientTimerStop(vtclientEvents().memoryRequestTimeout);
  if (r.getMemory.enoughMemory) {
    setFlags(OPCTRL_SF_MEMORY_GRANTED);
    UploadPool();
  } else {
    CDEBUG_LOG(LEV_DEBUG, kCategory, "VT does not have enough memory for object pool, STOP UPLOADING.");
  }
}

void endOfObjectPoolResponse(const TIsoCommand& r) {
  TModule& m = state();
  if (!anyFlag(OPCTRL_SF_EOOP_PENDING)) {
    // Some VTs answer a Load Version this way: whether they loaded the pool is not known.
    uploadInsteadOfLoad("Load Version answered with End of Object Pool");
    return;
  }
  CDEBUG_LOGF(LEV_DEBUG, kCategory, "ISO_VT_FUNC_END_OF_OBJPOOL StateFlags: %x", m.StateFlags);
  clearFlags(OPCTRL_SF_EOOP_PENDING);
  const TIsoEndOfObjectPool& e = r.endOfObjectPool;
  if (e.errorCode != 0) {
    CDEBUG_LOGF(LEV_WARNING, kCategory,
                "ISO_VT_FUNC_END_OF_OBJPOOL Pool rejected: Error %u, Object Id %u, Parent Object Id %u, Object Pool "
                "Error %u",
                e.errorCode, e.faultyObjectId, e.faultyParentId, e.poolErrorCode);
    conmanwsIsobusMux::conmanwsSwitchToNextVt(kWs);
    return;
  }
  CDEBUG_LOG(LEV_DEBUG, kCategory, "ISO_VT_FUNC_END_OF_OBJPOOL Pool accepted");
  if (!anyFlag(OPCTRL_SF_STORE_AFTER_UPLOAD)) {
    InitCompleted();
  } else {
    op_ctrlMakeVersionLabel(m.PoolVersionLabel);
    // The stored label names the language whose texts the VT holds.
    m.PoolVersionLabel[5] = static_cast<char>(m.UploadedLanguageCode & 0xFF);
    m.PoolVersionLabel[6] = static_cast<char>(m.UploadedLanguageCode >> 8);
    CDEBUG_LOGF(LEV_DEBUG, kCategory, "ISO_VT_FUNC_END_OF_OBJPOOL Store version '%s'", m.PoolVersionLabel);
    askToStore();
  }
  for (uint32_t i = 0;; ++i) {
    uint32_t fontType = 0;
    const uint16_t object = xlateGetFontObject(i, &fontType);
    if (object == 0xFFFF) break;
    // Only to fonts the pool holds: the VT answers a command for any other object with an error.
    if (!m.ObjPool || m.ObjPool->GetObject(object, isoobjFontAttrib::kType) == nullptr) continue;
    vtcmdChangeAttribute(kWs, 0, object, 3, fontType);
  }
}

// A VT that restarts and is quiet for less than its time-out keeps the working set's connection
// but holds no pool: it takes this working set for the active one again and shows no mask of
// it. A VT that holds the pool always shows one of its masks while the working set is active,
// so two such statuses in a row (a VT parsing a pool aside) mean the pool is gone: the
// connection starts again, as after a pool the VT rejected, and the pool is loaded or uploaded
// anew.
void noticePoolLoss(const TIsoCommand& r) {
  TModule& m = state();
  const uint32_t underWay = OPCTRL_SF_EOOP_PENDING | OPCTRL_SF_STORE_REQUESTED | OPCTRL_SF_SENDING_MASK;
  conmanwsIsobusMux::TVtState vt;
  const bool ours = conmanwsIsobusMux::conmanwsGetVtState(kWs, vt) &&
                    vt.activeWorkingSet == conmanwsIsobusMux::conmanwsGetOwnEcuId(kWs);
  if (!anyFlag(OPCTRL_SF_INIT_COMPLETED) || anyFlag(underWay) || (r.vtStatus.busyCodes & kBusyParsingPool) != 0 ||
      !ours || r.vtStatus.visibleMaskId != 0xFFFF) {
    m.noPoolStatuses = 0;
    return;
  }
  if (++m.noPoolStatuses < kNoPoolStatuses || m.poolLossReported) return;
  m.poolLossReported = true;
  CDEBUG_LOG(LEV_WARNING, kCategory,
             "The VT shows no mask of the active working set: it holds no pool (restarted?), the connection starts "
             "again");
  conmanwsIsobusMux::conmanwsSwitchToNextVt(kWs);
}

void vtStatus(const TIsoCommand& r) {
  TModule& m = state();
  versionVtStatus(r.vtStatus.busyCodes);
  noticePoolLoss(r);
  if (!anyFlag(OPCTRL_SF_EOOP_PENDING) || (r.vtStatus.busyCodes & kBusyParsingPool) != 0) return;
  if (++m.EoopStatusCount <= kStatusesBeforeResend) return;
  if (m.EoopResendsLeft != 0) {
    CDEBUG_LOG(LEV_DEBUG, kCategory, "Timeout for end of object pool response. Resending the message.");
    --m.EoopResendsLeft;
    op_ctrlSendEndOfObjectPool();
  } else {
    CDEBUG_LOG(LEV_DEBUG, kCategory, "Timeout for end of object pool response. Restarting UT connection process.");
    clearFlags(OPCTRL_SF_EOOP_PENDING);
    conmanwsIsobusMux::conmanwsSwitchToNextVt(kWs);
  }
}

}  // namespace

void op_ctrlHandleVtResponse(TIsoCommand* record) {
  if (record == nullptr) return;
  switch (record->functionCode) {
    case IsoVtCode::kGetVersionsResponse: getVersionsResponse(*record); break;
    case IsoVtCode::kDeleteVersion: deleteVersionResponse(*record); break;
    case IsoVtCode::kLoadVersion: loadVersionResponse(*record); break;
    case IsoVtCode::kStoreVersion: storeVersionResponse(*record); break;
    case IsoVtCode::kGetMemory: getMemoryResponse(*record); break;
    case IsoVtCode::kEndOfObjectPool: endOfObjectPoolResponse(*record); break;
    case IsoVtCode::kVtStatus: vtStatus(*record); break;
    default: break;
  }
}
