// The speed for the controller with turn compensation switched off while no speed source is
// active and back on when one returns, the turn-compensation key, and the clock set through a
// recorder from the tractor's time and date, off the event thread.
#include <doctest/doctest.h>

#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>

#include "apps/corrimal/applscr/applscrClockWorker.h"
#include "apps/corrimal/applscr/applscrSpeedClock.h"
#include "apps/corrimal/applscr/applscrState.h"
#include "apps/corrimal/tests/corrimalAppRig.h"
#include "apps/corrimal/tests/corrimalRequests.h"
#include "base/src/alarm/alarm.h"
#include "base/src/datastore/datastore.h"

using corrimaltest::controller;
using corrimaltest::joined;
using corrimaltest::requestByte;
using corrimaltest::settledRequests;
using corrimaltest::TAppRig;

namespace {

std::string speed(uint16_t v, uint8_t reverse) {
  char text[32];
  std::snprintf(text, sizeof text, "1140 %02X%02X%02X", v & 0xFF, v >> 8, reverse);
  return text;
}

// A recorder in place of the clock programs: each run appends its name and arguments, one a line.
struct TClockRecorder {
  std::filesystem::path folder;
  TClockRecorder() {
    char pattern[] = "/tmp/corrimal-clock-XXXXXX";
    REQUIRE(mkdtemp(pattern) != nullptr);
    folder = pattern;
    const std::filesystem::path script = folder / "record";
    std::ofstream(script) << "#!/bin/sh\nfor a in \"$(basename \"$0\")\" \"$@\"; do printf '[%s]\\n' \"$a\"; done >> \""
                          << (folder / "log").string() << "\"\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    std::filesystem::create_symlink(script, folder / "date");
    std::filesystem::create_symlink(script, folder / "hwclock");
    setenv("CORRIMAL_DATE_COMMAND", (folder / "date").c_str(), 1);
    setenv("CORRIMAL_HWCLOCK_COMMAND", (folder / "hwclock").c_str(), 1);
  }
  ~TClockRecorder() {
    unsetenv("CORRIMAL_DATE_COMMAND");
    unsetenv("CORRIMAL_HWCLOCK_COMMAND");
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  std::string log() const {
    std::ifstream in(folder / "log");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

isosysdata::TIsoTimeDate timeDate(uint16_t year, uint8_t month, uint8_t day, uint8_t hour, uint8_t minute,
                                  uint8_t second) {
  isosysdata::TIsoTimeDate t;
  t.year = year;
  t.month = month;
  t.day = day;
  t.hour = hour;
  t.minute = minute;
  t.second = second;
  return t;
}

}  // namespace

TEST_SUITE("app") {

TEST_CASE("turn compensation goes off once when the speed source is lost and back on when it returns") {
  TAppRig rig;
  alarmInit(2);
  alarmDefine(30, 1, 0, 0, 0, 0, true, false);
  datastoreSetBool(38, 1);
  datastoreSetBool(85, 0);
  applscrState().controllerTurnCompActive = true;
  controller().clear();
  // The first request with a source present treats it as returning.
  applscrSendVehicleSpeedOf(1500, false, 7);
  applscrSendVehicleSpeedOf(1500, true, 7);
  CHECK(joined(settledRequests()) == joined({speed(1500, 0), requestByte(1108, 1), speed(1500, 1)}));
  CHECK(rig.link().lastNumber(27117) == 5054);

  controller().clear();
  applscrSendVehicleSpeedOf(1500, false, 9);
  CHECK(alarmIsActive(30));
  applscrSendVehicleSpeedOf(1500, false, 9);
  CHECK(joined(settledRequests()) == joined({speed(0, 0), requestByte(1108, 0), speed(0, 0)}));

  // Switched off by the operator: a returning source clears nothing and switches nothing on.
  applscrState().controllerTurnCompActive = false;
  datastoreSetBool(85, 1);
  controller().clear();
  applscrSendVehicleSpeedOf(800, false, 4);
  CHECK(joined(settledRequests()) == speed(800, 0));
  CHECK(alarmIsActive(30));
}

TEST_CASE("the turn-compensation key follows the setting the controller and the speed source") {
  CHECK(applscrTurnCompKeyOf(false, true, 7) == 5006);
  CHECK(applscrTurnCompKeyOf(true, true, 9) == 5054);
  CHECK(applscrTurnCompKeyOf(true, false, 9) == 5052);
  CHECK(applscrTurnCompKeyOf(true, false, 4) == 5053);
}

TEST_CASE("the clock is set through the configured programs with one argument and never from a bad field") {
  TClockRecorder recorder;
  CHECK(applscrSetSystemDateFrom(timeDate(2024, 3, 5, 7, 8, 9)));
  REQUIRE(applscrClockWorker().waitIdle(20000));
  CHECK(recorder.log() == "[date]\n[-s]\n[2024-03-05 07:08:09]\n[hwclock]\n[--systohc]\n");
  struct Case {
    isosysdata::TIsoTimeDate t;
    const char* what;
  };
  const Case bad[] = {
      {timeDate(2024, 13, 1, 0, 0, 0), "month 13"},  {timeDate(2023, 2, 29, 0, 0, 0), "29 February 2023"},
      {timeDate(2024, 4, 31, 0, 0, 0), "31 April"},  {timeDate(2024, 1, 0, 0, 0, 0), "day 0"},
      {timeDate(2024, 1, 1, 24, 0, 0), "hour 24"},   {timeDate(2024, 1, 1, 0, 60, 0), "minute 60"},
      {timeDate(2024, 1, 1, 0, 0, 60), "second 60"}, {timeDate(1984, 1, 1, 0, 0, 0), "before 1985"},
  };
  for (const Case& c : bad) {
    CAPTURE(c.what);
    CHECK_FALSE(applscrSetSystemDateFrom(c.t));
  }
  CHECK(applscrSetSystemDateFrom(timeDate(2024, 2, 29, 23, 59, 59)));
  REQUIRE(applscrClockWorker().waitIdle(20000));
  CHECK(recorder.log() == "[date]\n[-s]\n[2024-03-05 07:08:09]\n[hwclock]\n[--systohc]\n"
                          "[date]\n[-s]\n[2024-02-29 23:59:59]\n[hwclock]\n[--systohc]\n");
}

TEST_CASE("a slow hardware clock does not hold the event thread") {
  TClockRecorder recorder;
  // A hwclock that waits until the test lets it go (at most 20 s).
  const std::filesystem::path release = recorder.folder / "release";
  const std::filesystem::path slow = recorder.folder / "slow-hwclock";
  std::ofstream(slow) << "#!/bin/sh\necho started > \"" << (recorder.folder / "started").string()
                      << "\"\ni=0\nwhile [ ! -e \"" << release.string()
                      << "\" ] && [ $i -lt 200 ]; do sleep 0.1; i=$((i+1)); done\n";
  std::filesystem::permissions(slow, std::filesystem::perms::owner_all);
  setenv("CORRIMAL_HWCLOCK_COMMAND", slow.c_str(), 1);
  CHECK(applscrSetSystemDateFrom(timeDate(2024, 3, 5, 7, 8, 9)));
  // The call has returned; the hardware clock runs on, and the worker waits for it.
  CHECK(corrimaltest::waitUntil([&] { return std::filesystem::exists(recorder.folder / "started"); }, 20000));
  CHECK_FALSE(std::filesystem::exists(release));
  CHECK_FALSE(applscrClockWorker().waitIdle(0));
  std::ofstream(release) << "go\n";
  CHECK(applscrClockWorker().waitIdle(20000));
  CHECK(recorder.log() == "[date]\n[-s]\n[2024-03-05 07:08:09]\n");
}

TEST_CASE("a hanging clock program is killed when the worker stops and the next one never starts") {
  TClockRecorder recorder;
  // A date that leaves its process id and hangs until the test lets it go (at most 30 s).
  const std::filesystem::path release = recorder.folder / "release";
  const std::filesystem::path pidFile = recorder.folder / "pid";
  const std::filesystem::path hanging = recorder.folder / "hanging-date";
  std::ofstream(hanging) << "#!/bin/sh\necho $$ > \"" << pidFile.string() << ".new\"\nmv \"" << pidFile.string()
                         << ".new\" \"" << pidFile.string() << "\"\ni=0\nwhile [ ! -e \"" << release.string()
                         << "\" ] && [ $i -lt 300 ]; do sleep 0.1; i=$((i+1)); done\n";
  std::filesystem::permissions(hanging, std::filesystem::perms::owner_all);
  TApplscrClockWorker worker(60000);  // a time limit far beyond what the stop may take
  worker.run({{hanging.string(), "-s", "2024-03-05 07:08:09"}, {(recorder.folder / "hwclock").string(), "--systohc"}});
  REQUIRE(corrimaltest::waitUntil([&] { return std::filesystem::exists(pidFile); }, 20000));
  pid_t pid = 0;
  std::ifstream(pidFile) >> pid;
  REQUIRE(pid > 0);

  auto stopped = std::async(std::launch::async, [&] { worker.stop(); });
  const bool prompt = stopped.wait_for(std::chrono::seconds(15)) == std::future_status::ready;
  if (!prompt) std::ofstream(release) << "go\n";  // so that the case ends all the same
  stopped.wait();
  CHECK(prompt);
  CHECK(::kill(pid, 0) != 0);      // killed and reaped
  CHECK(recorder.log().empty());  // the hardware clock was not set from a time never set
  // A stopped worker takes nothing more.
  worker.run({{(recorder.folder / "date").string()}});
  CHECK(worker.waitIdle(0));
  CHECK(recorder.log().empty());
}

}  // TEST_SUITE
