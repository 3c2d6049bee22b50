// The debug-log page made at finalisation: primed from the controller client's state, its
// switches sent as requests, the client's notifications (from the client's reader thread)
// reaching the page only on the main thread's tick, and its shared Home and Back keys.
#include <doctest/doctest.h>

#include <thread>

#include "apps/corrimal/applscr/applscrFinalizePool.h"
#include "apps/corrimal/applscr/applscrHooks.h"
#include "apps/corrimal/applscr/applscrSeams.h"
#include "apps/corrimal/applscr/applscrSharedSoftkeys.h"
#include "apps/corrimal/applscr/applscrState.h"
#include "apps/corrimal/tests/corrimalAppRig.h"
#include "apps/corrimal/tests/corrimalBuildingPool.h"
#include "implment/pulsara/src/dunmere/dunmereMessages.h"
#include "protocol/ISO11783/UtWidget/2020_design/DataMaskDebugLog.h"
#include "protocol/ISO11783/UtWidget/src/datamask/DataMaskBase.h"
#include "protocol/ISO11783/UtWidget/src/softkey/UtWidgetCustomSoftkey.h"
#include "protocol/ISO11783/UtWidget/src/storage/UtWidgetStorage.h"
#include "protocol/ISO11783/base/src/vt/isoVtCmd.h"
#include "protocol/ISO11783/ecu/src/vtcmd/commands.h"
#include "protocol/ISO11783/ecu/src/vtcmd/vtcmd.h"
#include "protocol/ISO11783/objpool/src/helpers/poolHelpers.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjContainer.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjKey.h"
#include "protocol/ISO11783/UtWidget/src/styleguidePulsara/UtObjStyleGuidePulsara.h"
#include "protocol/ISO11783/objpool/src/pool/objectPool.h"
#include "protocol/ISO11783/objpool/src/pool/sharedIsoObjects.h"

using corrimaltest::TAppRig;
using corrimaltest::TBuildingPool;
namespace Msg = Dunmere::Msg;

namespace {

// The operator lets go of a soft key on the VT.
void release(uint16_t keyId, uint16_t maskId) {
  TIsoCommand c;
  c.functionCode = IsoVtCode::kSoftKeyActivation;
  c.keyActivation.objectId = keyId;
  c.keyActivation.parentObjectId = maskId;
  c.keyActivation.activationCode = 0;
  IsoVtCmd::CommandForwarder::instance().forward(c, 4);
}

bool onPage(const UtObjPool::DataMaskBase& page, const UtObjPool::UtWidgetSoftkey* key) {
  for (uint32_t i = 0; i < 64; ++i)
    if (page.getSlotWidget(i) == key) return true;
  return false;
}

}  // namespace

TEST_SUITE("app") {

TEST_CASE("the debug-log page takes the controller's state at once and its notifications only on the main thread") {
  TAppRig rig;
  auto& ardmoor = corrimaltest::controller();
  corrimaltest::feedByte(Msg::DebugLogActive, 1);
  applscrState().debugActive = false;
  TBuildingPool building;
  UtObjPool::DataMaskDebugLog* page = applscrBuildDebugLog(building.pool);
  REQUIRE(page != nullptr);
  // Primed: the controller logs, so the application counts as debugging.
  CHECK(page->getLogState().getState());
  CHECK(applscrState().debugActive);

  // The controller reports from the client's reader thread: nothing reaches the page there.
  std::thread reader([] { corrimaltest::feedByte(Msg::DebugLogActive, 0); });
  reader.join();
  CHECK(page->getLogState().getState());
  // The main thread's tick runs the queued notification.
  applscrRefreshPoolObjects(false);
  CHECK_FALSE(page->getLogState().getState());

  // The operator's switch goes to the controller as its request.
  ardmoor.clear();
  page->m_sigLogActive.emit(true);
  CHECK(ardmoor.waitFor("1190 01"));
}

TEST_CASE("the debug-log page has the shared Home and Back keys in the pool's look: Home goes Home, Back where the page was opened from") {
  TAppRig rig;
  REQUIRE(vtcmdInitHistory(0, 16));
  TBuildingPool building;
  ObjectPool& pool = building.pool;
  // The pool's own Home key with its face, a picture stand-in at (3, 4).
  REQUIRE(isoobjAddObject(true, &pool, new isoobjKey(&pool, 5007, 8, 1)));
  new isoobjContainer(&pool, 3900, 10, 10, false);
  REQUIRE(isoobjAddChild(&pool, 5007, 3900, 3, 4, kIsoNoObject));
  REQUIRE(applscrRegisterSharedSoftkeys(pool));
  UtObjPool::DataMaskDebugLog* page = applscrBuildDebugLog(pool);
  REQUIRE(page != nullptr);
  UtObjPool::UtWidgetSoftkey* home = applscrSharedSoftkey(pool, kApplscrSkHome);
  UtObjPool::UtWidgetSoftkey* back = applscrSharedSoftkey(pool, kApplscrSkBack);
  REQUIRE(home != nullptr);
  REQUIRE(back != nullptr);
  REQUIRE(pool.getWidgetStorage() != nullptr);
  CHECK(pool.getWidgetStorage()->getWidget(kApplscrSkHome) == home);
  CHECK(pool.getWidgetStorage()->getWidget(kApplscrSkBack) == back);
  CHECK(onPage(*page, home));
  CHECK(onPage(*page, back));
  // Home wears the pool key's face; Back has none here (the pool has no key 5015).
  const auto* face = dynamic_cast<const isobaseChild*>(isoobjGetObject(&pool, home->getKeyId(), kIsoAnyType));
  REQUIRE(face != nullptr);
  TIsoPos at;
  bool shared = false;
  for (uint32_t i = 0; i < face->GetChildCount(); ++i)
    if (face->GetChildAt(i, &at) == 3900) shared = at.x == 3 && at.y == 4;
  CHECK(shared);

  struct TRow {
    uint16_t openedFrom;  // 0: the page is the first screen
    bool pressHome;
    uint16_t shown;
  };
  const TRow rows[] = {{1005, false, 1005}, {1005, true, 1002}, {1002, false, 1002}, {0, false, 1002}};
  for (const TRow& row : rows) {
    CAPTURE(row.openedFrom);
    CAPTURE(row.pressHome);
    REQUIRE(vtcmdInitHistory(0, 16));  // an empty history, no screen shown
    if (row.openedFrom != 0) commandChangeActiveMask(row.openedFrom);
    REQUIRE(page->activate());
    REQUIRE(commandGetActiveMask() == page->getMaskId());
    release(row.pressHome ? home->getKeyId() : back->getKeyId(), page->getMaskId());
    CHECK(commandGetActiveMask() == row.shown);
  }

  // A new pool's keys replace the old ones, which are no longer given out.
  TBuildingPool next;
  CHECK(applscrRegisterSharedSoftkeys(next.pool));
  CHECK(applscrSharedSoftkey(pool, kApplscrSkHome) == nullptr);
  CHECK(applscrSharedSoftkey(next.pool, kApplscrSkBack) != nullptr);
}

TEST_CASE("the shared More key turns the soft-key pages of the widget mask the VT shows") {
  TAppRig rig;
  REQUIRE(vtcmdInitHistory(0, 16));
  REQUIRE(commandSetMaskChangeHook(applscrMaskChangeHook));
  TBuildingPool building;
  ObjectPool& pool = building.pool;
  REQUIRE(applscrRegisterSharedSoftkeys(pool));
  UtObjPool::UtWidgetSoftkey more(pool, "Shared", "skMore", 0);
  REQUIRE(pool.getWidgetStorage()->registerWidget("skMore", &more));
  // A mask of the widgets with Home on its first soft-key page and Back on its second.
  struct TPagedMask : UtObjPool::DataMaskBase {
    explicit TPagedMask(ObjectPool& p) : DataMaskBase(p, "PagedMask", false, false) { constructDone(); }
  };
  auto* mask = new TPagedMask(pool);  // the masks' registry owns it
  REQUIRE(mask->ensureSoftkeyPages(2));
  REQUIRE(mask->assignSoftkey(applscrSharedSoftkey(pool, kApplscrSkHome), UtObjPool::DataMaskBase::TIndex(0)));
  REQUIRE(mask->assignSoftkey(applscrSharedSoftkey(pool, kApplscrSkBack), UtObjPool::DataMaskBase::TIndex(6)));
  REQUIRE(mask->getMoreSoftkey() == &more);
  commandChangeActiveMask(1002);
  REQUIRE(mask->activate());
  rig.link().commands.clear();
  release(more.getKeyId(), mask->getMaskId());
  CHECK(rig.link().lastSoftKeyMask(mask->getMaskId()) != -1);  // its second page
  // Shown no more, the mask lets the key go.
  commandChangeActiveMask(1002);
  rig.link().commands.clear();
  release(more.getKeyId(), mask->getMaskId());
  CHECK(rig.link().lastSoftKeyMask(mask->getMaskId()) == -1);
  commandSetMaskChangeHook(nullptr);
  applscrDeletePoolObjects();  // the mask goes before the key it holds
}

}  // TEST_SUITE
