// The application's one state owner: a new state holds nothing of what an earlier one built or
// learnt (the nozzle lists, the shared soft keys, the live values' bookkeeping).
#include <doctest/doctest.h>

#include "apps/corrimal/applscr/applscrNozzleLists.h"
#include "apps/corrimal/applscr/applscrSharedSoftkeys.h"
#include "apps/corrimal/applscr/applscrState.h"
#include "apps/corrimal/dataupdt/dataupdt.h"
#include "apps/corrimal/tests/corrimalAppRig.h"
#include "apps/corrimal/tests/corrimalBuildingPool.h"
#include "base/src/datastore/datastore.h"

using corrimaltest::TAppRig;

TEST_SUITE("app") {

TEST_CASE("a new application state keeps nothing of what the earlier one built or sent") {
  TAppRig rig;
  // Lists built with the ECS model, the shared keys of a pool, a set sent to the VT.
  datastoreSetUint16(84, 1);
  const std::size_t withEcs = applscrNozzleLists(11, true).size();
  corrimaltest::TBuildingPool building;
  ObjectPool& pool = building.pool;
  REQUIRE(applscrRegisterSharedSoftkeys(pool));
  REQUIRE(applscrSharedSoftkey(pool, kApplscrSkHome) != nullptr);
  dataupdtSingleDataSet(4);
  REQUIRE_FALSE(rig.link().commands.empty());

  applscrResetState();
  datastoreSetUint16(84, 0);
  CHECK(applscrNozzleLists(11, false).size() == withEcs - 1);  // built afresh, without the ECS row
  CHECK(applscrSharedSoftkey(pool, kApplscrSkHome) == nullptr);
  rig.link().commands.clear();
  dataupdtSingleDataSet(4);
  CHECK(rig.link().commands.size() == 8);  // every value of the set again
}

}  // TEST_SUITE
