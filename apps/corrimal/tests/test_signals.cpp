// The termination signals in a fresh copy of the test program: the first sets the stop flag and
// wakes the event pump, the second aborts.
#include <doctest/doctest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "apps/corrimal/main/corrimalSignals.h"
#include "base/src/events/eventQueue.h"
#include "tests/support/testChild.h"
#include "tests/support/testFolder.h"

TEST_CHILD_BODY(twoSignals, "corrimal-two-signals") {
  setupTerminationSignals(SIGTERM);
  ::raise(SIGTERM);
  if (!corrimalStopRequested()) return 3;
  ::raise(SIGTERM);
  return 4;  // not reached: the second signal aborts
}

TEST_CHILD_BODY(signalWakesPump, "corrimal-signal-wakes-pump") {
  ::alarm(20);  // a pump that never wakes ends the child with SIGALRM
  setupTerminationSignals(SIGTERM);
  corrimalStartSignalWatcher();
  eventSetHandler([](uint32_t, uint32_t) {});
  std::thread later([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ::kill(::getpid(), SIGTERM);
  });
  while (!corrimalStopRequested()) eventDispatch();  // blocks until something is posted
  later.join();
  corrimalStopSignalWatcher();
  return 0;
}

TEST_SUITE("app") {

TEST_CASE("a first termination signal asks for the stop and wakes the pump and a second one aborts") {
  TestFolder folder;
  const int status = runTestChildStatus("corrimal-two-signals", folder / "out");
  CHECK(WIFSIGNALED(status));
  CHECK(WTERMSIG(status) == SIGABRT);
  CHECK(readText(folder / "out").find(": HandleControlC( 15 )\n") != std::string::npos);

  CHECK(runTestChild("corrimal-signal-wakes-pump") == 0);
}

}  // TEST_SUITE
