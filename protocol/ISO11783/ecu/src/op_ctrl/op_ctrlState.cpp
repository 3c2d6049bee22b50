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

void deleteMainPool() {
  TModule& m = state();
  // The upload pools hold the main pool's objects without owning them.
  m.SubPool.reset();
  m.WsObjPool.reset();
  if (!m.ObjPool) return;
  // The pool as the encoder and the language file see it goes with it.
  vtcmdSetObjectPool(kWs, nullptr);
  m.ObjPool.reset();
}

}  // namespace opctrl

using namespace opctrl;

namespace {

// What one connection learnt of the VT goes with it.
void forgetConnection() {
  TModule& m = state();
  m.unpackable = 0;
  m.loadRefused = false;
  m.noPoolStatuses = 0;
  m.poolLossReported = false;
  m.failedInARow = 0;
  m.retryWaitS = 0;
}

// The subscribers of the main pool's value signal learn which sub pool the VT accepted.
void announceSubPool() {
  TModule& m = state();
  if (m.PendingSubPoolNumber == 0) return;
  if (m.ObjPool) m.ObjPool->EmitSignal(m.PendingSubPoolNumber);
  m.PendingSubPoolNumber = 0;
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
  forgetConnection();
  m.StateFlags = (m.StateFlags & OPCTRL_SF_KEEP_MASK) | OPCTRL_SF_VT_CONNECTED;
  askForVersions();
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
  forgetConnection();
  state().StateFlags &= OPCTRL_SF_KEEP_MASK;
  logFlags(__func__);
}

void op_ctrlExecuteEvents(uint32_t event, uint32_t) {
  const TVtClientEvents& events = vtclientEvents();
  if (event == 0) return;
  if (event == events.timer1000ms) {
    transferTick();
  } else if (event == events.versionRequestTimeout) {
    versionRequestTimedOut();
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
    announceSubPool();  // a sub pool the VT accepted before its language changed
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
  announceSubPool();
}

void op_ctrlChangeLanguage(uint16_t languageCode) {
  // While the VT's answer to End of Object Pool (or Store Version) is awaited, that answer
  // belongs to what went before: the language pool follows it (InitCompleted).
  if (anyFlag(OPCTRL_SF_EOOP_PENDING | OPCTRL_SF_STORE_REQUESTED)) {
    CDEBUG_LOG(LEV_DEBUG, kCategory, "Language pool waits for the VT's answer to the pool sent before");
    setFlags(OPCTRL_SF_LANGUAGE_CHANGE_PENDING);
    return;
  }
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
  deleteMainPool();
  m.LangPool.reset();
  m = TModule();
  m.descriptors = table;
  m.descriptorCount = count;
}
