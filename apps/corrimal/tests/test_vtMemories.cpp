// The values the screens send only on a change go out again with every pool and after every start
// completion (a return of the controller service), as the system has them, while an unchanged
// value still does not act twice: Home's all-sections key and the run screen's droplet swatch.
#include <doctest/doctest.h>

#include <vector>

#include "apps/corrimal/applscr/applscrControllerLink.h"
#include "apps/corrimal/applscr/applscrEvents.h"
#include "apps/corrimal/applscr/applscrHooks.h"
#include "apps/corrimal/applscr/applscrSeams.h"
#include "apps/corrimal/applscr/applscrState.h"
#include "apps/corrimal/dataupdt/dataupdt.h"
#include "apps/corrimal/tests/corrimalAppRig.h"
#include "base/src/datastore/datastore.h"
#include "base/src/events/eventNames.h"
#include "implment/pulsara/src/dunmere/dunmereLayouts.h"
#include "implment/pulsara/src/dunmere/dunmereMessages.h"
#include "protocol/ISO11783/base/src/vt/isoVtCmd.h"

using corrimaltest::TAppRig;

namespace vtmemories {

void txDone() { applscrPoolTxDoneHook(0, 0, 0, 0xE700, 8, nullptr); }

struct TScreensRig : TAppRig {
  TScreensRig() {
    corrimaltest::controller();
    applscrState().screensReady = true;
    applscrState().finalizePending = false;
  }
  // The start completion of the screens, step by step to its end.
  void completeStart() {
    for (int i = 0; i < 40 && !applscrState().startDone; ++i) txDone();
    REQUIRE(applscrState().startDone);
  }
  // The last fill attribute (5) sent for the swatch; -1 for none.
  int64_t swatchFill() {
    int64_t fill = -1;
    for (const corrimaltest::TVtCommand& c : link().commands)
      if (c.code == IsoVtCode::kChangeAttribute && c.object == 14044 && c.attribute == 5) fill = c.value;
    return fill;
  }
};

}  // namespace vtmemories

using vtmemories::TScreensRig;

TEST_SUITE("app") {

TEST_CASE("a new pool gets Home's all-sections key of the sections that spray and an unchanged item 121 acts once") {
  for (const bool secondEvent : {false, true}) {
    CAPTURE(secondEvent);
    TScreensRig rig;
    TApplscrState& s = applscrState();
    finalizeInit(true, false);
    rig.completeStart();
    // Sections 1 and 3 spray, as the controller reports them.
    Dunmere::TSectionStatus status;
    status.boom = 0;
    status.sectionCount = 3;
    status.words = {0xFFFFFFC0u | 0x11u};
    corrimaltest::feed(Dunmere::Msg::SectionStatus, status.encode());
    rig.pump();
    applscrExecuteEvents(EV_100MS_TIMEOUT, 0);
    rig.pump();
    REQUIRE(datastoreGetBool(121) == 0);
    REQUIRE(rig.link().lastNumber(27131) == 5021);
    REQUIRE(s.sprayingStarted);

    // The multiplexer or the VT restarted: the pool comes back with its stored key (5012).
    applscrPoolDeleted();
    rig.link().commands.clear();
    s.screensReady = true;
    finalizeInit(true, false);
    rig.completeStart();
    datastoreSetBool(142, 1);
    // The key goes out on the next refresh, or with the next report of the same sections.
    if (secondEvent) applscrExecuteEvents(EV_AllSectionsOffChanged, 0);
    else applscrExecuteEvents(EV_500MS_TIMEOUT, 0);
    CHECK(rig.link().numbers(27131) == std::vector<uint32_t>{5021});
    CHECK(datastoreGetBool(142) == 1);  // not the first switch-on again

    // Once shown, the same value sends nothing more.
    applscrExecuteEvents(EV_AllSectionsOffChanged, 0);
    applscrExecuteEvents(EV_500MS_TIMEOUT, 0);
    CHECK(rig.link().numbers(27131).size() == 1);
  }
}

TEST_CASE("after the controller service's return the droplet swatch shows the class its text names again") {
  TScreensRig rig;
  finalizeInit(true, false);
  rig.completeStart();
  datastoreSetUint16(115, 3);  // Medium
  uint16_t fill = 0, text = 0;
  dataupdtDropletObjects(3, fill, text);
  REQUIRE(fill != 25050);
  dataupdtSingleDataSet(0);
  REQUIRE(rig.swatchFill() == fill);
  REQUIRE(rig.link().lastNumber(27161) == text);

  applscrControllerLost();
  applscrControllerBack();
  corrimaltest::feedByte(Dunmere::Msg::PulsaraReady, 1);
  rig.pump();
  rig.completeStart();
  REQUIRE(datastoreGetUint16(115) == 3);
  CHECK(rig.swatchFill() == 25050);  // the start completion's first-class colour
  applscrExecuteEvents(EV_500MS_TIMEOUT, 0);
  CHECK(rig.swatchFill() == fill);
  CHECK(rig.link().lastNumber(27161) == text);
}

}  // TEST_SUITE
