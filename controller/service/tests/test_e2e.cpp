// End-to-end tests: the controller's servers in the harness program, with the Dunmere probe and
// the camera peer as their clients, each a process of its own on loopback.
#include <doctest/doctest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/programs.h"
#include "tests/support/testFolder.h"

namespace {

struct Harness {
  TestFolder folder;
  std::string root = folder / "root";
  Program program;
  int port;
  int cameraPort;

  explicit Harness(std::vector<std::string> extra = {})
      : program("sim-ctrl-harness", withPorts(std::move(extra)), folder / "harness.out",
                {{"HOME", folder.path()}, {"NOZZLE_SYSROOT", folder / "root"}}) {
    std::filesystem::create_directories(root);
    port = program.numberAfter("dunmere port");
    cameraPort = program.numberAfter("camera port");
    REQUIRE(port > 0);
    REQUIRE(cameraPort > 0);
  }
  static std::vector<std::string> withPorts(std::vector<std::string> extra) {
    std::vector<std::string> args{"--port", "0", "--camera-port", "0", "--lifetime", "60000"};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  }
  std::vector<std::string> script(int peerPort, const std::vector<std::string>& lines) {
    std::vector<std::string> args{"--port", std::to_string(peerPort)};
    for (const std::string& line : lines) {
      args.push_back("-e");
      args.push_back(line);
    }
    return args;
  }
};

// The log lines of a peer that match "rx <id>" (with their payload).
std::vector<std::string> received(const std::string& log, int id) {
  std::vector<std::string> lines;
  std::istringstream in(log);
  const std::string key = " rx " + std::to_string(id) + " ";
  for (std::string line; std::getline(in, line);) {
    const size_t at = line.find(key);
    if (at != std::string::npos) lines.push_back(line.substr(at + key.size()));
  }
  return lines;
}

// The times (ms) of the log lines that match "rx <id>".
std::vector<long> timesOf(const std::string& log, int id) {
  std::vector<long> times;
  std::istringstream in(log);
  const std::string key = " rx " + std::to_string(id) + " ";
  for (std::string line; std::getline(in, line);)
    if (line.find(key) != std::string::npos) times.push_back(std::atol(line.c_str()));
  return times;
}

}  // namespace

TEST_SUITE("e2e") {

TEST_CASE("two Dunmere clients at once with a third kept waiting and bad frames survived") {
  Harness harness({"--ready"});
  const auto& folder = harness.folder;
  Program a("sim-dunmere-probe",
            harness.script(harness.port, {"wait 1000", "sleep 300", "send 1023 64000000", "wait 1022", "send 1129 -",
                                          "wait 1128", "wait 1128", "none 1128 300", "sleep 2500"}),
            folder / "a.log");
  Program b("sim-dunmere-probe",
            harness.script(harness.port, {"wait 1000", "wait 1022", "none 1128 800", "send 1023 f401",
                                          "send 1101 0900000000", "send 1109 -", "send 1102 -", "wait 1100",
                                          "none 1022 300", "sleep 2500"}),
            folder / "b.log");
  REQUIRE(a.waitForOutput(" rx 1000 "));
  REQUIRE(b.waitForOutput(" rx 1000 "));
  Program third("sim-dunmere-probe", harness.script(harness.port, {"none 2 400"}), folder / "c.log");
  CHECK(third.wait() == 0);  // connected at TCP level, but not served
  CHECK(a.wait() == 0);
  CHECK(b.wait() == 0);

  // Both received the whole push, then the change that one of them made.
  for (const std::string& log : {a.output(), b.output()}) {
    CHECK(received(log, 1003) == std::vector<std::string>{"12746573742073657269616c206e756d626572"});
    CHECK(received(log, 1000) == std::vector<std::string>{"01"});
    CHECK(received(log, 1022) == std::vector<std::string>{"32000000", "64000000"});
  }
  CHECK(received(b.output(), 1100) == std::vector<std::string>{"01000000", "01000000"});  // push, then the answer
  const std::string harnessOutput = harness.program.output();
  CHECK(harnessOutput.find("Proprietary socket server reports: All 2 client-slots are in use") != std::string::npos);
  CHECK(harnessOutput.find("DunmereServer: unexpected message received from client, cmd = 1109") != std::string::npos);

  // A cut frame and an oversized one end only their own connections.
  Program cut("sim-dunmere-probe", harness.script(harness.port, {"wait 1000", "short 1023 64000000 2", "sleep 200"}),
              folder / "d.log");
  CHECK(cut.wait() == 0);
  Program big("sim-dunmere-probe", harness.script(harness.port, {"wait 1000", "oversized 1023 100000000", "sleep 300"}),
              folder / "e.log");
  CHECK(big.wait() == 0);
  CHECK(big.output().find(" closed") != std::string::npos);
  Program after("sim-dunmere-probe", harness.script(harness.port, {"wait 1000", "send 1024 -", "wait 1022"}),
                folder / "f.log");
  CHECK(after.wait() == 0);
  CHECK(received(after.output(), 1022).back() == "64000000");
}

TEST_CASE("the start-up push follows the nozzle network's readiness") {
  Harness harness;
  Program early("sim-dunmere-probe", harness.script(harness.port, {"wait 1197", "wait 1000 20000"}),
                harness.folder / "early.log");
  REQUIRE(early.waitForOutput(" rx 1197 "));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const std::string before = early.output();
  CHECK(before.find(" rx 1003 ") == std::string::npos);  // nothing of the push before readiness
  harness.program.signal(SIGUSR1);
  CHECK(early.wait() == 0);
  const std::string log = early.output();
  CHECK(received(log, 1196).empty());  // no record type is enabled
  CHECK(received(log, 1194) == std::vector<std::string>{"00"});
  CHECK(received(log, 1003).size() == 1);
  CHECK(received(log, 1000) == std::vector<std::string>{"01"});
  CHECK(log.find(" rx 1003 ") < log.find(" rx 1000 "));
}

TEST_CASE("the debug log under IPC control exported to a present medium") {
  Harness harness({"--ready"});
  std::filesystem::create_directories(harness.root + "/media/sda1");
  Program probe("sim-dunmere-probe",
                harness.script(harness.port, {"wait 1000", "send 1192 0103526567", "wait 1196", "send 1190 01",
                                              "wait 1194", "sleep 100", "send 1190 00", "wait 1194", "send 1191 -",
                                              "wait 1195"}),
                harness.folder / "probe.log");
  CHECK(probe.wait() == 0);
  const std::string log = probe.output();
  CHECK(received(log, 1196).back() == "0103526567");
  // The state at connection, the start, the stop (the watcher's first look at the control file may
  // report the running log once more, as the logger does).
  const std::vector<std::string> active = received(log, 1194);
  REQUIRE(active.size() >= 3);
  CHECK(active.front() == "00");
  CHECK(std::count(active.begin(), active.end(), "01") >= 1);
  CHECK(active.back() == "00");
  CHECK(received(log, 1195) == std::vector<std::string>{"01"});
  CHECK(received(log, 1197).back() == "00001900000000");  // nothing left, 25 kept, the series starts again
  const std::string exported = harness.root + "/media/sda1/amdebug_00000/amdebug_00000.txt";
  REQUIRE(pathExists(exported));
  CHECK(readText(exported).find(",logStart,") != std::string::npos);
  CHECK(readText(exported).find(",logStop,") != std::string::npos);
}

TEST_CASE("two cameras get location states acknowledged or sent again and speeds every 100 ms") {
  Harness harness({"--ready"});
  Program quiet("sim-camera",
                {"--port", std::to_string(harness.cameraPort), "--no-ack", "-e", "caps 0 0x30", "-e", "expect 1007 0",
                 "-e", "wait 1006 5000", "-e", "wait 1006 3000", "-e", "sleep 200"},
                harness.folder / "quiet.log");
  REQUIRE(harness.program.waitForOutput("camera client 127.0.0.1"));
  Program sender("sim-camera",
                 {"--port", std::to_string(harness.cameraPort), "-e", "caps 0x01 0x20", "-e", "expect 1007 0", "-e",
                  "sleep 300", "-e", "states 0300", "-e", "expect 1008 0", "-e", "wait 1006", "-e", "none 1006 1500",
                  "-e", "pwm 1,2", "-e", "expect 1009 1"},
                 harness.folder / "sender.log");
  CHECK(sender.wait() == 0);
  CHECK(quiet.wait() == 0);
  const std::string quietLog = quiet.output();
  CHECK(received(quietLog, 1006) == std::vector<std::string>{"0300", "0300"});  // sent again, unacknowledged
  const std::vector<long> again = timesOf(quietLog, 1006);
  CHECK(again[1] - again[0] >= 900);
  CHECK(received(sender.output(), 1006).size() == 1);  // acknowledged: no resend
  CHECK(received(sender.output(), 1005).empty());       // it did not ask for the speeds
  const std::vector<long> speeds = timesOf(quietLog, 1005);
  REQUIRE(speeds.size() >= 5);
  CHECK(received(quietLog, 1005).front() == "dc05d007c409");
  // Cyclic, not a burst: a loaded machine may deliver two of them close together, so the mean
  // spacing is what tells.
  CHECK((speeds.back() - speeds.front()) / static_cast<long>(speeds.size() - 1) >= 50);
  INFO(harness.program.output());
  CHECK(harness.program.output().find("(sim-camera)") != std::string::npos);
}

TEST_CASE("a probe that repeats its requests watches the controller until the controller goes") {
  Harness harness({"--ready"});
  Program probe("sim-dunmere-probe",
                harness.script(harness.port, {"wait 1000", "repeat 100", "send 1129 -", "wait 1128 2000"}),
                harness.folder / "probe.log");
  // The times of the rounds' requests.
  const auto rounds = [&probe] {
    std::vector<long> times;
    std::istringstream in(probe.output());
    for (std::string line; std::getline(in, line);)
      if (line.find(" tx 1129 ") != std::string::npos) times.push_back(std::atol(line.c_str()));
    return times;
  };
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (rounds().size() < 4 && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  CHECK(probe.wait(200) == -1);  // still at it
  harness.program.stop();
  CHECK(probe.wait(5000) >= 0);
  const std::vector<long> times = rounds();
  REQUIRE(times.size() >= 4);
  CHECK(times[3] - times[0] >= 300);  // 100 ms between the rounds
  CHECK(received(probe.output(), 1128).size() >= 3);
}

}  // TEST_SUITE
