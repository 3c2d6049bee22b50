// End to end with sim-dunmere, sim-propclient and sim-tractor: the client's connection, its
// capabilities and values reaching the controller end as requests, its leaving, and the
// terminal's clock set from the tractor's time through a recorder.
#include <doctest/doctest.h>

#include <chrono>
#include <filesystem>
#include <map>

#include "apps/corrimal/tests/e2e/corrimalE2eRig.h"

using corrimale2e::TProgram;
using corrimale2e::TRoad;
using corrimale2e::waitUntil;

namespace {

// A stand-in for the clock programs: appends its name and arguments, one per line in brackets.
std::string writeRecorder(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  const std::filesystem::path script = folder / "record";
  writeText(script, "#!/bin/sh\nfor a in \"$(basename \"$0\")\" \"$@\"; do printf '[%s]\\n' \"$a\"; done >> \"" +
                                     (folder / "log").string() + "\"\n");
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  std::filesystem::create_symlink(script, folder / "date");
  std::filesystem::create_symlink(script, folder / "hwclock");
  return (folder / "log").string();
}

}  // namespace

TEST_SUITE("e2e") {

TEST_CASE("the proprietary client's values reach the controller and the tractor's time sets the clock through the recorder") {
  TRoad road;
  road.startStacks();
  road.startVt({"--mask", "480", "--graphic", "256"});
  road.startDunmere("push\n");
  TProgram tractor("sim-tractor", {"--duration", "120", "can0"}, road.folder / "tractor", road.folder / "tractor.out");
  const std::filesystem::path clock = road.folder / "clock";
  const std::string clockLog = writeRecorder(clock);
  road.startPropClient();
  road.corrimal.reset(new TProgram(
      "corrimal", {"-n", "-m", std::to_string(road.muxPort), "-l", std::to_string(road.controllerPort)}, road.corrimalHome,
      road.folder / "corrimal.out",
      {{"CORRIMAL_DATE_COMMAND", (clock / "date").string()}, {"CORRIMAL_HWCLOCK_COMMAND", (clock / "hwclock").string()}}));
  INFO(road.out());
  REQUIRE(road.waitOut("processInit DONE", 90000));
  REQUIRE(waitUntil([&] { return road.shownMask() == corrimale2e::kHomeMask; }, 90000));

  // The clock: the date program with "-s" and the tractor's time as one argument, then the
  // hardware clock; the host's clock is never touched.
  CHECK(waitUntil([&] { return readText(clockLog).find("[hwclock]\n[--systohc]\n") != std::string::npos; },
                  20000));
  const std::string log = readText(clockLog);
  CHECK(log.compare(0, 12, "[date]\n[-s]\n") == 0);
  CHECK(log.size() > 12 + 21);
  if (log.size() > 12 + 21) {
    CHECK(log[12] == '[');
    CHECK(log[17] == '-');
    CHECK(log[23] == ' ');
    CHECK(log[32] == ']');
  }

  // The client connects by itself, then announces operation mode, turn compensation, manual PWM,
  // actual pressure and its own speed.
  CHECK(road.waitOut("EV_isobusPropPulsaraClientConnected ecuId=", 30000));
  REQUIRE(road.propclient->send("send 64 F0 05 00 00 00 00 00"));
  CHECK(road.waitOut("handleSpeedSrc=4\n", 20000));
  REQUIRE(road.propclient->send("send 6D D2 04"));  // manual PWM 1234 (0.01 %)
  CHECK(road.waitRequest("1119 7B000000"));
  REQUIRE(road.propclient->send("send 6B 05"));  // a client mode other than 0 and 2
  CHECK(road.waitRequest("1104 01"));
  REQUIRE(road.propclient->send("send 6C 01"));  // turn compensation on
  CHECK(road.waitRequest("1108 01"));
  REQUIRE(road.propclient->send("send 69 B8 0B 00 00"));  // actual pressure 3000 mbar
  CHECK(road.waitRequest("1159 B80B0000"));

  // It leaves: the automatic speed source comes back.
  REQUIRE(road.propclient->send("disconnect"));
  CHECK(road.waitOut("EV_isobusPropPulsaraClientDisconnected ecuId=", 20000));
}

}  // TEST_SUITE
