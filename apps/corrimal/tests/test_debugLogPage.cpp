// The debug-log page made at finalisation: primed from the controller client's state, its
// switches sent as requests, and the client's notifications (from the client's reader thread)
// reaching the page only on the main thread's tick.
#include <doctest/doctest.h>

#include <thread>

#include "apps/corrimal/applscr/applscrFinalizePool.h"
#include "apps/corrimal/applscr/applscrSeams.h"
#include "apps/corrimal/applscr/applscrState.h"
#include "apps/corrimal/tests/corrimalAppRig.h"
#include "implment/pulsara/src/dunmere/dunmereMessages.h"
#include "protocol/ISO11783/UtWidget/2020_design/DataMaskDebugLog.h"
#include "protocol/ISO11783/UtWidget/src/datamask/DataMaskBase.h"
#include "protocol/ISO11783/UtWidget/src/styleguidePulsara/UtObjStyleGuidePulsara.h"
#include "protocol/ISO11783/objpool/src/pool/objectPool.h"
#include "protocol/ISO11783/objpool/src/pool/sharedIsoObjects.h"

using corrimaltest::TAppRig;
namespace Msg = Dunmere::Msg;

namespace {

// A pool being built for a 480-pixel VT of 256 colours, with the style guide.
struct TBuildingPool {
  ObjectPool pool{0, 4000, true};
  TBuildingPool() {
    TIsoVtInfo vt;
    vt.vtVersion = 4;
    vt.graphicType = 2;
    vt.dataMaskWidth = vt.dataMaskHeight = 480;
    vt.softKeyWidth = vt.softKeyHeight = 64;
    vt.physicalSoftKeys = 6;
    vt.virtualSoftKeys = 64;
    vt.fontSizes = 0xFFFF;
    pool.SetVtInfo(vt);
    pool.CreateNewObjectList(3500);
    new SharedIsoObjects(&pool);                         // the pool owns it
    (new UtObjPool::UtObjStyleGuidePulsara(pool))->setup();  // likewise
  }
  ~TBuildingPool() { applscrDeletePoolObjects(); }
};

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

}  // TEST_SUITE
