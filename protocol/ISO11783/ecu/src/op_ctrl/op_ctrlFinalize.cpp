// Pool finalisation: the pool frozen and packed as it will travel, and its digest compared with the one kept for this VT.
//
// A stored version carries only a label, and the label does not change when the application's
// adjustments make a different pool: the digest of the packed bytes, kept per VT NAME, decides
// whether a stored version may still be loaded. The digest of a changed pool is written only
// once the VT has stored that pool (Store Version without error), so that an upload cut short
// never lets a later connection load the older pool under the same label.
#include "base/src/debuglog/cdebug.h"
#include "platform/linux/base/src/files/persistentObject.h"
#include "platform/linux/base/src/util/md5.h"
#include "protocol/ISO11783/base/src/names/isoName.h"
#include "protocol/ISO11783/ecu/src/conmanws/conmanwsIsobusMux.h"
#include "protocol/ISO11783/ecu/src/op_ctrl/op_ctrlState.h"
#include "protocol/ISO11783/ecu/src/vtcmd/vtcmd.h"
#include "protocol/ISO11783/objpool/src/records/objectRecords.h"

using namespace opctrl;

bool op_ctrlPoolIsFinalized(bool allowLoad) {
  CDEBUG_LOGF(LEV_DEBUG, kCategory, "Allow load from NV mem: %s", allowLoad ? "Yes" : "No");
  vtcmdSetObjectPool(kWs, state().ObjPool.get());
  state().unpackable = 0;
  setFlags(OPCTRL_SF_POOL_FINALIZED);
  if (allowLoad) {
    setFlags(OPCTRL_SF_LOAD_ALLOWED | OPCTRL_SF_STORE_AFTER_UPLOAD);
  } else {
    clearFlags(OPCTRL_SF_LOAD_ALLOWED | OPCTRL_SF_STORE_AFTER_UPLOAD);
    setFlags(OPCTRL_SF_MAIN_POOL_PENDING);
  }
  return PoolIsFinalized();
}

bool PoolIsFinalized() {
  TModule& m = state();
  logFlags(__func__);
  if (!allFlags(OPCTRL_SF_POOL_FINALIZED | OPCTRL_SF_VT_CONNECTED)) return false;
  if (m.ObjPool) m.ObjPool->SetState(ObjectPool::kStateFinalised);
  uint32_t vtName[2] = {0, 0};
  conmanwsIsobusMux::conmanwsGetVtAddress(kWs, vtName);

  m.PrepackBuffer.clear();
  if (m.ObjPool && !isoobjPackPool(m.ObjPool.get(), m.PrepackBuffer, true)) {
    CDEBUG_LOG(LEV_WARNING, kCategory, "Pool could not be packed: it is packed again for its transfer");
    m.PrepackBuffer.clear();
  }
  CDEBUG_LOGF(LEV_DEBUG, kCategory, "Prepack size: %u", static_cast<unsigned>(m.PrepackBuffer.size()));

  m.pendingDigest.clear();
  m.pendingDigestName.clear();
  if (anyFlag(OPCTRL_SF_STORE_AFTER_UPLOAD)) {
    MD5 md5(m.PrepackBuffer.data(), static_cast<uint32_t>(m.PrepackBuffer.size()));
    const std::string digest = md5.hexdigest();
    const std::string name = "MD5hash_objpool_UT_" + nameToHex(TIsoName(vtName));
    PersistentString hash(name, 100, 10000);
    const std::string previous = hash.getValue();
    CDEBUG_LOGF(LEV_DEBUG, kCategory, "md5hash This: %s", digest.c_str());
    CDEBUG_LOGF(LEV_DEBUG, kCategory, "md5hash Prev: %s", previous.c_str());
    if (previous != digest) {
      CDEBUG_LOGF(LEV_WARNING, kCategory, "MD5 hash has changed: %s != %s", digest.c_str(), previous.c_str());
      m.pendingDigest = digest;
      m.pendingDigestName = name;
      clearFlags(OPCTRL_SF_LOAD_ALLOWED);
      setFlags(OPCTRL_SF_MAIN_POOL_PENDING);
    }
  }
  logFlags(__func__);
  return UploadPool();
}
