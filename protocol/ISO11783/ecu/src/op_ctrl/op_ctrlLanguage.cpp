// Language pools and the VT's Language command, sub pools of objects made after the upload, and the paging of soft-key masks.
#include <cstdio>
#include <cstring>

#include "base/src/debuglog/cdebug.h"
#include "protocol/ISO11783/ecu/src/conmanws/conmanwsIsobusMux.h"
#include "protocol/ISO11783/ecu/src/op_ctrl/op_ctrlState.h"
#include "protocol/ISO11783/ecu/src/vtclient/vtclientEvents.h"
#include "protocol/ISO11783/ecu/src/vtcmd/vtcmd.h"
#include "protocol/ISO11783/objpool/src/base/isobaseObj.h"
#include "protocol/ISO11783/objpool/src/helpers/poolHelpers.h"
#include "protocol/ISO11783/objpool/src/language/xlate.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjSoftkeyMask.h"

using namespace opctrl;

namespace {

constexpr uint16_t kLanguagePoolObjects = 421;
constexpr uint32_t kDataMaskType = 1;
constexpr uint32_t kAlarmMaskType = 2;

}  // namespace

bool CreateLanguagePool(uint16_t languageCode) {
  TModule& m = state();
  const uint16_t code = static_cast<uint16_t>(languageCode | 0x2020);
  // Without a file for the language the VT keeps the built-in English texts.
  if (!xlateSelectLanguage(code)) xlateSelectLanguage(kXlateEnglish);
  CDEBUG_LOGF(LEV_DEBUG, kCategory, "LangCode: %x %s", code, languageLetters(code).c_str());
  op_ctrlDeleteLanguagePool();
  if (m.unpackable == OPCTRL_SF_LANGUAGE_POOL_PENDING) m.unpackable = 0;
  m.LangPool.reset(new ObjectPool(kWs, kLanguagePoolObjects, true));
  bool ok = xlateApplyToPool(m.LangPool.get());
  ok = m.LangPool->MergeNewObjects() && ok;
  if (ok && m.LanguagePoolHook != nullptr) ok = m.LanguagePoolHook(m.LangPool.get(), code);
  const bool empty = m.LangPool->GetObjectCount() == 0;
  if (!ok || empty) m.LangPool.reset();
  CDEBUG_LOGF(LEV_DEBUG, kCategory, "LangPool: %s, pool %s", ok ? "Ok" : "Error",
              empty ? "not created (no strings found)" : "created");
  return m.LangPool != nullptr;
}

void op_ctrlHandleLanguageCommand() {
  TModule& m = state();
  DorezuDezez::TVtLanguageRecord record;
  if (!conmanwsIsobusMux::conmanwsGetVtLanguage(kWs, record)) return;
  const DorezuDezez::TVtLanguageRecord& old = m.VtLanguageRecord;
  const bool codeChanged = record.languageCode != old.languageCode;
  if (anyFlag(OPCTRL_SF_INIT_COMPLETED)) {
    const bool decimal = record.decimalPoint != old.decimalPoint;
    const bool timeDate = record.timeFormat != old.timeFormat || record.dateFormat != old.dateFormat;
    const bool units = record.distance != old.distance || record.area != old.area || record.volume != old.volume ||
                       record.mass != old.mass || record.temperature != old.temperature ||
                       record.pressure != old.pressure || record.force != old.force ||
                       record.unitSystem != old.unitSystem;
    m.VtLanguageRecord = record;
    if (codeChanged) op_ctrlChangeLanguage(record.languageCode);
    const TVtClientEvents& events = vtclientEvents();
    if (decimal) vtclientPost(events.decimalPointChanged, 0);
    if (timeDate) vtclientPost(events.timeDateFormatChanged, 0);
    if (units) vtclientPost(events.unitsChanged, 0);
    return;
  }
  if (!m.LangPool || !codeChanged)
    xlateSelectLanguage(static_cast<uint16_t>(record.languageCode | 0x2020));
  else
    setFlags(OPCTRL_SF_LANGUAGE_CHANGE_PENDING);
  m.VtLanguageRecord = record;
}

bool op_ctrlUploadPendingSubpool() {
  TModule& m = state();
  if (!m.ObjPool || !anyFlag(OPCTRL_SF_INIT_COMPLETED) ||
      anyFlag(OPCTRL_SF_SUB_POOL_SENDING | OPCTRL_SF_SUB_POOL_PENDING | OPCTRL_SF_EOOP_PENDING))
    return false;
  m.SubPool.reset();
  const std::vector<uint16_t> ids = m.ObjPool->GetPendingUploadIds();
  if (ids.empty()) return true;
  m.SubPool.reset(new ObjectPool(kWs, static_cast<uint16_t>(ids.size() > 0xFFFF ? 0xFFFF : ids.size()), false));
  bool ok = true;
  for (const uint16_t id : ids) {
    if (!ok) break;
    isobaseObj* object = isoobjGetObject(m.ObjPool.get(), id, kIsoAnyType);
    if (object == nullptr) continue;  // made and deleted again since
    ok = m.SubPool->AddNewObject(id, object);
  }
  ok = m.SubPool->MergeNewObjects() && ok;
  if (!ok) {
    m.SubPool.reset();
    return false;
  }
  std::printf("op_ctrlUploadPendingSubpool() %u\n", static_cast<unsigned>(ids.size()));
  std::fflush(stdout);
  m.PendingSubPoolNumber = m.ObjPool->GetPendingSubPoolNumber();
  m.ObjPool->ClearPendingUploadIds();
  setFlags(OPCTRL_SF_SUB_POOL_PENDING);
  UploadPool();
  return true;
}

bool op_ctrlUploadObjects(const uint16_t* ids, uint16_t count) {
  TModule& m = state();
  if (!m.ObjPool) return false;
  for (uint16_t i = 0; ids != nullptr && i < count; ++i) m.ObjPool->AddPendingUploadId(ids[i]);
  return op_ctrlUploadPendingSubpool();
}

bool op_ctrlSyncSoftKeyMask(uint16_t workingSet, uint16_t maskId, uint8_t activationCode) {
  TModule& m = state();
  conmanwsIsobusMux::TVtState vt;
  if (!conmanwsIsobusMux::conmanwsGetVtState(workingSet, vt)) return false;
  // The VT shows this working set: the holder of its active mask is our own control function.
  const uint16_t own = conmanwsIsobusMux::conmanwsGetOwnEcuId(workingSet);
  if (!m.ObjPool || own == conmanwsIsobusMux::kNoEcu || vt.activeWorkingSet != own || vt.visibleMask != maskId || activationCode != 1)
    return false;
  const isobaseObj* mask = isoobjGetObject(m.ObjPool.get(), maskId, kIsoAnyType);
  const auto* keys =
      dynamic_cast<const isoobjSoftkeyMask*>(isoobjGetObject(m.ObjPool.get(), vt.visibleSoftKeyMask, kIsoAnyType));
  if (mask == nullptr || keys == nullptr) return false;
  const uint16_t next = keys->GetNextPage();
  if (next == kIsoNoObject) return false;
  const uint32_t type = mask->getObjectType() == 2 ? kAlarmMaskType : kDataMaskType;
  return vtcmdChangeSoftKeyMask(workingSet, 0, static_cast<uint8_t>(type), maskId, next);
}
