// Corrimal as a program: its command line, the wait for Ardmoor and the stop, and the road from
// the VT through Ardmoor and back, with the pictures an operator would see.
#include <doctest/doctest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "apps/corrimal/applscr/applscrHooks.h"
#include "apps/corrimal/tests/e2e/corrimalE2eRig.h"

using corrimale2e::TProgram;
using corrimale2e::TRoad;
using corrimale2e::waitUntil;

namespace {

// The pictures an operator would see, kept as artefacts of the build.
const std::string kPictures = std::string(NOZZLE_BUILD_DIR) + "/e2e-pictures";

size_t count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// The y of the last Change Child Position of the object in sim-vt's log; -1 without one.
int childY(const std::string& log, uint16_t object) {
  const std::string key = " object=" + std::to_string(object) + " x=";
  const size_t at = log.rfind("Change Child Position parent=3055" + key);
  if (at == std::string::npos) return -1;
  const size_t y = log.find(" y=", at);
  return y == std::string::npos ? -1 : std::atoi(log.c_str() + y + 3);
}

// The log files, data-store files and moved folders below the folder.
std::vector<std::string> madeFiles(const std::string& folder) {
  std::vector<std::string> made;
  std::error_code e;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, e); it != std::filesystem::end(it); it.increment(e)) {
    const std::string name = it->path().filename().string();
    const std::string ext = it->path().extension().string();
    if (ext == ".log" || ext == ".err" || name == "fdatasto" || name == "configsettings") made.push_back(it->path());
  }
  return made;
}

// Corrimal alone with a home of its own, pointed at a multiplexer and a controller that are not there.
struct TAlone {
  // prepare lays out files in the home folder before the program starts.
  explicit TAlone(std::vector<std::string> arguments, const std::function<void(const std::string&)>& prepare = {}) {
    if (prepare) prepare(folder / "home");
    arguments.insert(arguments.begin(), {"-m", std::to_string(freeTcpPort()), "-l", std::to_string(controllerPort)});
    program.reset(new TProgram("corrimal", arguments, folder / "home", folder / "out"));
  }
  TestFolder folder;
  const int controllerPort = freeTcpPort();
  std::unique_ptr<TProgram> program;
};

}  // namespace

TEST_SUITE("e2e") {

TEST_CASE("corrimal ends with the status of its command line") {
  struct Case {
    std::vector<std::string> arguments;
    int code;
    std::string text;
  };
  const std::string range = "Valid range        : [2000..65535]\n";
  const Case cases[] = {
      {{"-h"}, 0, "/corrimal [<option>]*\n  Available options:\n"},
      {{"-m", "3000", "-h"}, 0, "   glenrick portnum   3000\n"},
      {{"-?"}, 1, "Usage: "},
      {{"-x"}, 1, "Usage: "},
      {{"-l"}, 1, "Usage: "},
      {{"-m", "1999"}, 1, "Invalid port number: 1999\n" + range},
      {{"-l", "65536"}, 1, "Invalid port number: 65536\n" + range},
      {{"-m", "port"}, 1, "Invalid port number: port\n" + range},
      // The unit-test context only: the words after -u are its own, nothing of the program starts.
      {{"-u", "-n", "-dt-ts=app"}, 0, "[doctest] Status: SUCCESS!"},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& a : c.arguments) line += a + " ";
    CAPTURE(line);
    TestFolder folder;
    TProgram program("corrimal", c.arguments, folder / "home", folder / "out");
    CHECK(program.wait() == c.code);
    const std::string out = program.output();
    CAPTURE(out);
    CHECK(out.compare(0, 13, "Starting PID ") == 0);
    CHECK(out.find(c.text) != std::string::npos);
    // No log files, no moved folders, no data store.
    CHECK(madeFiles(folder / "home").empty());
  }
}

TEST_CASE("without Ardmoor corrimal waits and says so every few seconds and a signal stops it in order") {
  TAlone alone({"-n"});
  TProgram& corrimal = *alone.program;
  const std::string waiting = "Waiting for Ardmoor at 127.0.0.1:" + std::to_string(alone.controllerPort) + " (";
  CHECK(corrimal.waitOutput(waiting, 30000));
  const auto asked = std::chrono::steady_clock::now();
  corrimal.signal(SIGTERM);
  CHECK(corrimal.wait(20000) == 0);
  MESSAGE("stopped " << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked).count()
                     << " ms after the signal, while waiting for Ardmoor");
  const std::string out = corrimal.output();
  CHECK(out.find("Corrimal: HandleControlC( 15 )\n") != std::string::npos);
  CHECK(out.find("Corrimal: stopped") != std::string::npos);
  CHECK(out.find("processInit DONE") == std::string::npos);
}

TEST_CASE("an upgrade moves the favourites and the active nozzle of the old folder although the debug log made the new one") {
  TAlone alone({"-n"}, [](const std::string& home) {
    const std::string old = home + "/.velmora/corrimal/data/configsettings";
    std::filesystem::create_directories(old);
    writeText(old + "/PersistentStringApplscr_FavoriteNozzles", "XR80-025\n");
    writeText(old + "/PersistentStringApplscr_SelectedNozzle", "LD110-04\n");
  });
  TProgram& corrimal = *alone.program;
  CHECK(corrimal.waitOutput("Waiting for Ardmoor", 30000));
  corrimal.signal(SIGTERM);
  CHECK(corrimal.wait(20000) == 0);
  const std::string out = corrimal.output();
  CHECK(out.find("Move cfg file: PersistentStringApplscr_FavoriteNozzles\n") != std::string::npos);
  const std::string home = alone.folder / "home";
  const std::string config = home + "/.velmora/storage/corrimal/config";
  CHECK(readText(config + "/PersistentStringApplscr_FavoriteNozzles").find("XR80-025\n") == 0);
  CHECK(readText(config + "/PersistentStringApplscr_SelectedNozzle") == "LD110-04\n");
  CHECK_FALSE(pathExists(home + "/.velmora/corrimal/data/configsettings/PersistentStringApplscr_FavoriteNozzles"));
}

TEST_CASE("quiet mode prints nothing after the banner and -f puts the output into the program's log files") {
  {
    TAlone quiet({"-n", "-q"});
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    quiet.program->signal(SIGINT);
    CHECK(quiet.program->wait() == 0);
    const std::string out = quiet.program->output();
    CHECK(count(out, "\n") == 1);
    CHECK(out.compare(0, 13, "Starting PID ") == 0);
  }
  TestFolder logs;
  TAlone files({"-n", "-f", logs.path()});
  char name[64];
  std::snprintf(name, sizeof name, "/corrimal_%04d", static_cast<int>(files.program->pid()));
  const std::string log = logs.path() + name + ".log";
  CHECK(waitUntil([&] { return readText(log).find("Waiting for Ardmoor") != std::string::npos; }, 30000));
  files.program->signal(SIGTERM);
  CHECK(files.program->wait() == 0);
  CHECK(readText(log).find("HandleControlC( 15 )") != std::string::npos);
  CHECK(pathExists(logs.path() + name + ".err"));
}

TEST_CASE("a platform that does not start: the stop sequence runs and the exit code names the failure") {
  TestFolder folder;
  // The storage folder is a file: the data store has nowhere to live.
  std::filesystem::create_directories(folder / "home/.velmora/storage");
  writeText(folder / "home/.velmora/storage/corrimal", "not a folder\n");
  TProgram corrimal("corrimal", {"-n", "-m", std::to_string(freeTcpPort()), "-l", std::to_string(freeTcpPort())},
                  folder / "home", folder / "out");
  CHECK(corrimal.wait(30000) == 1);
  const std::string out = corrimal.output();
  CHECK(out.find("Corrimal: the platform did not start") != std::string::npos);
  CHECK(out.find("Waiting for Ardmoor") == std::string::npos);
  CHECK(out.find("Corrimal: stopped") != std::string::npos);
}

TEST_CASE("the road with Ardmoor on a 480 x 480 VT of 256 colours: upload and screens and an input with its reply and the stop") {
  TRoad road;
  road.startStacks();
  road.startVt({"--mask", "480", "--graphic", "256"});
  road.startArdmoor();
  road.startCorrimal();
  INFO(road.out());
  REQUIRE(road.waitOut("processInit DONE", 90000));
  REQUIRE(waitUntil([&] { return road.shownMask() == corrimale2e::kHomeMask; }, 90000));
  CHECK(count(road.out(), "processInit DONE") == 1);
  CHECK(road.out().find("applscrScreenInit start. Mask size: 480x480") != std::string::npos);
  CHECK(road.vtText(22083).compare(0, 6, applscrVersionText()) == 0);
  CHECK(road.keepPictures(kPictures, "480x480-256"));
  // The pressure markers sit by the VT's mask width as the items took it (2 and 6 dots there,
  // scaled by 2.4 for this VT).
  CHECK(waitUntil([&] { return childY(road.vtLog(), 20170) == 4 && childY(road.vtLog(), 3069) == 14; }, 10000));

  // The operator enters 90 % as the maximum duty cycle: request 1068 with 900, Ardmoor's report
  // 1067, item 133 and the VT's variable 21056.
  const std::string shown = "Change Numeric Value object=21056 value=90\n";
  REQUIRE(road.injectNumber(9056, 90));
  CHECK(road.waitOut("EV_duGotMaxDutyCycle=90\n"));
  CHECK(road.waitVtValue(21056, 90));
  const size_t shownBefore = count(road.vtLog(), shown);
  CHECK(shownBefore >= 1);
  // 7 is below what the input takes: nothing goes to Ardmoor, and the VT, which took the 7 into
  // its variable, is sent the 90 in force once more.
  REQUIRE(road.injectNumber(9056, 7));
  CHECK(road.waitOut("value 7 refused"));
  CHECK(waitUntil([&] { return count(road.vtLog(), shown) == shownBefore + 1; }, 20000));
  CHECK(road.out().find("EV_duGotMaxDutyCycle=7\n") == std::string::npos);

  const size_t deletesBefore = count(road.vtLog(), "fc=178 Delete Object Pool\n");
  const auto asked = std::chrono::steady_clock::now();
  road.corrimal->signal(SIGTERM);
  CHECK(road.corrimal->wait(20000) == 0);
  MESSAGE("stopped " << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked).count()
                     << " ms after the signal");
  CHECK(road.out().find("Corrimal: stopped") != std::string::npos);
  CHECK(waitUntil([&] { return count(road.vtLog(), "fc=178 Delete Object Pool\n") > deletesBefore; }, 5000));
  CHECK(road.ardmoor->waitOutput("setRegulationLog() Disable", 5000));
  // Ardmoor kept the 90 % as 900 per mille.
  const std::string stored = road.folder / "ardmoor/.velmora/storage/ardmoor/config/PersistentArdmoor_A_MaxDutyCycle";
  CHECK(waitUntil([&] { return readText(stored) == "900"; }, 10000));
}

TEST_CASE("on a 200 x 200 monochrome VT with sim-dunmere: the replies and the status byte at the client and pool loss") {
  TRoad road;
  road.startStacks();
  road.startVt({"--mask", "200", "--graphic", "mono"});
  // The operation mode 3 and an angular rate of -2.5 deg/s once the start has completed.
  road.startDunmere("push\nwait 1188 2\nwait 1188 2\nwait 1188 2\nsleep 500\nsend 1103 03\nsend 1128 00E7FF000000000000\n");
  road.startPropClient();
  road.startCorrimal();
  INFO(road.out());
  REQUIRE(road.waitOut("processInit DONE", 60000));
  REQUIRE(waitUntil([&] { return road.shownMask() == corrimale2e::kHomeMask; }, 90000));
  CHECK(road.out().find("applscrScreenInit start. Mask size: 200x200") != std::string::npos);
  CHECK(road.keepPictures(kPictures, "200x200-mono"));
  CHECK(waitUntil([&] { return childY(road.vtLog(), 20170) == 6 && childY(road.vtLog(), 3069) == 9; }, 10000));
  CHECK(road.waitRequest("1188 01"));

  CHECK(road.waitVtValue(21291, 2147483645));
  // The proprietary client sees the status byte of mode 3 in the server's status message
  // (message 0, the byte after its number).
  CHECK(waitUntil([&] { return road.propClientSaw(0x00, 0x03); }, 20000));

  // The VT loses its pool: Ardmoor hears that the GUI is gone, the application is safe; the pool
  // is uploaded again, the start completes once more and the live values are all sent again.
  const size_t safeBefore = count(road.out(), "ObjPool deleted - safe state!!");
  const size_t goneBefore = count(road.requests(), "1188 00\n");
  const size_t dutyBefore = count(road.vtLog(), "Change Numeric Value object=21081 ");
  CHECK(dutyBefore >= 1);
  REQUIRE(road.vtDo("restart 4000"));
  CHECK(waitUntil([&] { return count(road.out(), "ObjPool deleted - safe state!!") > safeBefore; }, 30000));
  CHECK(waitUntil([&] { return count(road.requests(), "1188 00\n") > goneBefore; }, 30000));
  CHECK(waitUntil([&] { return count(road.requests(), "1188 01\n") == 2; }, 90000));
  CHECK(waitUntil([&] { return count(road.vtLog(), "Change Numeric Value object=21081 ") > dutyBefore; }, 20000));
  CHECK(count(road.out(), "processInit DONE") == 1);
}

}  // TEST_SUITE
