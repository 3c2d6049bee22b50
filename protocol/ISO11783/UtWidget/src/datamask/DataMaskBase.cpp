// The data mask: its VT objects, the registry by mask id, dispatch of VT messages and mask-change notices, activation, the client area and the refresh.
#include "protocol/ISO11783/UtWidget/src/datamask/DataMaskBase.h"

#include <algorithm>
#include <vector>

#include "base/src/debuglog/cdebug.h"
#include "protocol/ISO11783/UtWidget/src/base/UtPoolObjects.h"
#include "protocol/ISO11783/UtWidget/src/datamask/DataMaskObjects.h"
#include "protocol/ISO11783/UtWidget/src/exclusive/UtWidgetMutualExclusive.h"
#include "protocol/ISO11783/UtWidget/src/idlist/GuiObjectIdList.h"
#include "protocol/ISO11783/UtWidget/src/softkey/UtWidgetCustomSoftkey.h"
#include "protocol/ISO11783/UtWidget/src/storage/UtWidgetStorage.h"
#include "protocol/ISO11783/UtWidget/src/styleguide/UtObjStyleGuide.h"
#include "protocol/ISO11783/ecu/src/conmanws/conmanwsIsobusMux.h"
#include "protocol/ISO11783/ecu/src/op_ctrl/op_ctrl.h"
#include "protocol/ISO11783/ecu/src/vtcmd/commands.h"

namespace UtObjPool {

namespace {
constexpr const char* kCategory = "cDataMaskBase";

uint16_t maskWidth(const ObjectPool& pool) { return pool.getVtInfo().dataMaskWidth; }
uint16_t maskHeight(const ObjectPool& pool) { return pool.getVtInfo().dataMaskHeight; }
}  // namespace

DataMaskBase::TRegistry& DataMaskBase::registry() {
  // Never destroyed: a mask that goes at program exit still finds it.
  static TRegistry* masks = new TRegistry;
  return *masks;
}

std::vector<DataMaskBase*>& DataMaskBase::withoutId() {
  static std::vector<DataMaskBase*>* masks = new std::vector<DataMaskBase*>;
  return *masks;
}

DataMaskBase::DataMaskBase(ObjectPool& pool, const std::string& name, bool /*unused*/, bool alarm)
    : DataMaskBaseBase(pool, name),
      m_slotActivate([this] { activate(); }),
      m_slotBack([this] { back(); }),
      m_slotSoftkeyPage([this] { nextSoftkeyPage(); }),
      m_clientContainer(pool, name, "ClientContainer", maskWidth(pool), maskHeight(pool), 1),
      m_pSkBlank(findSharedSoftkey(getStyleGuide().getBlankSoftkeyName())),
      m_pSkMore(findSharedSoftkey(getStyleGuide().getMoreSoftkeyName())),
      m_keysPerPage(vtSoftkeys()),
      m_isAlarm(alarm) {
  const ISO_COLOUR background = getStyleGuide().getWidgetStyle();
  // A pool without a free id gets no mask object (never one under 0xFFFF): the mask then stays
  // out of the registry and shows nothing, kept apart so that deleteAll still deletes it.
  const uint16_t id = takeObjectId(pool, "data mask");
  if (id == kNoId) {
    withoutId().push_back(this);
    return;
  }
  if (alarm) {
    m_pMask = makeObjectWithId<TAlarmMaskObject>(pool, id, kNoId, uint8_t{1}, uint8_t{1}, background);
  } else {
    m_pMask = makeObjectWithId<TDataMaskObject>(pool, id, kNoId, background);
  }
  if (m_clientContainer.getObjectId() != kNoId) m_pMask->AddChild(m_clientContainer.getObjectId(), 0, 0, kNoId);
  registry()[id] = this;
  m_emptyKeyIds.push_back(kNoId);
  if (m_pSkBlank != nullptr) m_emptyKeyIds.push_back(m_pSkBlank->getObjectId());
  m_pMask->SetFixedSize(true);
  GuiObjectIdList::instance().setMaskId(name, id);
}

DataMaskBase::~DataMaskBase() {
  TRegistry& masks = registry();
  for (auto it = masks.begin(); it != masks.end();) {
    if (it->second == this) it = masks.erase(it);
    else ++it;
  }
  std::vector<DataMaskBase*>& orphans = withoutId();
  orphans.erase(std::remove(orphans.begin(), orphans.end(), this), orphans.end());
  for (UtWidgetMutualExclusivePtr* slot : m_skSlots) delete slot;
  m_skSlots.clear();
}

// ---------------------------------------------------------------- registry and dispatch

DataMaskBase* DataMaskBase::findMask(uint16_t maskId) {
  const TRegistry& masks = registry();
  const auto it = masks.find(maskId);
  return it != masks.end() ? it->second : nullptr;
}

size_t DataMaskBase::registeredCount() { return registry().size(); }

bool DataMaskBase::dispatchResponse(uint16_t maskId, const TIsoCommand& message) {
  DataMaskBase* mask = findMask(maskId);
  if (mask == nullptr) return false;
  mask->responseHandlerBase(message);
  return true;
}

bool DataMaskBase::dispatchResponse(uint16_t maskId, TVtMaskChange& notice) {
  DataMaskBase* mask = findMask(maskId);
  if (mask == nullptr) return false;
  mask->responseHandlerBase(notice);
  return true;
}

void DataMaskBase::deleteAll() {
  TRegistry& masks = registry();
  // The destructor takes the mask's entries out.
  while (!masks.empty()) delete masks.begin()->second;
  std::vector<DataMaskBase*>& orphans = withoutId();
  while (!orphans.empty()) delete orphans.back();
}

void DataMaskBase::refreshMaskById(uint16_t maskId) {
  if (DataMaskBase* mask = findMask(maskId)) mask->refreshWith();
}

void DataMaskBase::refreshAllMasks() {
  // A copy: a refresh may make or delete masks.
  std::vector<DataMaskBase*> masks;
  for (const auto& entry : registry()) masks.push_back(entry.second);
  for (DataMaskBase* mask : masks)
    if (findMask(mask->getMaskId()) == mask) mask->refreshWith();
}

void DataMaskBase::onCommand(const TIsoCommand&) {}

void DataMaskBase::onMaskChange(TVtMaskChange&) {}

void DataMaskBase::responseHandlerBase(const TIsoCommand& message) { onCommand(message); }

void DataMaskBase::responseHandlerBase(TVtMaskChange& notice) {
  onMaskChange(notice);
  if (notice.phase != 7) CDEBUG_STREAM(LEV_DEBUG, kCategory, "command " << notice.phase << " : " << getName());
  // A change that the derived mask vetoed does not happen: nobody hears of it.
  const bool vetoed = notice.veto != 0;
  switch (notice.phase) {
    case kMaskPhaseEnter:
      if (!vetoed) m_sigEnter.emit();
      break;
    case kMaskPhaseLeave:
      if (!vetoed) m_sigLeave.emit();
      break;
    case kMaskPhaseBeforeSend:
      if (m_pSkMore != nullptr) m_pSkMore->m_pressedSignal.disconnect(&m_slotSoftkeyPage);
      break;
    case kMaskPhaseAfterSend:
      // The one shared more key drives the pages of the mask the VT shows.
      if (m_pSkMore != nullptr) m_pSkMore->m_pressedSignal.connect(&m_slotSoftkeyPage, 0);
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------- the mask on the VT

uint16_t DataMaskBase::getMaskId() const { return m_pMask != nullptr ? m_pMask->getObjectId() : kNoId; }

bool DataMaskBase::activate() {
  if (m_pMask == nullptr) return false;
  return m_isAlarm ? commandSetAlarmMask(getMaskId()) : commandChangeActiveMask(getMaskId());
}

bool DataMaskBase::isActive() const {
  const uint16_t id = getMaskId();
  return id != kNoId && (m_isAlarm ? commandGetAlarmMask() : commandGetActiveMask()) == id;
}

void DataMaskBase::back() {
  if (!m_isAlarm) commandShowPreviousMask();
}

void DataMaskBase::closeAlarm() {
  if (m_isAlarm) commandSetAlarmMask(kNoId);
}

bool DataMaskBase::switchToNextVt() { return conmanwsIsobusMux::conmanwsSwitchToNextVt(0); }

void DataMaskBase::deleteStoredPools() { op_ctrlDeleteStoredPools(); }

UtObjStyleGuide& DataMaskBase::getStyleGuide() const { return UtObjStyleGuide::get(getObjectPool()); }

// ---------------------------------------------------------------- client area and refresh

bool DataMaskBase::addWidget(const UtWidgetBase& widget, int16_t x, int16_t y, uint16_t beforeId) {
  return m_clientContainer.addChildAt(widget, x, y, beforeId);
}

void DataMaskBase::setWidgetY(const UtWidgetBase& widget, int16_t y) {
  TIsoPos position = getWidgetPosition(widget);
  position.y = y;
  moveWidget(widget, position);
}

bool DataMaskBase::refresh() {
  bool all = m_clientContainer.refresh(true);
  for (UtWidgetMutualExclusivePtr* slot : m_skSlots) all = slot->refresh(true) && all;
  return all;
}

}  // namespace UtObjPool
