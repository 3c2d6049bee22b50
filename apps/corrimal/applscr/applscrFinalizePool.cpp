// The finalisation hook of each pool made for the VT: the old application objects go, the pool is
// fitted to the VT, and the style guide and the run screen's nozzle-status display are added
// while the pool is still being built.
#include <cstdint>
#include <memory>

#include "apps/corrimal/applscr/applscrFinalizePool.h"

#include "apps/corrimal/applscr/applscrSeams.h"
#include "apps/corrimal/applscr/applscrState.h"
#include "apps/corrimal/objpoolFinalize/objpoolFinalize.h"
#include "base/src/profiler/profiler.h"
#include "base/src/serial/comselect.h"
#include "protocol/ISO11783/UtWidget/src/container/UtWidgetCustomContainer.h"
#include "protocol/ISO11783/UtWidget/src/exclusive/UtWidgetMutualExclusive.h"
#include "protocol/ISO11783/UtWidget/src/nozzle/UtWidgetNozzleStatus.h"
#include "protocol/ISO11783/UtWidget/src/rectangle/UtWidgetCustomRectangle.h"
#include "protocol/ISO11783/UtWidget/src/styleguidePulsara/UtObjStyleGuidePulsara.h"
#include "protocol/ISO11783/ecu/src/op_ctrl/op_ctrl.h"
#include "protocol/ISO11783/objpool/src/pool/objectPool.h"
#include "protocol/ISO11783/objpool/src/pool/sharedIsoObjects.h"
#include "sw_drv/RTkernel/linux/src/rtkernel.h"

namespace {

using namespace UtObjPool;

constexpr uint16_t kNewObjectRoom = 3500;
constexpr uint16_t kRunScreen = 1015;
constexpr unsigned kProfileSegments = 15;
constexpr unsigned kNozzlePositions = 254;
const char* const kMask = "ApplScr";

// The application's objects of the current pool, and which pool they were made for: the VT
// client replaces its pool on a new VT, and objects of a pool that is gone are never touched.
struct TPoolObjects {
  std::unique_ptr<UtWidgetNozzleStatusValueProfile> nozzleStatus;
  std::unique_ptr<UtWidgetBackgroundLowered> pwmBackground;
  std::unique_ptr<UtWidgetCustomContainer> container;
  std::unique_ptr<UtWidgetMutualExclusive> selector;
  const ObjectPool* pool = nullptr;
  uint8_t creation = 0;
};

TPoolObjects& objects() {
  static TPoolObjects o;
  return o;
}

// The objects while the pool they were made for is the VT client's pool; else none.
TPoolObjects* live() {
  TPoolObjects& o = objects();
  const bool same = o.pool != nullptr && o.pool == op_ctrlGetObjectPool() && o.creation == op_ctrlGetCreationCount();
  return same ? &o : nullptr;
}

void deleteWidgets() {
  TPoolObjects& o = objects();
  o.nozzleStatus.reset();
  o.pwmBackground.reset();
  o.container.reset();
  o.selector.reset();
  o.pool = nullptr;
}

int16_t part(uint16_t size, double share) { return static_cast<int16_t>(size * share); }

void buildNozzleStatus(ObjectPool& pool) {
  TPoolObjects& o = objects();
  const uint16_t W = pool.getVtInfo().dataMaskWidth;
  const uint16_t H = pool.getVtInfo().dataMaskHeight;
  o.pwmBackground = std::make_unique<UtWidgetBackgroundLowered>(pool, kMask, "NozzleStatusPwmBackground",
                                                                static_cast<uint16_t>(W * 0.96), static_cast<uint16_t>(H * 0.32));
  const uint16_t innerW = o.pwmBackground->getInnerWidth();
  const uint16_t innerH = o.pwmBackground->getInnerHeight();
  const uint16_t margin = innerW / 100;
  o.nozzleStatus = std::make_unique<UtWidgetNozzleStatusValueProfile>(
      pool, kMask, "NozzleStatus", static_cast<uint16_t>(innerW - 2 * margin), static_cast<uint16_t>(innerH + 2),
      kProfileSegments, kNozzlePositions, UtWidgetNozzleStatus::kLayerEnable);
  o.container = std::make_unique<UtWidgetCustomContainer>(pool, kMask, "NozzleStatusContainer", o.nozzleStatus->getWidth(),
                                                          static_cast<uint16_t>(H * 0.03), 0);
  o.selector = std::make_unique<UtWidgetMutualExclusive>(pool, kMask, "NozzleStatusSelector", 0, 0);
  o.pwmBackground->addInnerChildWidget(*o.nozzleStatus, static_cast<int16_t>(margin),
                                       static_cast<int16_t>(innerH / 2 - o.nozzleStatus->getHeight() / 2));
  o.container->addChild(o.nozzleStatus->getObjectId(), 0, -2, kIsoNoObject);
  o.pwmBackground->addToParentById(kRunScreen, part(W, 0.02), part(H, 0.2), kIsoNoObject);
  o.container->addToParentById(kRunScreen, static_cast<int16_t>((W - o.container->getWidth()) / 2), part(H, 0.47),
                               kIsoNoObject);
  o.selector->addClient(o.pwmBackground.get());
  o.selector->addClient(o.container.get());
}

void refreshWidgets(TPoolObjects& o) {
  if (o.nozzleStatus) o.nozzleStatus->refresh(true);
  if (o.pwmBackground) o.pwmBackground->refresh(true);
  if (o.container) o.container->refresh(true);
  if (o.selector) o.selector->refresh(true);
}

}  // namespace

bool applscrFinalizePool() {
  comselectPrintf(0, "%lu Begin  applscrFinalizePool()\r\n", static_cast<unsigned long>(rtkTimeMs()));
  deleteWidgets();
  objpoolFinalizeAdjustPool();
  if (ObjectPool* pool = op_ctrlGetObjectPool()) {
    pool->CreateNewObjectList(kNewObjectRoom);
    new SharedIsoObjects(pool);  // registers with the pool, which owns it
    auto* style = new UtObjStyleGuidePulsara(*pool);  // likewise
    style->setup();
    buildNozzleStatus(*pool);
    pool->MergeNewObjects();
    TPoolObjects& o = objects();
    o.pool = pool;
    o.creation = op_ctrlGetCreationCount();
    // While the pool is built a refresh only settles the records; the packed pool carries them.
    if (o.nozzleStatus) o.nozzleStatus->refresh(false);
    if (o.pwmBackground) o.pwmBackground->refresh(false);
    if (o.container) o.container->refresh(false);
    if (o.selector) o.selector->refresh(false);
  }
  libbase::TProfiler::getGlobalProfiler().dump();
  comselectPrintf(0, "%lu End of applscrFinalizePool()\r\n", static_cast<unsigned long>(rtkTimeMs()));
  return true;
}

void applscrDeletePoolObjects() { deleteWidgets(); }

void applscrNozzleStatusValueLine(double value) {
  if (TPoolObjects* o = live())
    if (o->nozzleStatus) o->nozzleStatus->setValueLine(value);
}

void applscrNozzleStatusProfile(const TValueProfile& profile) {
  if (TPoolObjects* o = live())
    if (o->nozzleStatus) o->nozzleStatus->setProfile(profile);
}

void applscrRefreshPoolObjects(bool nozzleWidgetsMuted) {
  TPoolObjects* o = live();
  if (o == nullptr || !applscrState().screensReady || nozzleWidgetsMuted) return;
  refreshWidgets(*o);
}

// The nozzle-status widget of the run screen, while its pool is the VT client's (tests).
UtObjPool::UtWidgetNozzleStatusValueProfile* applscrNozzleStatusWidget() {
  TPoolObjects* o = live();
  return o != nullptr ? o->nozzleStatus.get() : nullptr;
}
