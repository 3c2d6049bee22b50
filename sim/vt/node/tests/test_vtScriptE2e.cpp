// Faults by script: sim-vt runs the script's commands at their times on the bus, the working set sees their effect; a script that is not one stops sim-vt before it starts.
#include <doctest/doctest.h>

#include <sys/wait.h>

#include <cstdlib>

#include "sim/vt/node/tests/vtBusPeer.h"

using namespace vtbus;

TEST_SUITE("e2e") {

TEST_CASE("sim-vt --script: its commands run in order once the VT is on the bus and the working set sees them") {
  TVtRig rig;
  const std::string script = rig.folder.file("faults.script");
  writeText(script, "# faults of this test\n0 eoop 1 300 100 2\n200 busy 100\n");
  auto vt = startChosenVt(rig, 0x26, {"--versions", rig.folder.file("versions"), "--script", script});
  REQUIRE(vt->waitOutput("sim-vt: eoop 1 300 100 2\nsim-vt: busy 100\n"));
  TWsPeer ws(rig);
  REQUIRE(ws.sendWhole(vtbuild::TSmallPool().stream()));
  REQUIRE(ws.send({18, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  TIsoCommand r;
  REQUIRE(ws.waitDecoded(18, r));
  CHECK(r.endOfObjectPool.errorCode == 1);
  CHECK(r.endOfObjectPool.faultyObjectId == 300);
  CHECK(r.endOfObjectPool.faultyParentId == 100);
  CHECK(r.endOfObjectPool.poolErrorCode == 2);
}

TEST_CASE("sim-vt refuses a script whose times go back or whose command is missing") {
  TestFolder folder;
  const std::string bin = std::string(NOZZLE_BIN_DIR) + "/sim-vt --port 1 --script ";
  for (const char* text : {"500 silent\n100 talk\n", "200\n", "soon silent\n"}) {
    CAPTURE(text);
    writeText(folder.file("bad.script"), text);
    const int status = std::system((bin + folder.file("bad.script") + " 2>/dev/null").c_str());
    CHECK(WEXITSTATUS(status) == 2);
  }
}

}  // TEST_SUITE
