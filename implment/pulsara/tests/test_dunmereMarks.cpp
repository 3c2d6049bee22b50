// The marks of silent modules in the Dunmere client follow what the controller reports: against
// the real controller service Ardmoor with a nozzle-module chain on each of its two boom
// networks, the modules that a paused boom bus took count again after the reset, for a client
// that never asked for it as for the one that did; and a controller started anew brings none of
// the marks of the one before.
#include <doctest/doctest.h>

#include <signal.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "tests/support/programs.h"
#include "implment/pulsara/tests/dunmereTestSupport.h"
#include "platform/linux/base/tests/socketTestPeers.h"
#include "sim/can/canHubFixture.h"
#include "tests/support/freePort.h"
#include "tests/support/testFolder.h"

using namespace Dunmere;

namespace {

// A client that notes, at each module report's notification, whether a module was marked
// silent then: what a program that reads the cache on that notification would count.
class TMarkWatchingClient : public DunmereClient {
public:
  explicit TMarkWatchingClient(int port) : DunmereClient(port) {}
  ~TMarkWatchingClient() override {
    stopWatch();
    closeSocket(false);
  }
  // The ids of the boom's modules marked silent.
  std::set<uint16_t> silent() const {
    std::set<uint16_t> ids;
    for (uint16_t id = 1; id <= getBoomModuleCount(0); ++id)
      if (getModuleData(0, id).getCommunicationAlarm() != 0) ids.insert(id);
    return ids;
  }
  void gotPulsaraModuleAndDriverInfo(uint8_t) override { sawSilent = !silent().empty(); }
  void gotAlarmStatus(uint16_t alarm, uint16_t) override {
    if (alarm == 11) ++communicationAlarms;
  }
  std::atomic<bool> sawSilent{false};
  std::atomic<int> communicationAlarms{0};
};

// Ardmoor on the boom buses can1 (left) and can2 (right), two modules of eight drivers on each:
// modules 1 and 2 answer on can1, modules 3 and 4 on can2.
class TBoomController {
public:
  TBoomController() {
    const std::string config = home / ".velmora/storage/ardmoor/config";
    std::filesystem::create_directories(config);
    writeText(config + "/PersistentArdmoor_A_BoomNetConfig1", "1\n");
    writeText(config + "/PersistentArdmoor_A_BoomNetConfig2", "1\n");
    writeText(config + "/PersistentArdmoor_A_SectionCount", "1\n");
    writeText(config + "/PersistentArdmoor_A_LocationsPerSection", "32|\n");
    for (const char* line : {"gpio63", "gpio64", "gpio96", "gpio97", "gpio100"}) {
      std::filesystem::create_directories(home / ("root/sys/class/gpio/" + std::string(line)));
      writeText(home / ("root/sys/class/gpio/" + std::string(line) + "/value"), "0\n");
    }
    left.reset(new Program("sim-nozzlechain", {"-i", "can1", "-m", "2", "-n", "8", "--no-script"}, home / "left.out"));
    right.reset(new Program("sim-nozzlechain", {"-i", "can2", "-m", "2", "-n", "8", "--no-script"}, home / "right.out"));
    ardmoor.reset(new Program("ardmoor", {"-n", "-i", "l1", "-i", "r2", "-p", std::to_string(port)}, home / "ardmoor.out",
                              {{"HOME", home.path()}, {"NOZZLE_SYSROOT", home / "root"}}));
  }

  SimCanHub hub{{"can1", "can2"}};
  TestFolder home;
  const int port = testport::freeTcpPort();
  std::unique_ptr<Program> left;
  std::unique_ptr<Program> right;
  std::unique_ptr<Program> ardmoor;
};

// Two controller processes one after the other on a raw socket. Each connection gets the start-up
// data (two modules on boom 0) and then, as Ardmoor sends it, the application information with
// the controller's process id: 1111 for the first connection, which then reports module 2
// silent, 2222 for the next, whose report after it follows.
class TTwoControllers {
public:
  TTwoControllers() : m_thread([this] { serve(); }) {}
  ~TTwoControllers() {
    m_stop = true;
    m_thread.join();
  }
  int port() const { return m_listener.port(); }
  std::atomic<bool> endFirst{false};

private:
  void serve() {
    for (uint32_t process : {1111u, 2222u}) {
      sockettest::RawPeer peer;
      while (!m_stop && !peer.valid()) peer = m_listener.accept(50);
      if (!peer.valid()) return;
      TModuleAndDriverInfo modules;
      for (uint16_t id = 1; id <= 2; ++id) {
        modules.modules.emplace_back(id, "3.00", "2.05", 0, 1, 1, id);
        modules.drivers.emplace_back(id, id, id, 1, 1);
      }
      peer.sendFrame(Msg::ServerSerialNumber, TText{"serial"}.encode().bytes());
      peer.sendFrame(Msg::BoomConfiguration, TBoomConfiguration{0, 2, 1}.encode().bytes());
      peer.sendFrame(Msg::PulsaraModuleAndDriverInfo, modules.encode().bytes());
      peer.sendFrame(Msg::PulsaraReady, {1});
      std::unique_ptr<ProprietarySocketCommon::TPacket> info(
          ProprietarySocketServer::makeAppInfoPacket(process, "controller", "1", "test"));
      peer.write(info->frame().bytes());
      if (process == 1111u) {
        TAlarmStatus silent;
        silent.alarm = 11;
        silent.flags = 3;
        silent.id = 2;
        peer.sendFrame(Msg::AlarmStatus, silent.encode().bytes());
        while (!m_stop && !endFirst) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      } else {
        peer.sendFrame(Msg::PulsaraReady, {1});
        while (!m_stop && !peer.closedByPeer(50)) {
        }
      }
    }
  }

  sockettest::RawListener m_listener;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

const std::set<uint16_t> kNone;
const std::set<uint16_t> kRight = {3, 4};

}  // namespace

TEST_SUITE("e2e") {

TEST_CASE("modules that a paused boom bus took from Ardmoor count again for every client once it numbers them anew") {
  TBoomController road;
  REQUIRE(road.hub.running());
  INFO(road.ardmoor->output());
  TMarkWatchingClient bridge(road.port);  // never asks for a reset
  DunmereClient terminal(road.port);      // asks for it, as the operator's Reset does
  REQUIRE(dunmeretest::waitUntil([&] { return bridge.connectSocket(); }, 20000));
  REQUIRE(dunmeretest::waitUntil([&] { return terminal.connectSocket(); }, 20000));
  REQUIRE(dunmeretest::waitUntil([&] { return bridge.getPulsaraReadyStatus() == 1 && bridge.getBoomModuleCount(0) == 4; },
                                 60000));
  CHECK(bridge.silent() == kNone);

  // The terminal's Reset after a driver communication error: the alarms, then the driver bus,
  // which the controller numbers anew before it sends its start-up data again.
  const auto reset = [&] {
    terminal.resetAlarms(0);
    terminal.resetDriverBus(0);
  };
  REQUIRE(road.hub.command("can2", "pause"));
  REQUIRE(dunmeretest::waitUntil([&] { return bridge.silent() == kRight; }, 20000));
  // Reset while the bus is still down: its modules are reported lost again, and stay marked.
  const int told = bridge.communicationAlarms;
  reset();
  REQUIRE(dunmeretest::waitUntil([&] { return bridge.communicationAlarms >= told + 2; }, 20000));
  CHECK(bridge.silent() == kRight);

  // Back, and reset: every module counts again, in both clients.
  REQUIRE(road.hub.command("can2", "resume"));
  reset();
  CHECK(dunmeretest::waitUntil([&] { return bridge.silent() == kNone; }, 30000));
  CHECK(dunmeretest::waitUntil([&] {
    for (uint16_t id = 1; id <= 4; ++id)
      if (terminal.getModuleData(0, id).getCommunicationAlarm() != 0) return false;
    return true;
  }));

  bridge.closeSocket(false);
  terminal.closeSocket(false);
}

}  // TEST_SUITE

TEST_SUITE("pulsara") {

TEST_CASE("a controller started anew brings none of the marks of the one before and the modules are announced again") {
  TTwoControllers controllers;
  TMarkWatchingClient client(controllers.port());
  REQUIRE(client.connectSocket());
  REQUIRE(dunmeretest::waitUntil([&] { return client.silent() == std::set<uint16_t>{2}; }));

  controllers.endFirst = true;
  REQUIRE(dunmeretest::waitUntil([&] { return !client.isConnected(); }));
  REQUIRE(dunmeretest::waitUntil([&] { return client.connectSocket(); }));
  // Told after the new controller's start-up data, in which the old mark still stood.
  CHECK(dunmeretest::waitUntil([&] { return client.silent() == kNone && !client.sawSilent; }));
  client.closeSocket(false);
}

}  // TEST_SUITE
