// A peer of the terminal killed and started again: the controller service (the start screen says
// the terminal waits for it, then Home comes back with its live replies) and the terminal's
// multiplexer (the working set comes back on the VT from its stored version), each said once in
// the log and each without a restart of corrimal.
#include <doctest/doctest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "apps/corrimal/tests/e2e/corrimalE2eRig.h"
#include "apps/corrimal/tests/e2e/corrimalVtTree.h"

using corrimale2e::occurrences;
using corrimale2e::secondsSince;
using corrimale2e::TProgram;
using corrimale2e::TRoad;
using corrimale2e::waitUntil;

namespace reconnecte2e {

const std::string kReconnectPictures = std::string(NOZZLE_BUILD_DIR) + "/e2e-pictures";

std::string trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Home, with the start completion done (the controller's values in every screen).
void reachHome(TRoad& road, size_t starts) {
  REQUIRE(waitUntil([&] { return occurrences(road.out(), "ApplscrInit done()") >= starts; }, 120000));
  REQUIRE(road.reachHomeAnsweringAlarms(60000));
}

}  // namespace reconnecte2e

using namespace reconnecte2e;

TEST_SUITE("e2e") {

TEST_CASE("Ardmoor killed and started again: the start screen says the terminal waits and Home comes back with live replies") {
  TRoad road;
  road.startStacks();
  road.startVt({"--mask", "200", "--graphic", "mono"});
  road.startArdmoor();
  road.startCorrimal();
  INFO(road.out());
  REQUIRE(road.waitOut("processInit DONE", 90000));
  reachHome(road, 1);
  // What the start screen's line shows: the text its Output String points at.
  const auto startLine = [&] {
    const std::string line = corrimale2e::vtDumpLine(road, 11016);
    const size_t at = line.find("variable=");
    return at == std::string::npos ? std::string() : trimmed(road.vtText(static_cast<uint16_t>(std::atoi(line.c_str() + at + 9))));
  };
  const std::string starting = startLine();
  CHECK(starting == "Starting, please wait");

  // kill -9: no word from the controller, only the closed connection.
  road.ardmoor->signal(SIGKILL);
  REQUIRE(road.ardmoor->wait(10000) == 128 + SIGKILL);
  const auto killed = std::chrono::steady_clock::now();
  const std::string lost = "the connection to Ardmoor at 127.0.0.1:" + std::to_string(road.controllerPort) + " is lost";
  REQUIRE(road.waitOut(lost, 10000));
  REQUIRE(waitUntil([&] { return road.shownMask() == corrimale2e::kStartMask; }, 10000));
  CHECK(waitUntil([&] { return startLine() == "Nozzle control offline"; }, 5000));
  CHECK(road.vtDo("png " + kReconnectPictures + "/controller-away.png"));
  // Retries every 100 ms say nothing more.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  CHECK(occurrences(road.out(), lost) == 1);

  const auto restarted = std::chrono::steady_clock::now();
  road.startArdmoor();
  REQUIRE(road.waitOut("Ardmoor is back after", 30000));
  CHECK(waitUntil([&] { return startLine() == starting; }, 10000));
  reachHome(road, 2);
  MESSAGE("Home again " << secondsSince(restarted) << " s after Ardmoor was started again, "
                        << secondsSince(killed) << " s after it was killed");
  CHECK(road.vtDo("png " + kReconnectPictures + "/controller-back.png"));

  // The road through the new controller: an input goes to it and its reply onto the screen.
  REQUIRE(road.injectNumber(9056, 80));
  CHECK(road.waitOut("EV_duGotMaxDutyCycle=80\n"));
  CHECK(road.waitVtValue(21056, 80));
  CHECK(occurrences(road.out(), lost) == 1);
  CHECK(occurrences(road.out(), "Ardmoor is back after") == 1);
  CHECK(occurrences(road.out(), "processInit DONE") == 1);
}

TEST_CASE("the terminal's glenrick killed and started again: the working set comes back on the VT from its stored version") {
  TRoad road;
  road.startStacks();
  road.startVt({"--mask", "200", "--graphic", "mono"});
  road.startDunmere("push\n");
  road.startCorrimal();
  INFO(road.out());
  REQUIRE(road.waitOut("processInit DONE", 90000));
  reachHome(road, 1);
  CHECK(occurrences(road.vtLog(), "fc=208 Store Version") == 1);

  road.terminal->signal(SIGKILL);
  REQUIRE(road.terminal->wait(10000) == 128 + SIGKILL);
  const auto killed = std::chrono::steady_clock::now();
  const std::string lost = "the connection to glenrick at 127.0.0.1:" + std::to_string(road.muxPort) + " is lost";
  REQUIRE(road.waitOut(lost, 10000));
  // The VT lets the silent working set go before the daemon is back.
  REQUIRE(waitUntil([&] { return occurrences(road.vtLog(), "pool dropped (working set lost)") == 1; }, 10000));
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  const size_t fullLines = occurrences(road.out(), "buf full");

  const auto restarted = std::chrono::steady_clock::now();
  road.terminal.reset(new TProgram("glenrick", {"-n", "-i", "0", "-p", std::to_string(road.muxPort)},
                                   road.folder / "glenrick", road.folder / "glenrick-again.out"));
  REQUIRE(road.terminal->waitOutput("DOREZU Dezez is running\n"));
  REQUIRE(road.waitOut("glenrick is back after", 30000));
  REQUIRE(waitUntil([&] { return occurrences(road.vtLog(), "fc=209 Load Version") == 1; }, 60000));
  reachHome(road, 2);
  MESSAGE("Home again " << secondsSince(restarted) << " s after glenrick was started again, " << secondsSince(killed)
                        << " s after it was killed");
  // Loaded, not uploaded and stored again.
  CHECK(occurrences(road.vtLog(), "fc=208 Store Version") == 1);
  CHECK(occurrences(road.out(), lost) == 1);
  CHECK(occurrences(road.out(), "glenrick is back after") == 1);
  CHECK(occurrences(road.out(), "buf full") == fullLines);
  CHECK(occurrences(road.out(), "processInit DONE") == 1);
}

}  // TEST_SUITE
