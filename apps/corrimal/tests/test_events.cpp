// The application's event handler: data-store changes that reach the VT once per change, the
// steps held back until the screens are up, the ECS model, and the software download's bar.
#include <doctest/doctest.h>

#include "apps/corrimal/applscr/applscrEvents.h"
#include "apps/corrimal/applscr/applscrState.h"
#include "apps/corrimal/tests/corrimalAppRig.h"
#include "base/src/datastore/datastore.h"
#include "base/src/events/eventNames.h"

using corrimaltest::TAppRig;

TEST_SUITE("app") {

TEST_CASE("all sections off: the soft key follows each change and the first switch-on acts once") {
  TAppRig rig;
  auto& link = rig.link();
  TApplscrState& s = applscrState();
  datastoreSetBool(142, 1);
  datastoreSetBool(121, 0);  // the first section on since the start
  rig.pump();
  CHECK(link.numbers(27131) == std::vector<uint32_t>{5021});
  CHECK(s.sprayingStarted);
  CHECK(datastoreGetBool(142) == 0);

  // The same value again: no change, nothing sent.
  applscrExecuteEvents(EV_AllSectionsOffChanged, 0);
  CHECK(link.numbers(27131).size() == 1);

  datastoreSetBool(121, 1);
  rig.pump();
  datastoreSetBool(142, 1);
  datastoreSetBool(121, 0);
  rig.pump();
  CHECK(link.numbers(27131) == std::vector<uint32_t>{5021, 5012, 5021});
  CHECK(datastoreGetBool(142) == 1);  // not the first switch-on any more
}

TEST_CASE("the duty-cycle line waits for the screens and the ECS model takes 0 and 1 only") {
  TAppRig rig;
  auto& link = rig.link();
  TApplscrState& s = applscrState();
  REQUIRE(s.turnCompVisualEnabled);
  // Before the screens are set up only the line is printed: the state stays for the set-up.
  datastoreSetBool(40, 0);
  rig.pump();
  CHECK(s.turnCompVisualEnabled);
  CHECK(link.numbers(21022).empty());
  s.screensReady = true;
  applscrExecuteEvents(EV_TurnCompVisualEnableChanged, 0);
  CHECK_FALSE(s.turnCompVisualEnabled);
  CHECK(link.numbers(21022) == std::vector<uint32_t>{0});

  datastoreSetUint16(84, 1);
  rig.pump();
  CHECK(link.numbers(21039) == std::vector<uint32_t>{1});
  CHECK(s.nozzleSelectionRefresh);
  // A model the calculations do not know changes nothing.
  s.nozzleSelectionRefresh = false;
  datastoreSetUint16(84, 2);
  rig.pump();
  CHECK(link.numbers(21039).size() == 1);
  CHECK_FALSE(s.nozzleSelectionRefresh);
  datastoreSetUint16(84, 0);
}

TEST_CASE("the download bar in per mille: 0 without a total and never past 1000 nor wrapped") {
  struct Case {
    uint32_t done, total;
    uint32_t currentKb, totalKb, permille;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 0},
      {512, 1024, 0, 1, 500},
      {5000000, 6000000, 4882, 5859, 833},  // done x 1000 is past 32 bits
      {4000000000u, 4000000000u, 3906250, 3906250, 1000},
      {2048, 1024, 2, 1, 1000},  // a watcher that reports more than the total
  };
  for (const Case& c : cases) {
    CAPTURE(c.done);
    CAPTURE(c.total);
    const TApplscrDownloadProgress p = applscrDownloadProgress(c.done, c.total);
    CHECK(p.currentKb == c.currentKb);
    CHECK(p.totalKb == c.totalKb);
    CHECK(p.permille == c.permille);
  }
}

}  // TEST_SUITE
