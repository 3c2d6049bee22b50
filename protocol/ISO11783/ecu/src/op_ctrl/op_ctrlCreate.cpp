// Object-pool creation: the built-in pool unpacked, adapted by the application, scaled to the VT, its soft keys paged, then announced for finalisation.
#include <cstring>

#include "base/src/datastore/datastore.h"
#include "base/src/debuglog/cdebug.h"
#include "protocol/ISO11783/ecu/src/conmanws/conmanwsIsobusMux.h"
#include "protocol/ISO11783/ecu/src/op_ctrl/op_ctrlState.h"
#include "protocol/ISO11783/ecu/src/vtclient/vtclientEvents.h"
#include "protocol/ISO11783/ecu/src/vtcmd/vtcmd.h"
#include "protocol/ISO11783/objpool/src/base/isobaseObj.h"
#include "protocol/ISO11783/objpool/src/helpers/poolHelpers.h"
#include "protocol/ISO11783/objpool/src/language/xlate.h"
#include "protocol/ISO11783/objpool/src/records/objectRecords.h"
#include "protocol/ISO11783/objpool/src/strings/isoFontTypes.h"

using namespace opctrl;

namespace {

constexpr uint16_t kExtraObjects = 4500;
constexpr uint16_t kNewObjectRoom = 500;
constexpr uint16_t kMoreKey = 5019;
constexpr uint16_t kFillKey = 5006;

const char* okText(bool ok) { return ok ? "Ok" : "Error"; }

void step(const char* text, bool ok) {
  Cdebug& debug = Cdebug::getInstance();
  if (debug.isEnabled(kCategory, LEV_DEBUG))
    debug.logf(LEV_DEBUG, kCategory, __LINE__, __FILE__, "CreateObjectPool", "%s%s", text, okText(ok));
}

TIsoVtInfo vtInfoOf(const DorezuDezez::TVtCapabilityRecord& c) {
  TIsoVtInfo info;
  info.vtVersion = c.vtVersion;
  info.softKeyWidth = c.softKeyWidth;
  info.softKeyHeight = c.softKeyHeight;
  info.virtualSoftKeys = c.virtualSoftKeys;
  info.physicalSoftKeys = c.physicalSoftKeys;
  info.fontSizes = c.fontSizes;
  info.fontTypeAttributes = c.fontTypeAttributes;
  info.graphicType = c.graphicType;
  info.hardwareFeatures = c.hardware;
  info.dataMaskWidth = c.maskWidth;
  info.dataMaskHeight = c.maskHeight;
  return info;
}

// The font types a VT shows, by its version and (for version 3) its maker.
TIsoFontSupport fontSupportFor(uint8_t vtVersion, const TIsoName& vtName) {
  TIsoFontSupport support;
  support.fontTypes = 0x3;
  support.wideText = false;
  const bool allTypes = vtVersion >= 4 || (vtVersion == 3 && vtName.getManufacturerCode() != isostrRestrictedVtManufacturer());
  if (allTypes) {
    support.fontTypes = (1u << 0) | (1u << 1) | (1u << 2) | (1u << 4) | (1u << 5) | (1u << 7);
    support.wideText = true;
  }
  return support;
}

void CreateObjectPool(const TObjPoolDescriptor* d, const DorezuDezez::TVtCapabilityRecord& c, const TIsoName& vtName) {
  TModule& m = state();
  CDEBUG_LOGF(LEV_DEBUG, kCategory, "Check: (%u >= %u) && (%u >= %u)", c.vtVersion, d != nullptr ? d->minimumVtVersion : 0,
              c.graphicType, d != nullptr ? d->minimumGraphicType : 0);
  if (d == nullptr || c.vtVersion < d->minimumVtVersion || c.graphicType < d->minimumGraphicType) return;
  CDEBUG_LOG(LEV_DEBUG, kCategory, "Begin");

  bool ok = true;
  const uint32_t room = d->objectCount + kExtraObjects;
  m.ObjPool.reset(new ObjectPool(kWs, static_cast<uint16_t>(room > 0xFFFF ? 0xFFFF : room), true));
  ObjectPool& pool = *m.ObjPool;
  step("Pool created: ", ok);

  pool.SetPictureScaling(3);
  pool.SetVtInfo(vtInfoOf(c));
  pool.SetVtName(vtName.toU64());
  bool polygons = c.vtVersion >= 4;
  if (!polygons) {
    TVersion software{std::string()};
    conmanwsIsobusMux::conmanwsGetVtSoftwareVersion(software, kWs);
    polygons = software >= TVersion(std::string("1.03b"));
  }
  pool.SetPolygonSupport(polygons);

  const bool inside = d->poolData != nullptr && d->softKeyAreaStart <= d->poolSize;
  const uint16_t made =
      inside ? isoobjUnpackObjects(&pool, d->poolData, d->poolSize, d->poolData + d->softKeyAreaStart) : 0;
  ok = made != 0 || d->objectCount == 0;
  step("Pool unpack : ", ok);
  if (ok && m.UnpackHook != nullptr) m.UnpackHook();
  if (ok) ok = pool.ScalePool(d->maskSize, d->softKeyWidth, d->softKeyHeight);
  step("Resize done : ", ok);
  if (ok) ok = pool.MergeNewObjects();
  step("Obj accepted: ", ok);
  if (ok) {
    pool.CreateNewObjectList(kNewObjectRoom);
    pool.ReorganizeSoftkeys(kMoreKey, kFillKey);
    ok = pool.MergeNewObjects();
  }
  step("SKreorganize: ", ok);
  if (!ok) deleteMainPool();
}

}  // namespace

void op_ctrlSetPoolDescriptors(const TObjPoolDescriptor* table, uint16_t count) {
  state().descriptors = table;
  state().descriptorCount = table != nullptr ? count : 0;
}

void PreCreateObjPool(uint16_t languageCode, const uint8_t* capabilities, const uint32_t* vtNameWords) {
  TModule& m = state();
  vtcmdSetObjectPool(kWs, nullptr);
  deleteMainPool();
  m.PoolDescriptorIndex = 0;
  DorezuDezez::TVtCapabilityRecord c;
  if (capabilities != nullptr) std::memcpy(&c, capabilities, sizeof c);
  const TIsoName vtName(vtNameWords);
  bool earlierFailed = false;
  do {
    CDEBUG_LOGF(LEV_DEBUG, kCategory, "Check pool %u", m.PoolDescriptorIndex);
    const TObjPoolDescriptor* d =
        m.PoolDescriptorIndex < m.descriptorCount ? &m.descriptors[m.PoolDescriptorIndex] : nullptr;
    CreateObjectPool(d, c, vtName);
    if (!m.ObjPool) {
      ++m.PoolDescriptorIndex;
      earlierFailed = true;
    }
  } while (!m.ObjPool && m.PoolDescriptorIndex == 0);
  CDEBUG_LOGF(LEV_DEBUG, kCategory, "Pool created %u : %p", m.PoolDescriptorIndex, static_cast<void*>(m.ObjPool.get()));
  vtcmdSetObjectPool(kWs, m.ObjPool.get());
  xlateLoad(m.ObjPool.get(), fontSupportFor(c.vtVersion, vtName));
  if (!m.ObjPool) return;
  CreateLanguagePool(languageCode);
  ++m.PoolCreationCount;
  vtclientPost(vtclientEvents().poolReadyForUpload,
               static_cast<uint32_t>(m.PoolCreationCount) << 24 | (earlierFailed ? 1u : 0u));
}

bool op_ctrlInitStoredVersions() {
  TModule& m = state();
  m.PoolInfoLoaded = true;
  datastoreGetData(4, &m.VtPropertiesRecord);
  datastoreGetData(6, &m.VtLanguageRecord);
  uint32_t vtName[2] = {0, 0};
  datastoreGetData(7, vtName);
  PreCreateObjPool(m.VtLanguageRecord.languageCode, reinterpret_cast<const uint8_t*>(&m.VtPropertiesRecord), vtName);
  return m.ObjPool != nullptr;
}

ObjectPool* op_ctrlGetObjectPool() { return state().ObjPool.get(); }
ObjectPool* op_ctrlGetLanguagePool() { return state().LangPool.get(); }
const ObjectPool* op_ctrlGetSubPool() { return state().SubPool.get(); }
const ObjectPool* op_ctrlGetWsObjPool() { return state().WsObjPool.get(); }
bool op_ctrlIsPoolCreated() { return state().PoolInfoLoaded; }
const uint8_t* op_ctrlGetVtInfo() { return reinterpret_cast<const uint8_t*>(&state().VtPropertiesRecord); }
const uint8_t* op_ctrlGetStoredRecord6() { return reinterpret_cast<const uint8_t*>(&state().VtLanguageRecord); }
void op_ctrlSetLanguageHook(void (*hook)()) { state().UnpackHook = hook; }
void op_ctrlSetFinalizeHook(bool (*hook)(ObjectPool*, uint16_t)) { state().LanguagePoolHook = hook; }

bool op_ctrlVtPropertiesEqual(const uint8_t* a, const uint8_t* b) {
  if (a == nullptr || b == nullptr) return a == b;
  for (int i = 0; i < 16; ++i)
    if (i != 5 && i != 11 && a[i] != b[i]) return false;
  return true;
}

uint8_t op_ctrlGetObjectType(uint16_t objectId) {
  const isobaseObj* object = isoobjGetObject(state().ObjPool.get(), objectId, kIsoAnyType);
  return object != nullptr ? static_cast<uint8_t>(object->getObjectType()) : 127;
}
