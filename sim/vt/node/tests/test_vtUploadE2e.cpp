// sim-vt on the simulated bus through glenrick: a pool by ETP and a sub pool by TP, End of Object Pool decoded as the working set decodes it, Store Version, a restart of the process, Load Version, and the message log.
#include <doctest/doctest.h>

#include "sim/vt/node/tests/vtBusPeer.h"

using namespace vtbus;

namespace {

constexpr uint8_t kVtAddress = 0x26;
const Bytes kEoop = {18, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

}  // namespace

TEST_SUITE("e2e") {

TEST_CASE("sim-vt: an ETP pool and a TP sub pool accepted and stored and loaded again by a restarted sim-vt") {
  TVtRig rig;
  const std::string versions = rig.folder.file("vt-versions");
  const std::string log = rig.folder.file("vt.log");
  const std::vector<std::string> options = {"--versions", versions, "--log", log};
  auto vt = rig.startVt(1, kVtAddress, options);
  REQUIRE(rig.waitSelected(simVtName(1), 8000));
  REQUIRE(rig.waitNotification(WsmNotifyVtPropertiesComplete, 10000));
  TWsPeer ws(rig);

  const Bytes pool = grownPool(12000);
  REQUIRE(pool.size() > 1785);  // beyond TP: the transfer goes by ETP
  TIsoCommand r;
  Bytes memory = {192, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF};
  const uint32_t size = static_cast<uint32_t>(pool.size() - 1);
  for (int i = 0; i < 4; ++i) memory[2 + i] = static_cast<uint8_t>(size >> (8 * i));
  REQUIRE(ws.send(memory));
  REQUIRE(ws.waitDecoded(192, r));
  CHECK(r.getMemory.enoughMemory);
  REQUIRE(ws.sendWhole(pool));
  REQUIRE(ws.send(kEoop));
  REQUIRE(ws.waitDecoded(18, r, 15000));
  REQUIRE_MESSAGE(r.endOfObjectPool.errorCode == 0, readText(log));
  // A sub pool by TP: a new text for the string and one more variable.
  const Bytes sub = vtbuild::join({vtbuild::outputString(vtbuild::TSmallPool::kText, 120, 20, vtbuild::TSmallPool::kFont,
                                                         "sub pool"),
                                   vtbuild::numberVariable(1999, 5)});
  REQUIRE(sub.size() > 8);
  REQUIRE(ws.sendWhole(sub));
  REQUIRE(ws.send(kEoop));
  REQUIRE(ws.waitDecoded(18, r));
  CHECK(r.endOfObjectPool.errorCode == 0);
  // A broken sub pool: decoded with its faulty object and error bits.
  REQUIRE(ws.sendWhole(vtbuild::join({vtbuild::objectPointer(1998, 777)})));
  REQUIRE(ws.send(kEoop));
  REQUIRE(ws.waitDecoded(18, r));
  CHECK(r.endOfObjectPool.errorCode == 1);
  CHECK(r.endOfObjectPool.faultyObjectId == 777);
  CHECK(r.endOfObjectPool.faultyParentId == 1998);
  CHECK(r.endOfObjectPool.poolErrorCode == 2);

  REQUIRE(ws.send(labelCommand(208, "E2E")));
  REQUIRE(ws.waitDecoded(208, r));
  CHECK(r.version.errorCode == 0);
  CHECK(TGlenrick::waitText(log, "fc=208 Store Version label='E2E    '", 3000));

  vt.reset();  // the process ends; its folder stays
  vt = rig.startVt(1, kVtAddress, options);
  Bytes answer;
  REQUIRE(ws.ask({223, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, answer));
  TIsoCommand versionsList;
  REQUIRE(isoResponseDecode(versionsList, answer.data(), answer.size()) != 0);
  REQUIRE(versionsList.getVersions.count == 1);
  CHECK(std::string(versionsList.getVersions.labels[0].text) == "E2E    ");
  isoCommandRelease(versionsList);
  REQUIRE(ws.ask(labelCommand(209, "E2E"), answer));
  REQUIRE(isoResponseDecode(r, answer.data(), answer.size()) != 0);
  CHECK(r.version.errorCode == 0);
  REQUIRE(ws.sendWhole(vtbuild::join({vtbuild::workingSet(vtbuild::TSmallPool::kWs, vtbuild::TSmallPool::kMask2)})));
  REQUIRE(ws.send(kEoop));
  REQUIRE(ws.waitDecoded(18, r));
  CHECK(r.endOfObjectPool.errorCode == 0);
  TVtStatusRecord status;
  CHECK(waitUntil([&] { return rig.wsm->getVtState(status) && status.dataMask == vtbuild::TSmallPool::kMask2; }, 4000));
  CHECK(TGlenrick::waitText(log, "fc=209 Load Version label='E2E    '", 3000));
}

}  // TEST_SUITE
