// The working-set master against sim-vt on a simulated bus, each through its own glenrick: selection, properties, pacing, a silent VT, the switch between two VTs, and the probe program.
#include <doctest/doctest.h>

#include "protocol/ISO11783/ecu/tests/simVtRig.h"

using namespace simvtrig;

namespace {

constexpr uint8_t kVtAddress = 0x26;
constexpr uint8_t kVt2Address = 0x27;

long millisBetween(const TBusFrame& a, const TBusFrame& b) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(b.at - a.at).count());
}

}  // namespace

TEST_SUITE("e2e") {

TEST_CASE("sim-vt through its own glenrick: selected with its properties and maintained every second and paced with one command outstanding") {
  TVtRig rig;
  auto vt = rig.startVt(1, kVtAddress, {"--delay", "100"});
  REQUIRE(rig.waitSelected(simVtName(1), 8000));
  REQUIRE(rig.waitNotification(WsmNotifyVtPropertiesComplete, 10000));
  TVtCapabilityRecord caps;
  REQUIRE(rig.wsm->getVtCapabilities(caps));
  CHECK(caps.vtVersion == 4);
  CHECK(caps.softKeyWidth == 60);
  CHECK(caps.physicalSoftKeys == 6);
  CHECK(caps.maskWidth == 480);
  CHECK(caps.maskHeight == 480);
  TVtLanguageRecord language;
  REQUIRE(rig.wsm->getVtInfo(language));
  CHECK(language.languageCode == ('e' | 'n' << 8));
  TVtStatusRecord status;
  REQUIRE(waitUntil([&] { return rig.wsm->getVtState(status) && status.activeWs == rig.wsm->getCfHandle(); }, 4000));
  CHECK(rig.wsm->isActiveOnVt());

  // On the bus: the announcement, then maintenance to the VT about once a second, initiating once.
  REQUIRE(waitUntil([&] { return rig.bus.select(0xE700, kWsmAddress, 0xFF).size() >= 3; }, 6000));
  const auto announcements = rig.bus.select(0xFE0D, kWsmAddress);
  REQUIRE_FALSE(announcements.empty());
  CHECK(announcements.front().data[0] == 1);
  const auto maintenance = rig.bus.select(0xE700, kWsmAddress, 0xFF);
  CHECK(maintenance[0].destination == kVtAddress);
  CHECK(maintenance[0].data == std::vector<uint8_t>{0xFF, 1, 3, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
  CHECK(maintenance[1].data[1] == 0);
  CHECK(announcements.front().at <= maintenance[0].at);
  const long gap = millisBetween(maintenance[1], maintenance[2]);
  CHECK(gap > 500);
  CHECK(gap < 2500);

  // Ten paced commands against a VT that answers after 100 ms; a Get Hardware behind them
  // overtakes the queue.
  for (uint8_t i = 0; i < 10; ++i) REQUIRE(rig.sendCommand(0xA8, i));
  const uint8_t hardware[8] = {0xC7, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  REQUIRE(rig.wsm->sendParameterGroupToVt(8, hardware, 0));
  int answered = 0;
  REQUIRE(waitUntil(
      [&] {
        worstOutstanding(rig.bus.frames(), 0xA8, kWsmAddress, kVtAddress, &answered);
        return answered == 10;
      },
      8000));
  CHECK(worstOutstanding(rig.bus.frames(), 0xA8, kWsmAddress, kVtAddress, &answered) == 1);
  const auto commands = rig.bus.select(0xE700, kWsmAddress, 0xA8);
  REQUIRE(commands.size() == 10);
  for (size_t i = 0; i < commands.size(); ++i) CHECK(commands[i].data[1] == i);  // in order
  const auto hardwareRequests = rig.bus.select(0xE700, kWsmAddress, 0xC7);
  REQUIRE_FALSE(hardwareRequests.empty());
  CHECK(hardwareRequests.back().at < commands.back().at);
}

TEST_CASE("pacing against sim-vt: a wrong response code moves on at once and no response costs the time-out per command") {
  bool wrong = true;
  SUBCASE("wrong code") { wrong = true; }
  SUBCASE("no response") { wrong = false; }
  TVtRig rig;
  auto vt = rig.startVt(1, kVtAddress, {wrong ? "--wrong-code" : "--no-response"});
  REQUIRE(rig.waitSelected(simVtName(1), 8000));
  REQUIRE(rig.waitNotification(WsmNotifyVtPropertiesComplete, 10000));
  for (uint8_t i = 0; i < 3; ++i) REQUIRE(rig.sendCommand(0xA5, i));
  REQUIRE(waitUntil([&] { return rig.bus.select(0xE700, kWsmAddress, 0xA5).size() == 3; }, 8000));
  const auto sent = rig.bus.select(0xE700, kWsmAddress, 0xA5);
  for (size_t i = 1; i < sent.size(); ++i) {
    const long gap = millisBetween(sent[i - 1], sent[i]);
    CAPTURE(gap);
    if (wrong)
      CHECK(gap < 1300);  // on the (wrong) response, not the 1500 ms time-out
    else
      CHECK(gap >= 1300);
  }
  if (wrong) CHECK(waitUntil([&] { return rig.bus.select(0xE600, kVtAddress, 0xA0).size() == 3; }, 3000));
}

TEST_CASE("sim-vt silent for 3 s: dropped with notification 1 and its queued commands never sent and selected again when it talks") {
  TVtRig rig;
  auto vt = rig.startVt(1, kVtAddress, {"--no-response"});
  REQUIRE(rig.waitSelected(simVtName(1), 8000));
  REQUIRE(rig.waitNotification(WsmNotifyVtPropertiesComplete, 10000));
  for (uint8_t i = 0; i < 5; ++i) REQUIRE(rig.sendCommand(0xA8, i));
  REQUIRE(waitUntil([&] { return rig.bus.select(0xE700, kWsmAddress, 0xA8).size() == 1; }, 3000));
  REQUIRE(vt->command("silent"));
  REQUIRE(rig.waitNotification(WsmNotifyVtDropped, 8000));
  CHECK(rig.wsm->getVtAddress() == IsoHandle::kNone);
  CHECK(rig.wsm->getTxQueueCount() == 0);
  const size_t sentBeforeDrop = rig.bus.select(0xE700, kWsmAddress, 0xA8).size();
  CHECK(sentBeforeDrop < 5);
  const size_t maintenanceAtDrop = rig.bus.select(0xE700, kWsmAddress, 0xFF).size();
  std::this_thread::sleep_for(std::chrono::milliseconds(1600));
  CHECK(rig.bus.select(0xE700, kWsmAddress, 0xA8).size() == sentBeforeDrop);
  CHECK(rig.bus.select(0xE700, kWsmAddress, 0xFF).size() == maintenanceAtDrop);
  CHECK_FALSE(rig.sendCommand(0xA8, 9));

  REQUIRE(vt->command("talk"));
  REQUIRE(rig.waitSelected(simVtName(1), 6000));
  REQUIRE(waitUntil([&] { return rig.bus.select(0xE700, kWsmAddress, 0xFF).size() > maintenanceAtDrop; }, 6000));
  CHECK(rig.bus.select(0xE700, kWsmAddress, 0xFF)[maintenanceAtDrop].data[1] == 1);  // a new start initiates
}

TEST_CASE("two sim-vts: switchToNextVt sends Delete Object Pool to the current one and the working set moves to the other") {
  TVtRig rig;
  auto first = rig.startVt(1, kVtAddress);
  REQUIRE(rig.waitSelected(simVtName(1), 8000));
  REQUIRE(rig.waitNotification(WsmNotifyVtPropertiesComplete, 10000));
  auto second = rig.startVt(2, kVt2Address);
  // Two status messages of the second VT: the first of them has been handled by then.
  REQUIRE(waitUntil([&] { return rig.bus.select(0xE600, kVt2Address, 0xFE).size() >= 2; }, 6000));
  const size_t dropsBefore = std::count(rig.notifications.begin(), rig.notifications.end(), WsmNotifyVtDropped);

  REQUIRE(rig.wsm->switchToNextVt());
  REQUIRE(waitUntil([&] { return !rig.bus.select(0xE700, kWsmAddress, 0xB2).empty(); }, 3000));
  CHECK(rig.bus.select(0xE700, kWsmAddress, 0xB2).front().destination == kVtAddress);
  REQUIRE(rig.waitSelected(simVtName(2), 6000));
  REQUIRE(waitUntil(
      [&] {
        rig.drain();
        return static_cast<size_t>(std::count(rig.notifications.begin(), rig.notifications.end(),
                                              WsmNotifyVtDropped)) > dropsBefore;
      },
      3000));
  // Started on the second VT: maintenance that initiates, and the properties collected anew.
  REQUIRE(waitUntil(
      [&] {
        for (const TBusFrame& f : rig.bus.select(0xE700, kWsmAddress, 0xFF))
          if (f.destination == kVt2Address && f.data[1] == 1) return true;
        return false;
      },
      6000));
  rig.notifications.clear();
  REQUIRE(rig.waitNotification(WsmNotifyVtPropertiesComplete, 10000));
  CHECK(rig.wsm->getVtName() == simVtName(2));
}

TEST_CASE("sim-wsmprobe through glenrick against sim-vt prints the local notification 0 and the VT's capability record") {
  TVtRig rig(false);  // the probe is the working-set master here
  auto vt = rig.startVt(1, kVtAddress);
  const std::string output = rig.folder.file("probe.out");
  TChild probe({std::string(NOZZLE_BIN_DIR) + "/sim-wsmprobe", "--port", std::to_string(rig.terminal.port()),
                "--seconds", "20"},
               output);
  REQUIRE(TGlenrick::waitText(output, "probe: local notification 0\n", 12000));
  REQUIRE(TGlenrick::waitText(output, "VT capabilities:", 2000));
  const std::string text = readText(output);
  CHECK(text.find("version 4 soft keys 60x32 virtual 64 physical 6") != std::string::npos);
  CHECK(text.find("mask 480x480 language en") != std::string::npos);
}

}  // TEST_SUITE
