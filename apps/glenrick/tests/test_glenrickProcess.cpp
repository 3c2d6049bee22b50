// The glenrick program on a simulated bus: start and stop, its port's error states, a storm of stop
// signals, the CAN port choice, detaching with and without log files, and its command-line errors.
#include <doctest/doctest.h>

#include <linux/can.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <dirent.h>
#include <string>

#include "apps/glenrick/tests/glenrickProcess.h"
#include "platform/linux/base/src/can/canSocket.h"
#include "sim/can/canHubFixture.h"

namespace {

// The pid of the one participant of can0 other than this test process (and than a process that
// has ended but that the hub may list a moment longer).
pid_t busParticipant(const SimCanHub& hub, pid_t ended = -1) {
  for (const auto& p : hub.participants("can0")) {
    const auto it = p.find("pid");
    if (it == p.end()) continue;
    const pid_t pid = static_cast<pid_t>(std::atol(it->second.c_str()));
    if (pid != ::getpid() && pid != ended) return pid;
  }
  return -1;
}

std::string linkTarget(const std::string& path) {
  char target[256];
  const ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
  return n > 0 ? std::string(target, static_cast<size_t>(n)) : std::string();
}

// The one file of the folder whose name starts with prefix.
std::string findFile(const std::string& folder, const std::string& prefix) {
  std::string found;
  if (DIR* d = ::opendir(folder.c_str())) {
    while (dirent* e = ::readdir(d)) {
      if (std::string(e->d_name).compare(0, prefix.size(), prefix) == 0) found = e->d_name;
    }
    ::closedir(d);
  }
  return found;
}

}  // namespace

TEST_SUITE("e2e") {

TEST_CASE("glenrick starts on the bus and takes its frames and stops on SIGTERM with status 0") {
  SimCanHub hub({"can0"}, {"--no-pacing"});
  REQUIRE(hub.running());
  TestFolder folder;
  TGlenrick glenrick(folder, {"-n", "-i", "0"});
  REQUIRE(glenrick.waitOutput("DOREZU Dezez is running\n"));
  const std::string start = glenrick.out();
  CHECK(start.compare(0, 16 + std::to_string(glenrick.pid()).size(),
                      "Starting PID " + std::to_string(glenrick.pid()) + " - ") == 0);
  CHECK(start.find(" - DOREZU Dezez ver ") != std::string::npos);
  CHECK(SimCanHub::waitUntil([&] { return busParticipant(hub) == glenrick.pid(); }));

  auto peer = libbase::TCanSocket::open("can0");
  REQUIRE(peer);
  can_frame f{};
  f.can_id = CAN_EFF_FLAG | 0x18FECA80u;  // to all
  f.len = 8;
  for (int i = 0; i < 3; ++i) REQUIRE(peer->write(f) == libbase::TCanResult::Ok);
  f.can_id = CAN_EFF_FLAG | 0x18EA2680u;  // to an address glenrick does not hold
  REQUIRE(peer->write(f) == libbase::TCanResult::Ok);
  // glenrick's own request for address claimed at start-up is the fifth frame.
  CHECK(SimCanHub::waitUntil([&] { return hub.count("can0", "frames") == 5; }));
  // ... and glenrick has read all four of ours.
  CHECK(SimCanHub::waitUntil([&] {
    for (const auto& p : hub.participants("can0")) {
      const auto pid = p.find("pid");
      const auto received = p.find("received");
      const auto queued = p.find("rx_queued");
      if (pid != p.end() && std::atol(pid->second.c_str()) == glenrick.pid() && received != p.end() &&
          queued != p.end())
        return received->second == "4" && queued->second == "0";
    }
    return false;
  }));

  glenrick.signal(SIGTERM);
  int code = -1;
  REQUIRE(glenrick.waitExit(5000, &code));
  CHECK(code == 0);
  const std::string out = glenrick.out();
  CHECK(out.find(" HandleControlC( 15 )\n") != std::string::npos);
  CHECK(out.find(" DOREZU Dezez is shutting down\n") != std::string::npos);
  CHECK(out.find(" CAN frames: 3 received, 1 sent, 0 not sent\n") != std::string::npos);
  CHECK(glenrick.err().empty());
}

TEST_CASE("glenrick tells once when its port goes error passive or bus-off and once when it is back") {
  SimCanHub hub({"can0"}, {"--no-pacing"});
  REQUIRE(hub.running());
  TestFolder folder;
  TGlenrick glenrick(folder, {"-n", "-i", "0"});
  REQUIRE(glenrick.waitOutput("DOREZU Dezez is running\n"));
  REQUIRE(SimCanHub::waitUntil([&] { return busParticipant(hub) == glenrick.pid(); }, 10000));
  const std::string pid = " pid " + std::to_string(glenrick.pid());
  const auto told = [&](const std::string& line) {
    return SimCanHub::waitUntil([&] { return glenrick.err().find(" can0: " + line) != std::string::npos; }, 10000);
  };
  REQUIRE(hub.command("can0", "error passive" + pid));
  CHECK(told("error passive: the bus or a node has errors\n"));
  REQUIRE(hub.command("can0", "error passive" + pid));
  REQUIRE(hub.command("can0", "error active" + pid));
  CHECK(told("error active again\n"));
  REQUIRE(hub.command("can0", "busoff restart 200" + pid));
  CHECK(told("bus-off: nothing is sent or received until the controller restarts\n"));
  CHECK(told("back from bus-off, error active\n"));
  // One line each way: the second passive report changed nothing.
  const std::string err = glenrick.err();
  CHECK(err.find("error passive") == err.rfind("error passive"));
  glenrick.signal(SIGTERM);
  int code = -1;
  CHECK(glenrick.waitExit(5000, &code));
}

TEST_CASE("a storm of stop signals ends glenrick once and cleanly") {
  SimCanHub hub({"can0"}, {"--no-pacing"});
  REQUIRE(hub.running());
  TestFolder folder;
  TGlenrick glenrick(folder, {"-n"});
  REQUIRE(glenrick.waitOutput("DOREZU Dezez is running\n"));
  int code = -1;
  for (int i = 0; i < 2000; ++i) {
    glenrick.signal(i % 2 == 0 ? SIGINT : SIGTERM);
    // Signals to a process that has ended but is not reaped yet go nowhere.
    if (i % 50 == 49 && glenrick.waitExit(0, &code)) break;
  }
  REQUIRE(glenrick.waitExit(5000, &code));
  CHECK(code == 0);
  const std::string out = glenrick.out();
  CHECK(out.find("is shutting down") == out.rfind("is shutting down"));
  CHECK(out.find(" HandleControlC( 2 )\n") != std::string::npos);
}

TEST_CASE("the CAN port: a missing interface or port ends the start and the null port runs without a bus") {
  SimCanHub hub({"can0"}, {"--no-pacing"});
  REQUIRE(hub.running());
  TestFolder folder;
  for (const char* port : {"20", "3", "v5", "x"}) {
    CAPTURE(port);
    TGlenrick glenrick(folder, {"-n", "-i", port});
    int code = -1;
    REQUIRE(glenrick.waitExit(5000, &code));
    CHECK(code == 1);
    CHECK(glenrick.out().find(" Error Initiating CAN-port\n") != std::string::npos);
    CHECK(glenrick.err().find("CAN port") == 0);
  }
  TGlenrick nullPort(folder, {"-n", "-i", "NULL"});
  REQUIRE(nullPort.waitOutput("DOREZU Dezez is running\n"));
  nullPort.signal(SIGINT);
  int code = -1;
  REQUIRE(nullPort.waitExit(5000, &code));
  CHECK(code == 0);
  CHECK(nullPort.out().find(" HandleControlC( 2 )\n") != std::string::npos);
}

TEST_CASE("detached glenrick writes its log and error files into the folder of -f and quiet it writes nothing") {
  SimCanHub hub({"can0"}, {"--no-pacing"});
  REQUIRE(hub.running());
  TestFolder folder;
  pid_t first = -1;
  {
    TGlenrick starter(folder, {"-f", folder.path()});
    int code = -1;
    REQUIRE(starter.waitExit(5000, &code));
    CHECK(code == 0);
    CHECK(starter.out().find("Detaching DOREZUdezez process - PID " + std::to_string(starter.pid()) + "\n") !=
          std::string::npos);
    // The detached daemon starts on its own after the starter ended: a loaded machine takes a while.
    REQUIRE(SimCanHub::waitUntil([&] { return busParticipant(hub) > 0; }, 10000));
    const pid_t daemon = busParticipant(hub);
    REQUIRE(daemon > 0);
    starter.adoptDaemon(daemon);
    first = daemon;
    char name[64];
    std::snprintf(name, sizeof name, "DOREZUdezez_%04i", static_cast<int>(daemon));
    const std::string log = folder.file(std::string(name) + ".log");
    CHECK(TGlenrick::waitText(log, "DOREZU Dezez is running\n"));
    CHECK(readText(folder.file(std::string(name) + ".err")).empty());
    ::kill(daemon, SIGTERM);
    CHECK(processGone(daemon, 5000));
    CHECK(readText(log).find("DOREZU Dezez is shutting down\n") != std::string::npos);
  }
  TestFolder quietFolder;
  TGlenrick quiet(quietFolder, {"-q", "-f", quietFolder.path()});
  int code = -1;
  REQUIRE(quiet.waitExit(5000, &code));
  CHECK(code == 0);
  CHECK(quiet.out().find("Detaching") == std::string::npos);
  REQUIRE(SimCanHub::waitUntil([&] { return busParticipant(hub, first) > 0; }, 10000));
  const pid_t daemon = busParticipant(hub, first);
  quiet.adoptDaemon(daemon);
  for (int fd = 0; fd < 3; ++fd) {
    CHECK(linkTarget("/proc/" + std::to_string(daemon) + "/fd/" + std::to_string(fd)) == "/dev/null");
  }
  CHECK(findFile(quietFolder.path(), "DOREZUdezez_").empty());
  ::kill(daemon, SIGTERM);
  CHECK(processGone(daemon, 5000));
}

TEST_CASE("command-line errors end glenrick with status 1 before anything starts") {
  TestFolder folder;
  struct Case {
    std::vector<std::string> arguments;
    std::string err;
  };
  const Case cases[] = {
      {{"-p", "1999"}, "Invalid port number: 1999\nValid range        : [2000..65535]\n"},
      {{"-f", std::string(1024, 'f')}, "Invalid folder: 1024 characters, at most 1023\n"},
      {{"-x"}, "Usage: " + std::string(NOZZLE_BIN_DIR) + "/glenrick [<option>]*\n"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.arguments[0]);
    TGlenrick glenrick(folder, c.arguments);
    int code = -1;
    REQUIRE(glenrick.waitExit(5000, &code));
    CHECK(code == 1);
    CHECK(glenrick.err().compare(0, c.err.size(), c.err) == 0);
  }
  TGlenrick help(folder, {"-h"});
  int code = -1;
  REQUIRE(help.waitExit(5000, &code));
  CHECK(code == 0);
  CHECK(help.err().find("Default values:\n   interface       0\n   portnum         41264\n") != std::string::npos);
}

}  // TEST_SUITE
