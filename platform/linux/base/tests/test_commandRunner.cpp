// The command runner and the device root: argument vectors reach the program untouched, the
// test hook replaces execution, fixed paths move below NOZZLE_SYSROOT.
#include "platform/linux/base/src/files/deviceRoot.h"
#include "platform/linux/base/src/util/commandRunner.h"

#include <doctest/doctest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <thread>

TEST_SUITE("base") {
TEST_CASE("runCommand passes shell characters as plain arguments") {
  const libbase::TCommandResult result = libbase::runCommand({"printf", "%s|", "$(id)", "a b;c"}, true);
  CHECK(result.succeeded());
  CHECK(result.output == "$(id)|a b;c|");
}

TEST_CASE("runCommand reports exit status and programs that cannot start") {
  CHECK(libbase::runCommand({"false"}).exitStatus == 1);
  CHECK_FALSE(libbase::runCommand({"no-such-program-nozzle"}).started);
  CHECK_FALSE(libbase::runCommand({}).started);
}

TEST_CASE("runCommand kills a program that outlives its time limit and counts an unknown end as a failure") {
  const auto start = std::chrono::steady_clock::now();
  const libbase::TCommandResult slow = libbase::runCommand({"sleep", "30"}, false, 200);
  CHECK(slow.started);
  CHECK(slow.timedOut);
  CHECK_FALSE(slow.succeeded());
  const libbase::TCommandResult talking = libbase::runCommand({"sh", "-c", "echo part; exec sleep 30"}, true, 200);
  CHECK(talking.timedOut);
  CHECK(talking.output == "part\n");
  CHECK(std::chrono::steady_clock::now() - start < std::chrono::seconds(20));
  const libbase::TCommandResult quick = libbase::runCommand({"true"}, false, 10000);
  CHECK(quick.succeeded());
  CHECK_FALSE(quick.timedOut);
  // Children reaped by the system (SIGCHLD ignored): the exit status cannot be learnt.
  struct sigaction ignore {}, before {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGCHLD, &ignore, &before);
  const libbase::TCommandResult unknown = libbase::runCommand({"true"});
  sigaction(SIGCHLD, &before, nullptr);
  CHECK(unknown.started);
  CHECK_FALSE(unknown.succeeded());
}

TEST_CASE("runCommand kills a program once the caller's stop flag is set and starts none after") {
  std::atomic<bool> stop{false};
  CHECK(libbase::runCommand({"sh", "-c", "echo clear"}, true, 0, &stop).output == "clear\n");  // a clear flag waits
  const auto start = std::chrono::steady_clock::now();
  for (const bool capture : {false, true}) {
    CAPTURE(capture);
    stop = false;
    std::thread setter([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      stop = true;
    });
    const libbase::TCommandResult r = libbase::runCommand({"sh", "-c", "echo part; exec sleep 30"}, capture, 0, &stop);
    setter.join();
    CHECK(r.started);
    CHECK(r.stopped);
    CHECK_FALSE(r.timedOut);
    CHECK_FALSE(r.succeeded());
    if (capture) CHECK(r.output == "part\n");
  }
  CHECK(std::chrono::steady_clock::now() - start < std::chrono::seconds(20));
  CHECK_FALSE(libbase::runCommand({"true"}, false, 0, &stop).started);
}

TEST_CASE("setCommandRunner replaces execution until cleared") {
  std::vector<std::vector<std::string>> seen;
  libbase::setCommandRunner([&seen](const std::vector<std::string>& argv, bool) {
    seen.push_back(argv);
    libbase::TCommandResult r;
    r.started = true;
    r.exitStatus = 0;
    return r;
  });
  CHECK(libbase::runCommand({"ifdown", "eth0"}).succeeded());
  libbase::setCommandRunner(nullptr);
  REQUIRE(seen.size() == 1);
  CHECK(seen[0] == std::vector<std::string>{"ifdown", "eth0"});
  CHECK(libbase::runCommand({"false"}).exitStatus == 1);
  CHECK(libbase::commandText({"ifup", "a b", "it's"}) == "ifup 'a b' 'it'\\''s'");
}

TEST_CASE("devicePath puts absolute paths below the device root") {
  filefunc::setDeviceRootForTest("/tmp/fake//");
  CHECK(filefunc::devicePath("/sys/class/gpio") == "/tmp/fake/sys/class/gpio");
  CHECK(filefunc::devicePath("relative/x") == "relative/x");
  filefunc::setDeviceRootForTest("");
  CHECK(filefunc::devicePath("/dev/ttyO1") == "/dev/ttyO1");
}
}
