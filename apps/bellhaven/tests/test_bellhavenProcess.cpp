// bellhaven as a program: the statuses of its command line, the waits for glenrick and the
// controller service and a stop during them, and the road on the simulated ISOBUS with glenrick,
// the scripted controller service and the test OEM controller: the claims, connection and
// supervision, the requests, malformed and foreign messages, and the alarms; and the test OEM
// controller's own prompt stop.
#include <doctest/doctest.h>

#include <signal.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "apps/bellhaven/tests/bridgeProcesses.h"
#include "controller/boom/tests/boomRig.h"

using namespace bridgetest;

TEST_SUITE("e2e") {

TEST_CASE("bellhaven ends with the status of its command line") {
  struct Row {
    std::vector<std::string> arguments;
    int status;
    const char* text;
  };
  const std::vector<Row> rows = {
      {{"-h"}, 0, "   portnum         41264\n   host name       127.0.0.1\n"},
      {{"-m", "3000", "-h"}, 0, "   portnum         3000\n"},
      {{"-m", "1999"}, 1, "Invalid port number: 1999\nValid range        : [2000..65535]\n"},
      {{"-m", "65536"}, 1, "Invalid port number: 65536\n"},
      {{"-m", "abc"}, 1, "Invalid port number: abc\n"},
      {{"-z"}, 1, "Usage: "},
  };
  for (const Row& row : rows) {
    CAPTURE(row.arguments.back());
    TBridgeHome home;
    Program bridge("bellhaven", row.arguments, home.file("out"), home.environment());
    CHECK(bridge.wait() == row.status);
    CHECK(bridge.output().find(row.text) != std::string::npos);
    CHECK(bridge.output().find("Starting PID") == std::string::npos);  // nothing starts
  }
}

TEST_CASE("bellhaven waits for glenrick once a second and a stop signal ends the wait") {
  TBridgeHome home;
  const int port = freeTcpPort();
  Program bridge("bellhaven", {"-n", "-m", std::to_string(port)}, home.file("out"), home.environment());
  REQUIRE(bridge.waitForOutput("Starting PID "));
  CHECK(bridge.output().find(" - Bell Haven ver ") != std::string::npos);
  REQUIRE(waitFor([&] { return count(bridge.output(), "Waiting for glenrick") >= 3; }, 6000));
  CHECK(count(bridge.output(), "Waiting for glenrick") <= 4);  // not more often than once a second
  bridge.signal(SIGINT);
  CHECK(bridge.wait(10000) == 0);
  CHECK(bridge.output().find("shuttingDown\n") != std::string::npos);
  CHECK(bridge.output().find("Detaching") == std::string::npos);
}

TEST_CASE("sim-oem ends at once on a stop signal also while it waits for the bridge") {
  SimCanHub hub({"can0"});
  REQUIRE(hub.running());
  TBridgeHome home;
  Program oem("sim-oem", {"-i", "0", "--record", home.file("oem.record"), "-e", "until solenoids=32 120000"},
              home.file("oem.out"), home.environment());
  REQUIRE(waitFor([&] { return readText(home.file("oem.record")).find("sim-oem: address") != std::string::npos; },
                  10000));
  const auto stopped = std::chrono::steady_clock::now();
  oem.signal(SIGTERM);
  CHECK(oem.wait(10000) == 0);
  CHECK(std::chrono::steady_clock::now() - stopped < std::chrono::seconds(5));
  CHECK(readText(home.file("oem.record")).find("sim-oem: stopped") != std::string::npos);
}

TEST_CASE("bellhaven quiet and attached prints nothing and still runs until stopped") {
  TBridgeHome home;
  Program bridge("bellhaven", {"-q", "-n", "-m", std::to_string(freeTcpPort())}, home.file("out"), home.environment());
  CHECK(bridge.wait(1500) == -1);  // still running
  bridge.signal(SIGTERM);
  CHECK(bridge.wait(10000) == 0);
  CHECK(bridge.output().empty());
}

TEST_CASE("bellhaven started before glenrick and the controller service joins both and claims 0xC0 and 0xF8") {
  TRoad road;
  REQUIRE(road.hub.running());
  road.startBridge();
  REQUIRE(road.bridge->waitForOutput("Waiting for glenrick"));
  road.startGlenrick();
  REQUIRE(road.bridge->waitForOutput("Waiting for Ard Moor", 10000));
  CHECK(road.out().find("Waiting for glenrick") != std::string::npos);
  road.startArdmoor();
  REQUIRE(road.bridge->waitForOutput("local  ECU id: ", 20000));
  CHECK(road.out().find("remote ECU id: ") != std::string::npos);
  CHECK(road.out().find("has no handle") == std::string::npos);

  TOemController oem(road.home);
  // Both NAMEs are the maker's, with the functions of the remote and the own control function.
  REQUIRE(oem.waitLines("claim C0 name=200C8000", 1));
  REQUIRE(oem.waitLines("claim F8 name=200C8200", 1));
  connect(oem);
  CHECK(oem.lines("| InterfaceModuleVersion major=1 minor=40 letter=a").size() >= 1);
  CHECK(oem.waitLines("| InterfaceModuleBootVersion major=0 minor=0 letter=a", 1));

  // A configuration file on a USB stick that appears is merged into the bridge's own copy.
  std::filesystem::create_directories(road.home.file("root/media/sda1"));
  std::ofstream(road.home.file("root/media/sda1/pulsara.conf")) << "spot spray = enabled\n";
  const std::string copy = road.home.file(".velmora/storage/bellhaven/config/pulsara.conf");
  CHECK(waitFor([&] { return readText(copy).find("spot spray = enabled") != std::string::npos; }, 5000));

  road.bridge->signal(SIGINT);
  CHECK(road.bridge->wait(15000) == 0);
  CHECK(road.out().find("shuttingDown\n") != std::string::npos);
}

TEST_CASE("bellhaven checks its own copy of the configuration at start and passes on only its settings") {
  TRoad road;
  REQUIRE(road.hub.running());
  const std::string copy = road.home.file(".velmora/storage/bellhaven/config/pulsara.conf");
  std::filesystem::create_directories(std::filesystem::path(copy).parent_path());
  std::string randomLine = "\xD0";
  uint32_t seed = 3;
  for (int i = 0; i < 60; ++i) {
    seed = seed * 1103515245u + 12345u;
    const char c = static_cast<char>(seed >> 16);
    randomLine += c == '\n' || c == '\r' ? 'x' : c;
  }
  std::ofstream(copy) << "network left = PX,ZZ,IOM\n" << randomLine << "\nspot spray = maybe\nnetwork right = BIM1\n";
  REQUIRE(road.startAll());
  // The right network's list goes to the controller service; the left one, damaged, does not.
  CHECK(waitFor([&] { return road.requests().find("1155 00020102") != std::string::npos; }, 10000));
  CHECK(road.requests().find("1155 0001") == std::string::npos);
  CHECK(readText(copy) == "network right = BIM1\n");
  const std::string out = road.out();
  size_t refused = 0;
  for (size_t at = out.find("configfile check: refused line"); at != std::string::npos;
       at = out.find("configfile check: refused line", at + 1))
    ++refused;
  CHECK(refused == 3);
  CHECK(out.find("configfile update: 'spot spray'") == std::string::npos);
  road.bridge->signal(SIGINT);
  CHECK(road.bridge->wait(15000) == 0);
}

TEST_CASE("the OEM controller stays connected by its requests and is dropped after 3.1 s of silence") {
  TRoad road;
  REQUIRE(road.hub.running());
  REQUIRE(road.startAll());
  TOemController oem(road.home);
  connect(oem);
  REQUIRE(road.bridge->waitForOutput("EV_isoFriendlyOem2ClientConnected\n"));
  // No pressure from the OEM controller within 5000 ms of its connection.
  CHECK(road.bridge->waitForOutput("ToutRxActualPressure\n", 8000));
  CHECK(road.out().find("EV_isoFriendlyOem2ClientDisconnected") == std::string::npos);

  oem.command("silence");
  CHECK(road.bridge->waitForOutput("EV_isoFriendlyOem2ClientDisconnected\n", 6000));
  // The departure is decided a little after the time-out.
  CHECK(waitFor([&] { return road.requests().find("1188 00\n") != std::string::npos; }, 8000));
  // The next request connects it again.
  const std::size_t connections = count(road.out(), "EV_isoFriendlyOem2ClientConnected\n");
  stillAnswers(oem, "the time-out");
  CHECK(waitFor([&] { return count(road.out(), "EV_isoFriendlyOem2ClientConnected\n") > connections; }, 3000));
  // The capabilities went to the controller service once, with 7.
  CHECK(count(road.requests(), "1165 ") == 1);
  CHECK(count(road.requests(), "1165 07000000\n") == 1);
  CHECK(oem.lines(" BAD ").empty());
}

TEST_CASE("the bridge takes every diagnostic request and shrugs off malformed and foreign messages") {
  TRoad road;
  REQUIRE(road.hub.running());
  REQUIRE(road.startAll());
  TOemController oem(road.home);
  connect(oem);

  // The requests the bridge answers later (the data comes from the controller service) or not at
  // all; each leaves the bridge answering.
  for (const char* request :
       {"send RequestDriverVersionInfo 3", "send RequestSolenoidVoltsAmps 5", "send RequestNextError",
        "send RequestIgnorError 3 1 2 0 7", "send RequestResetErrors", "send RequestSolenoidInfo 2",
        "send RequestActualPwmDutyCycleProfile 1", "send RequestActualAngularRate 2",
        "send RequestActualAngularRatePerAxis 3", "send RequestCapabilities"}) {
    oem.command(request);
  }
  stillAnswers(oem, "the requests");

  // Application rate every 100 ms while type 3 holds, and no more after type 0.
  oem.mark("rate");
  oem.command("send RequestActualApplicationRate 3");
  CHECK(waitFor([&] { return count(oem.since("rate"), "| ActualApplicationRate ") >= 8; }, 3000));
  oem.command("send RequestActualApplicationRate 0");
  oem.command("sleep 300");
  oem.mark("stopped");
  oem.command("sleep 600");
  oem.mark("later");
  CHECK(count(oem.since("stopped"), "| ActualApplicationRate ") == 0);

  // Malformed messages: empty (taken as a version request), short, unknown ids, out of range.
  oem.mark("empty");
  oem.command("raw");
  CHECK(waitFor([&] { return count(oem.since("empty"), "| InterfaceModuleVersion ") >= 1; }, 3000));
  for (const char* fault : {"raw 0x02", "raw 0x90", "raw 0x7F 1 2 3 4 5 6 7", "send RequestDriverVersionInfo",
                            "send RequestActualApplicationRate 9", "send RequestActualAngularRate 200",
                            "raw 0x05"}) {
    oem.command(fault);
    stillAnswers(oem, fault);
  }

  // A second controller of the maker at another address, and a foreign one: nothing for either.
  oem.command("claim 0x81 maker");
  oem.command("claim 0x82 foreign");
  oem.command("sleep 500");
  for (const char* source : {"0x81", "0x82"}) {
    oem.command(std::string("from ") + source + " send RequestVersionInfo");
    oem.command(std::string("from ") + source + " send RequestActualApplicationRate 3");
    oem.command(std::string("from ") + source + " raw");
  }
  stillAnswers(oem, "the other controllers");
  oem.command("sleep 800");
  oem.mark("quiet");
  CHECK(oem.lines("->81 ").empty());
  CHECK(oem.lines("->82 ").empty());
  CHECK(oem.lines(" BAD ").empty());
}

TEST_CASE("alarms of the controller service become the OEM controller's active errors and error information") {
  // Once the bridge handles events (its capabilities arrive), a communication alarm of boom
  // interface module 1 and a start-terminator alarm, each active; the first twice.
  TRoad road(
      "push\n"
      "wait 1165\n"
      "sleep 2500\n"
      "send 1145 00 09 00 03 01 00\n"
      "sleep 200\n"
      "send 1145 00 09 00 03 01 00\n"
      "sleep 200\n"
      "send 1145 00 01 00 03 02 00\n");
  REQUIRE(road.hub.running());
  REQUIRE(road.startAll());
  TOemController oem(road.home);
  connect(oem);

  REQUIRE(road.bridge->waitForOutput("activeAlarm = StartTerminatorError\n", 15000));
  const std::string out = road.out();
  CHECK(out.find("handleSystemAlarms param=65545 eId=1 mId=1 rsId=1 sId=1 aId=9 e=1 s=1\n") != std::string::npos);
  CHECK(out.find("activeAlarm = 9 eId = 1 mId = 1 rsId = 1 sId = 1\nAdded\n") != std::string::npos);
  CHECK(out.find("Exist\n") != std::string::npos);
  CHECK(out.find("activeAlarm = BIMCommunicationError\n") != std::string::npos);
  CHECK(count(out, "Added\n") == 2);
  CHECK(oem.waitLines(" active=1 ignored=0", 1));
  CHECK(oem.waitLines(" active=2 ignored=0", 1));

  // The walk: the communication alarm is current, so the start terminator comes first.
  oem.command("send RequestNextError");
  CHECK(oem.waitLines("| ErrorInformation code=1 details=00 00 00 00 00 00", 1));
  oem.command("send RequestNextError");
  CHECK(oem.waitLines("| ErrorInformation code=9 details=00 00 00 00 00 00", 1));
  CHECK(oem.lines(" BAD ").empty());
}

TEST_CASE("a nozzle module that goes silent under the controller service reaches the OEM controller as an error") {
  SimCanHub hub({"can0", "can1", "can2"});
  REQUIRE(hub.running());
  TBridgeHome home;
  // The controller service's stored configuration: one harness on each boom network, one section
  // of four locations; and the device tree its LEDs need.
  const std::string config = home.folder / ".velmora/storage/ardmoor/config";
  std::filesystem::create_directories(config);
  std::ofstream(config + "/PersistentArdmoor_A_BoomNetConfig1") << "1\n";
  std::ofstream(config + "/PersistentArdmoor_A_BoomNetConfig2") << "1\n";
  std::ofstream(config + "/PersistentArdmoor_A_SectionCount") << "1\n";
  std::ofstream(config + "/PersistentArdmoor_A_LocationsPerSection") << "4|\n";
  const std::string root = home.folder / "root";
  for (const char* line : {"gpio63", "gpio64", "gpio96", "gpio97", "gpio100"}) {
    std::filesystem::create_directories(root + "/sys/class/gpio/" + line);
    std::ofstream(root + "/sys/class/gpio/" + line + "/value") << "0\n";
  }
  boomtest::Peer left("sim-nozzlechain", {"-i", "can1", "-m", "1", "-n", "4"}, home.file("left.out"));
  boomtest::Peer right("sim-nozzlechain", {"-i", "can2", "-m", "1", "-n", "4", "--no-script"}, home.file("right.out"));
  const int muxPort = freeTcpPort();
  Program glenrick("glenrick", {"-n", "-i", "0", "-p", std::to_string(muxPort)}, home.file("glenrick.out"),
                   home.environment());
  Program ardmoor("ardmoor", {"-n", "-i", "l1", "-i", "r2", "-p", std::to_string(home.controllerPort)}, home.file("ardmoor.out"),
                  {{"HOME", home.folder.path()}, {"NOZZLE_SYSROOT", root}});
  Program bridge("bellhaven", {"-n", "-m", std::to_string(muxPort), "-l", std::to_string(home.controllerPort)}, home.file("bellhaven.out"), home.environment());
  TOemController oem(home);
  connect(oem);
  INFO(bridge.output());
  REQUIRE(bridge.waitForOutput("Ard Moor Running", 60000));

  REQUIRE(left.command("silence 1"));
  REQUIRE(bridge.waitForOutput("activeAlarm = DriverCommunicationError\n", 60000));
  CHECK(bridge.output().find("activeAlarm = 11 eId = 1 mId = 1 rsId = 1 sId = 1\nAdded\n") != std::string::npos);
  CHECK(oem.waitLines(" active=1 ignored=0", 1));
  oem.command("send RequestNextError");
  CHECK(oem.waitLines("| ErrorInformation code=11 details=01 00 00 00 00 00", 1));

  bridge.signal(SIGTERM);
  CHECK(bridge.wait(15000) == 0);
}

}  // TEST_SUITE
