// ECU control: start-up of the working set, event handling, and the routing of every received message, report and protocol event.
#include "protocol/ISO11783/ecu/src/ecu_ctrl/ecu_ctrl.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/src/datastore/datastore.h"
#include "base/src/debuglog/cdebug.h"
#include "base/src/version/productInfo.h"
#include "base/src/version/suiteVersion.h"
#include "protocol/ISO11783/base/src/muxclient/muxStatus.h"
#include "protocol/ISO11783/base/src/muxnetman/netmanIsobusMux.h"
#include "protocol/ISO11783/base/src/names/isoName.h"
#include "protocol/ISO11783/ecu/src/conmanws/conmanwsIsobusMux.h"
#include "protocol/ISO11783/ecu/src/op_ctrl/op_ctrl.h"
#include "protocol/ISO11783/ecu/src/vtcmd/vtcmd.h"
#include "protocol/ISO11783/objpool/src/pool/objectPool.h"
#include "sw_drv/file/src/vlinfo.h"

namespace {

constexpr const char* kCategory = "cEcuCtrl";
constexpr uint32_t kPgnVtToEcu = 0xE600;
constexpr uint32_t kPgnEcuToVt = 0xE700;
constexpr uint32_t kPgnLanguage = 0xFE0F;
constexpr uint8_t kObjectPoolTransfer = 17;
constexpr uint8_t kAuxInputStatus = 0x26;
constexpr uint16_t kQueueSize = 250;
constexpr uint16_t kLowQueueSize = 2000;
constexpr uint16_t kHistory = 50;
constexpr uint8_t kAnnouncedVtVersion = 4;

struct TModule {
  uint16_t VtEcuId = kEcuCtrlNoVt;
  std::string texts[3] = {" ", " ", " "};
  int32_t speedCap = 2147483647;
  TNetmanCertification cfRecord;
  std::vector<IsoVtCmd::CommandForwarder*> forwarders;
  std::vector<IsoVtCmd::LangCommandForwarder*> langForwarders;
  uint32_t name[2] = {0, 0};
  uint16_t workingSet = 0;
  TEcuCtrlApplication application;
  bool tractorStarted = false;
  bool sysDataStarted = false;
  uint16_t maskedInput = kIsoNoObject;
};

TModule& state() {
  static TModule module;
  return module;
}

// Built at start, gone at exit: a forwarder that is destroyed leaves the list by itself.
libbase::SlotRef<const IsoVtCmd::CommandForwarder&>& removalSlot() {
  static libbase::SlotRef<const IsoVtCmd::CommandForwarder&> slot([](const IsoVtCmd::CommandForwarder& gone) {
    auto& list = state().forwarders;
    list.erase(std::remove(list.begin(), list.end(), &gone), list.end());
  });
  return slot;
}

uint16_t item16(uint32_t item) { return datastoreGetUint16(item); }

// A secret typed on the VT: the value of a VT Change Numeric Value for the masked input.
bool isSecretValue(uint32_t pgn, uint32_t length, const uint8_t* data, uint32_t i) {
  const uint16_t masked = state().maskedInput;
  return pgn == kPgnVtToEcu && masked != kIsoNoObject && data != nullptr && length >= 3 &&
         data[0] == IsoVtCode::kVtChangeNumericValue && (data[1] | data[2] << 8) == masked && i >= 4;
}

// The first bytes of a message as text, never more than the message holds.
std::string firstBytes(uint32_t pgn, uint32_t length, const uint8_t* data) {
  std::string text;
  char byte[8];
  for (uint32_t i = 0; i < 8; ++i) {
    if (i < length && data != nullptr && isSecretValue(pgn, length, data, i)) std::snprintf(byte, sizeof byte, " **");
    else if (i < length && data != nullptr) std::snprintf(byte, sizeof byte, " 0x%x", data[i]);
    else std::snprintf(byte, sizeof byte, " -");
    text += byte;
  }
  return text;
}

void forward(TIsoCommand& record) {
  const ObjectPool* pool = op_ctrlGetObjectPool();
  const int32_t vtVersion = pool != nullptr ? pool->getVtVersion() : 2;
  bool handled = false;
  // A forwarder may leave the list while it runs: walk a copy.
  const std::vector<IsoVtCmd::CommandForwarder*> forwarders = state().forwarders;
  for (IsoVtCmd::CommandForwarder* f : forwarders) handled = f->forward(record, vtVersion) || handled;
  if (!handled && state().application.applscrVtInputHandler != nullptr) state().application.applscrVtInputHandler(record);
}

void handleVtMessage(uint16_t sender, uint32_t length, const uint8_t* data) {
  if (length < 1 || data == nullptr) return;
  TIsoCommand record;
  if (data[0] == kAuxInputStatus) {
    if (isoResponseDecode(record, data, length) == 0) return;
    record.auxInput2Status.sender = sender;
    forward(record);
    isoCommandRelease(record);
    return;
  }
  if (sender != state().VtEcuId) return;
  if (isoResponseDecode(record, data, length) == 0) return;
  switch (record.functionCode) {
    case IsoVtCode::kEndOfObjectPool:
    case IsoVtCode::kGetMemory:
    case IsoVtCode::kStoreVersion:
    case IsoVtCode::kLoadVersion:
    case IsoVtCode::kDeleteVersion:
    case IsoVtCode::kGetVersionsResponse:
    case IsoVtCode::kVtStatus:
      op_ctrlHandleVtResponse(&record);
      break;
    default:
      forward(record);
      break;
  }
  // A copied text or label list goes with the record.
  isoCommandRelease(record);
}

void HandleRxPG(uint16_t sender, uint32_t pgn, uint32_t length, const uint8_t* data) {
  Cdebug& debug = Cdebug::getInstance();
  if (debug.isEnabled("cEvent", LEV_INFO))
    debug.logf(LEV_INFO, "cEvent", __LINE__, __FILE__, __func__, "pgn = %u d[0..7] =%s", pgn,
               firstBytes(pgn, length, data).c_str());
  if (pgn == kPgnVtToEcu) {
    handleVtMessage(sender, length, data);
  } else if (pgn == kPgnLanguage && sender == state().VtEcuId) {
    ecu_ctrlNotifyLanguage(false);
    op_ctrlHandleLanguageCommand();
  }
}

void HandleProtocolEvent(uint32_t pgn, uint32_t length, const uint8_t* data) {
  CDEBUG_LOGF(LEV_INFO, "cEvent", "pgn = %u", pgn);
  // The daemon's transfer-progress reports share the status: only the master's own notices count.
  if (!DorezuDezez::isWsmLocalNotification(pgn, DorezuDezez::MuxStatusProgressOrLocal, length, data)) return;
  TModule& m = state();
  if (data[0] == DorezuDezez::WsmNotifyVtPropertiesComplete) {
    m.VtEcuId = conmanwsIsobusMux::conmanwsGetVtAddress(0, nullptr);
    CDEBUG_LOG(LEV_INFO, kCategory, "VL_EVENT_INIT_COMPLETED");
    if (op_ctrlCheckPoolForVt() && m.application.applscrPoolDeleted != nullptr) m.application.applscrPoolDeleted();
    ecu_ctrlNotifyLanguage(true);
    op_ctrlNewVtConnected();
  } else if (data[0] == DorezuDezez::WsmNotifyVtDropped) {
    CDEBUG_LOG(LEV_INFO, kCategory, "VL_EVENT_OBJECT_POOL_DELETED");
    m.VtEcuId = kEcuCtrlNoVt;
    if (m.application.applscrPoolDeleted != nullptr) m.application.applscrPoolDeleted();
    op_ctrlPoolDeleted();
  }
}

bool isPoolTransfer(uint32_t pgn, uint32_t length, const uint8_t* data) {
  return pgn == kPgnEcuToVt && length >= 1 && data != nullptr && data[0] == kObjectPoolTransfer;
}

}  // namespace

void ecu_ctrlSetMaskedInput(uint16_t objectId) { state().maskedInput = objectId; }

void ecu_ctrlSetApplication(const TEcuCtrlApplication& application) {
  state().application = application;
  vtclientSetEvents(application.events);
  conmanwsIsobusMux::conmanwsSetMessageEvent(application.events.messageReceived);
}

bool ecu_ctrlInit(bool firstRun, uint32_t identity) {
  return ecu_ctrlInitExt2(firstRun, 0, kEcuCtrlUpperNameWord, identity, 0, nullptr);
}

bool ecu_ctrlInitExt(bool firstRun, uint16_t workingSet, uint32_t upperNameWord, uint32_t identity) {
  return ecu_ctrlInitExt2(firstRun, workingSet, upperNameWord, identity, 0, nullptr);
}

bool ecu_ctrlInitExt2(bool firstRun, uint16_t workingSet, uint32_t upperNameWord, uint32_t identity,
                      uint16_t manufacturerCode, const char* identificationText) {
  using namespace conmanwsIsobusMux;
  TModule& m = state();
  m.workingSet = workingSet;
  removalSlot();
  bool ok = true;

  // 1. The control function's record and the identification texts.
  const TIsoNameParameters* product = productGetIsoNameRecord();
  m.cfRecord.year = product->function;
  m.cfRecord.revision = product->industryGroup;
  m.cfRecord.laboratoryType = product->selfConfigurable;
  m.cfRecord.laboratoryId = static_cast<uint16_t>(product->manufacturerCode);
  m.cfRecord.certificationTypes = product->deviceClass;
  m.cfRecord.referenceNumber = static_cast<uint16_t>(product->reserved);
  m.texts[0] = "Implement";
  m.texts[1] = "PX7720 ECU";
  m.texts[2] = "000379";

  // 2. The speed cap.
  const float speedMax = datastoreGetMax(kEcuCtrlSpeedItem);
  if (speedMax != 0.0f) m.speedCap = static_cast<int32_t>(speedMax);

  // 3. Address and NAME instances.
  if (firstRun) {
    datastoreSetUint16(kEcuCtrlAddressItem, 128);
    datastoreSetUint16(9, 0);
    datastoreSetUint16(10, 0);
  }
  const uint16_t address = item16(kEcuCtrlAddressItem);
  const uint16_t classInstance = item16(9);
  const uint16_t functionInstance = item16(10);

  // 4. The NAME.
  const uint32_t id = (identity != 0 ? identity : vlinfoGetEcuId()) & 0x1FFFFFu;
  const uint32_t maker = (manufacturerCode != 0 ? manufacturerCode : isoOwnManufacturerCode()) & 0x7FFu;
  m.name[0] = id | maker << 21;
  m.name[1] = static_cast<uint32_t>(classInstance & 15) << 24 | upperNameWord | static_cast<uint32_t>(functionInstance & 31) << 3;

  // 5. OEM text and item number.
  char oem[128] = {};
  if (identificationText != nullptr) std::snprintf(oem, sizeof oem, "%s", identificationText);
  else vlinfoGetOemName(oem, sizeof oem);
  char itemNumber[32] = {};
  vlinfoGetItemNumberCopy(itemNumber, sizeof itemNumber);

  // 6. to 13.
  if (ok) ok = op_ctrlLoadStoredVersions(firstRun);
  if (ok) ok = tecuInit(m.application.tractorEvents);
  m.tractorStarted = m.tractorStarted || ok;
  if (ok) ok = isoSysDataInit(m.application.sysDataEvents);
  m.sysDataStarted = m.sysDataStarted || ok;
  if (ok) ok = conmanwsSetVtVersion(workingSet, kAnnouncedVtVersion);
  if (ok)
    ok = conmanwsSetIdentity(workingSet, static_cast<uint8_t>(address), m.name, ecu_ctrlDispatchRx,
                             ecu_ctrlHandleRequest);
  if (ok)
    ok = conmanwsSetConfig(workingSet, kQueueSize, 1, nullptr, op_ctrlGetPreferredVtCount(),
                           op_ctrlGetPreferredVtList());
  if (ok) ok = vtcmdInitHistory(workingSet, kHistory);
  // The network management keeps the working set's control function: it must exist before the
  // client is attached to it.
  if (ok && netmanTableLength() <= workingSet) netmanCreate(static_cast<uint16_t>(workingSet + 1));
  if (ok) ok = conmanwsSetLowQueueSize(workingSet, kLowQueueSize);

  // 14. The identification texts to the daemon.
  if (TWsmLink* client = conmanwsIsobusMux::conmanwsGetClient(workingSet))
    client->sendCfStrings5(itemNumber, vlinfoGetSerialNumberString(), oem, m.texts[0].c_str(), m.texts[1].c_str(),
                           m.texts[2].c_str());

  // 15. to 20.
  if (ok) ok = netmanSetCfText(workingSet, true, suiteVersionLabel().c_str());
  if (ok) ok = netmanSetCfCertification(workingSet, &m.cfRecord);
  if (ok) ok = netmanSetCfStrings(workingSet, " ", " ", " ");
  if (ok) ok = netmanSetCfFlag(workingSet, 1);
  if (ok) {
    const uint8_t* block = nullptr;
    const uint32_t length = productGetConstRecord(&block);
    ok = netmanSetCfData(workingSet, block, static_cast<uint16_t>(length));
  }
  if (ok && m.application.applscrInit != nullptr) ok = m.application.applscrInit(firstRun);

  // 21. and 22.
  ecu_ctrlUpdateSourceAddress();
  CDEBUG_LOGF(LEV_DEBUG, kCategory, "Result: %d", ok ? 1 : 0);
  return ok;
}

void ecu_ctrlExit() {
  TModule& m = state();
  // The reverse of the start-up: the tractor and system data send and receive through the
  // network management and the client, which the connection manager then takes down in turn
  // (the network management first).
  if (m.tractorStarted) tecuShutdown();
  if (m.sysDataStarted) isoSysDataShutdown();
  m.tractorStarted = m.sysDataStarted = false;
  op_ctrlReset();
  conmanwsIsobusMux::conmanwsDestroy();
  m.VtEcuId = kEcuCtrlNoVt;
}

void ecu_ctrlUpdateSourceAddress() {
  const uint16_t ws = state().workingSet;
  if (!netmanGetCfValue(ws)) return;
  const uint8_t address = netmanGetAddress(ws);
  if (address != item16(kEcuCtrlAddressItem)) datastoreSetUint16(kEcuCtrlAddressItem, address);
}

uint32_t ecu_ctrlExecuteEvents(uint32_t event, uint32_t parameter) {
  TModule& m = state();
  const TVtClientEvents& events = m.application.events;
  if (event != 0) {
    if (event == events.timer1000ms) {
      ecu_ctrlUpdateSourceAddress();
    } else if (event == events.timer100ms) {
      const int32_t speed = static_cast<int32_t>(tecuGetSpeed(nullptr));
      datastoreSetSint32(kEcuCtrlSpeedItem, std::min(speed, m.speedCap));
    } else if (event == events.poolReadyForUpload) {
      const uint8_t count = static_cast<uint8_t>(parameter >> 24);
      CDEBUG_LOGF(LEV_DEBUG, kCategory, "CreationCount %u", count);
      if (count == op_ctrlGetCreationCount()) {
        bool allow = false;
        if ((parameter & 1u) == 0)
          allow = m.application.applscrFinalizePool == nullptr || m.application.applscrFinalizePool();
        op_ctrlPoolIsFinalized(allow);
      }
    } else if (event == events.poolUploaded) {
      if (m.application.applscrScreenInit != nullptr) m.application.applscrScreenInit();
      ecu_ctrlNotifyLanguage(true);
    }
  }
  op_ctrlExecuteEvents(event, parameter);
  return m.application.applscrExecuteEvents != nullptr ? m.application.applscrExecuteEvents(event, parameter) : 0;
}

void ecu_ctrlRegisterHandler(IsoVtCmd::CommandForwarder& forwarder) {
  // Once only: an application that registers again at a new start would get every message twice.
  auto& list = state().forwarders;
  if (std::find(list.begin(), list.end(), &forwarder) != list.end()) return;
  forwarder.destroyed.connect(&removalSlot());
  list.push_back(&forwarder);
}

void ecu_ctrlUnregisterHandler(IsoVtCmd::CommandForwarder& forwarder) {
  auto& list = state().forwarders;
  list.erase(std::remove(list.begin(), list.end(), &forwarder), list.end());
}

void ecu_ctrlRegisterLangHandler(IsoVtCmd::LangCommandForwarder& forwarder) {
  auto& list = state().langForwarders;
  if (std::find(list.begin(), list.end(), &forwarder) == list.end()) list.push_back(&forwarder);
}

void ecu_ctrlUnregisterLangHandler(IsoVtCmd::LangCommandForwarder& forwarder) {
  auto& list = state().langForwarders;
  list.erase(std::remove(list.begin(), list.end(), &forwarder), list.end());
}

void ecu_ctrlDispatchRx(uint16_t workingSet, uint16_t sender, uint16_t receiver, uint32_t pgn, uint32_t length,
                        const uint8_t* data, uint8_t kind) {
  switch (kind) {
    case DorezuDezez::MuxStatusPlain: HandleRxPG(sender, pgn, length, data); break;
    case DorezuDezez::MuxStatusSent: ecu_ctrlPoolTxDone(workingSet, sender, receiver, pgn, length, data); break;
    case DorezuDezez::MuxStatusTimedOut:
    case DorezuDezez::MuxStatusAborted: ecu_ctrlPoolTxFailed(workingSet, sender, receiver, pgn, length, data); break;
    case DorezuDezez::MuxStatusProgressOrLocal: HandleProtocolEvent(pgn, length, data); break;
    default: break;
  }
}

bool ecu_ctrlHandleRequest(uint16_t, uint16_t, uint16_t, uint32_t) { return false; }

void ecu_ctrlPoolTxDone(uint16_t workingSet, uint16_t sender, uint16_t receiver, uint32_t pgn, uint32_t length,
                        const uint8_t* data) {
  if (isPoolTransfer(pgn, length, data)) {
    op_ctrlObjPoolTxReport(receiver, length, data, true);
  } else if (state().application.applscrPoolTxDoneHook != nullptr) {
    state().application.applscrPoolTxDoneHook(workingSet, sender, receiver, pgn, length, data);
  }
}

void ecu_ctrlPoolTxFailed(uint16_t, uint16_t, uint16_t receiver, uint32_t pgn, uint32_t length, const uint8_t* data) {
  if (isPoolTransfer(pgn, length, data)) op_ctrlObjPoolTxReport(receiver, length, data, false);
}

void ecu_ctrlNotifyLanguage(bool force) {
  TIsoLanguageInfo info;
  conmanwsIsobusMux::conmanwsGetLanguageInfo(info, state().workingSet);
  if (info.languageCode == 0) return;
  if (ObjectPool* pool = op_ctrlGetObjectPool()) pool->getLanguageInfo() = info;
  const std::vector<IsoVtCmd::LangCommandForwarder*> forwarders = state().langForwarders;
  for (IsoVtCmd::LangCommandForwarder* f : forwarders) f->forward(info, force);
}

uint16_t ecu_ctrlGetVtEcuId() { return state().VtEcuId; }
const uint32_t* ecu_ctrlGetName() { return state().name; }
int32_t ecu_ctrlGetSpeedCap() { return state().speedCap; }
