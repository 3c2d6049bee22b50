// The test VT takes the designed pool: its independent check at versions 3 and 4, and the upload by ETP over the simulated bus with End of Object Pool answered without error.
#include <doctest/doctest.h>

#include "apps/corrimal/pool/corrimalPool.h"
#include "sim/vt/node/tests/vtBusPeer.h"
#include "sim/vt/pool/vtPoolCheck.h"

namespace {

const TObjPoolDescriptor& descriptor() { return kCorrimalPoolDescriptors[0]; }

}  // namespace

TEST_SUITE("app") {
  TEST_CASE("the test VT's own check accepts the pool at versions 3 and 4 with every object") {
    for (uint8_t version : {3, 4}) {
      CAPTURE(static_cast<int>(version));
      SimVt::TCheckOptions options;
      options.vtVersion = version;
      SimVt::TObjectPool pool;
      // The packed pool leads with the transfer code 17; the check takes the records after it.
      REQUIRE(descriptor().poolData[0] == 17);
      const SimVt::TPoolVerdict verdict = SimVt::loadPool(descriptor().poolData + 1, descriptor().poolSize - 1, options, pool);
      CHECK_MESSAGE(verdict.ok(), SimVt::verdictText(verdict));
      CHECK(pool.size() == descriptor().objectCount);
      REQUIRE(pool.workingSet() != nullptr);
      CHECK(pool.workingSet()->id() == 0);
      CHECK(pool.byteSize() + 1 == descriptor().poolSize);
    }
  }
}

TEST_SUITE("e2e") {
  TEST_CASE("sim-vt at versions 3 and 4 takes the pool by ETP over the simulated bus") {
    using namespace vtbus;
    for (const char* version : {"3", "4"}) {
      CAPTURE(version);
      TVtRig rig;
      const std::string log = rig.folder.file("vt.log");
      auto vt = rig.startVt(1, 0x26, {"--version", version, "--versions", rig.folder.file("versions"), "--log", log});
      REQUIRE(rig.waitSelected(simVtName(1), 8000));
      REQUIRE(rig.waitNotification(WsmNotifyVtPropertiesComplete, 10000));
      TWsPeer ws(rig);
      const Bytes pool(descriptor().poolData, descriptor().poolData + descriptor().poolSize);
      Bytes memory = {192, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF};
      const uint32_t size = descriptor().poolSize - 1;
      for (int i = 0; i < 4; ++i) memory[2 + i] = static_cast<uint8_t>(size >> (8 * i));
      TIsoCommand r;
      REQUIRE(ws.send(memory));
      REQUIRE(ws.waitDecoded(192, r));
      CHECK(r.getMemory.enoughMemory);
      REQUIRE(ws.sendWhole(pool, 60000));
      REQUIRE(ws.send({18, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
      REQUIRE(ws.waitDecoded(18, r, 15000));
      CHECK_MESSAGE(r.endOfObjectPool.errorCode == 0, readText(log));
    }
  }
}
