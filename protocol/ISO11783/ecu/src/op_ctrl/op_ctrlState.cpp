// The object-pool control's state: a new VT, the loss of the pool, the request time-outs, the completed initialisation and the preferred-VT list.
#include <cstdio>
#include <cstring>

#include "base/src/datastore/datastore.h"
#include "base/src/debuglog/cdebug.h"
#include "base/src/version/productInfo.h"
#include "protocol/ISO11783/ecu/src/conmanws/conmanwsIsobusMux.h"
#include "protocol/ISO11783/ecu/src/op_ctrl/op_ctrlState.h"
#include "protocol/ISO11783/ecu/src/vtclient/vtclientEvents.h"
#include "protocol/ISO11783/ecu/src/vtcmd/vtcmd.h"

namespace opctrl {

TModule& state() {
  static TModule module;
  return module;
}

void logFlags(const char* function) {
  Cdebug& debug = Cdebug::getInstance();
  if (debug.isEnabled(kCategory, LEV_DEBUG))
    debug.logf(LEV_DEBUG, kCategory, __LINE__, __FILE__, function, "StateFlags: %x", state().StateFlags);
}

std::string languageLetters(uint16_t code) {
  std::string letters;
  letters.push_back(static_cast<char>(code & 0xFF));
  letters.push_back(static_cast<char>(code >> 8));
  return letters;
}

void forgetTransfer() {
  TModule& m = state();
  if (anyFlag(OPCTRL_SF_SENDING_MASK)) {
    if (m.staleVt != m.transferVt) m.staleReports = 0;
    m.staleVt = m.transferVt;
    ++m.staleReports;
  }
  m.transferVt = conmanwsIsobusMux::kNoEcu;
  m.pendingDigest.clear();
  m.pendingDigestName.clear();
}

}  // namespace opctrl

using namespace opctrl;

namespace {

// The pool as the encoder and the language file see it goes with it.
void deleteMainPool() {
  TModule& m = state();
  if (!m.ObjPool) return;
  vtcmdSetObjectPool(kWs, nullptr);
  m.ObjPool.reset();
}

void writeItem(uint32_t item, const void* bytes) { datastoreSetData(item, const_cast<void*>(bytes)); }

}  // namespace

void op_ctrlNewVtConnected() {
  TModule& m = state();
  m.VtLanguageRecord = DorezuDezez::TVtLanguageRecord();
  m.VtPropertiesRecord = DorezuDezez::TVtCapabilityRecord();
  conmanwsIsobusMux::conmanwsGetVtLanguage(kWs, m.VtLanguageRecord);
  conmanwsIsobusMux::conmanwsGetVtProperties(kWs, m.VtPropertiesRecord);
  uint32_t vtName[2] = {0, 0};
  conmanwsIsobusMux::conmanwsGetVtAddress(kWs, vtName);

  forgetTransfer();
  m.unpackable = 0;
  vtcmdGetVersions(kWs, 0);
  vtclientTimerStart(vtclientEvents().versionRequestTimeout, kRequestTimeoutMs);
  m.StateFlags = (m.StateFlags & OPCTRL_SF_KEEP_MASK) | OPCTRL_SF_VT_CONNECTED | OPCTRL_SF_GET_VERSIONS_PENDING;
  m.EoopStatusCount = 0;
  m.EoopResendsLeft = 0;
  logFlags(__func__);

  deleteMainPool();
  if (!anyFlag(OPCTRL_SF_POOL_FINALIZED) || anyFlag(OPCTRL_SF_LOAD_ALLOWED)) {
    CDEBUG_LOG(LEV_DEBUG, kCategory, "Load");
    clearFlags(OPCTRL_SF_MAIN_POOL_PENDING);
  } else {
    CDEBUG_LOG(LEV_DEBUG, kCategory, "Upload");
    setFlags(OPCTRL_SF_MAIN_POOL_PENDING);
  }
  if (!conmanwsIsobusMux::conmanwsTestVtFlags(kWs, 0, kOpCtrlVtCompleted)) {
    CDEBUG_LOG(LEV_DEBUG, kCategory, "Delete stored pools");
    setFlags(OPCTRL_SF_DELETE_STORED_VERSIONS);
  }

  CDEBUG_LOG(LEV_DEBUG, kCategory, "Create pool");
  clearFlags(OPCTRL_SF_POOL_FINALIZED);
  PreCreateObjPool(m.VtLanguageRecord.languageCode, reinterpret_cast<const uint8_t*>(&m.VtPropertiesRecord), vtName);
  if (m.ObjPool) {
    writeItem(4, &m.VtPropertiesRecord);
    char version[20] = {};
    std::snprintf(version, sizeof version, "%s", productGetVersionString());
    writeItem(5, version);
    writeItem(7, vtName);
    writeItem(6, &m.VtLanguageRecord);
  }
}

bool op_ctrlCheckPoolForVt() { return true; }

void op_ctrlPoolDeleted() {
  forgetTransfer();
  state().unpackable = 0;
  state().StateFlags &= OPCTRL_SF_KEEP_MASK;
  logFlags(__func__);
}

void op_ctrlExecuteEvents(uint32_t event, uint32_t) {
  const TVtClientEvents& events = vtclientEvents();
  if (event == 0) return;
  if (event == events.versionRequestTimeout && anyFlag(OPCTRL_SF_GET_VERSIONS_PENDING)) {
    vtcmdGetVersions(kWs, 0);
    vtclientTimerStart(events.versionRequestTimeout, kRequestTimeoutMs);
    CDEBUG_LOG(LEV_DEBUG, "cEvent", "EV_ISOBUS_OPCTRL_TIMEOUT_VERSION_REQ");
  } else if (event == events.memoryRequestTimeout && anyFlag(OPCTRL_SF_MEMORY_REQUESTED)) {
    CDEBUG_LOG(LEV_CRITICAL, "cDefault", "OP_CTRL GET MEMORY TIME OUT");
    op_ctrlRequestMemory(state().ObjPool.get());
  }
}

void InitCompleted() {
  TModule& m = state();
  logFlags(__func__);
  if (anyFlag(OPCTRL_SF_LANGUAGE_CHANGE_PENDING)) {
    clearFlags(OPCTRL_SF_LANGUAGE_CHANGE_PENDING);
    op_ctrlChangeLanguage(m.VtLanguageRecord.languageCode);
    return;
  }
  if (!anyFlag(OPCTRL_SF_INIT_COMPLETED)) {
    setFlags(OPCTRL_SF_INIT_COMPLETED);
    conmanwsIsobusMux::conmanwsSetVtFlags(kWs, 0, kOpCtrlVtCompleted);
    op_ctrlSavePreferredVtList();
    if (m.ObjPool) m.ObjPool->SetState(ObjectPool::kStateOnVt);
    vtclientPost(vtclientEvents().poolUploaded, 0);
  }
  if (m.LangPool) vtclientPost(vtclientEvents().languageChanged, 0);
  op_ctrlDeleteLanguagePool();
  if (m.PendingSubPoolNumber != 0) {
    if (m.ObjPool) m.ObjPool->EmitSignal(m.PendingSubPoolNumber);
    m.PendingSubPoolNumber = 0;
  }
}

void op_ctrlChangeLanguage(uint16_t languageCode) {
  if (CreateLanguagePool(languageCode)) setFlags(OPCTRL_SF_LANGUAGE_POOL_PENDING);
  UploadPool();
}

void op_ctrlDeleteLanguagePool() { state().LangPool.reset(); }

uint8_t op_ctrlGetCreationCount() { return state().PoolCreationCount; }

const uint32_t* op_ctrlGetPreferredVtList() { return state().PreferredVtList; }

uint16_t op_ctrlGetPreferredVtCount() { return kOpCtrlPreferredVtCount; }

void op_ctrlSavePreferredVtList() {
  TModule& m = state();
  if (conmanwsIsobusMux::conmanwsCompareVtList(kWs, kOpCtrlPreferredVtCount, m.PreferredVtList)) return;
  if (!conmanwsIsobusMux::conmanwsCopyVtList(kWs, kOpCtrlPreferredVtCount, m.PreferredVtList)) return;
  writeItem(11, m.PreferredVtList);
}

uint32_t op_ctrlGetStateFlags() { return state().StateFlags; }

uint16_t op_ctrlGetUploadedLanguageCode() { return state().UploadedLanguageCode; }

const char* op_ctrlGetPoolVersionLabel() { return state().PoolVersionLabel; }

uint32_t op_ctrlDataStoreSize(uint32_t item) {
  switch (item) {
    case 4: return 16;
    case 5: return 20;
    case 6: return 14;
    case 7: return 8;
    case 11: return 80;
    default: return 0;
  }
}

void op_ctrlReset() {
  TModule& m = state();
  vtcmdSetObjectPool(kWs, nullptr);
  const TObjPoolDescriptor* table = m.descriptors;
  const uint16_t count = m.descriptorCount;
  m.SubPool.reset();
  m.WsObjPool.reset();
  m.LangPool.reset();
  m.ObjPool.reset();
  m = TModule();
  m.descriptors = table;
  m.descriptorCount = count;
}
