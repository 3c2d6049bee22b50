// Tests of the command thread with a held handler.
#include <doctest/doctest.h>

#include <atomic>
#include <vector>

#include "controller/base/src/threads/cmdThreadHandler.h"
#include "platform/linux/base/tests/socketTestPeers.h"

TEST_SUITE("ctrl") {

TEST_CASE("the handler runs each command in order until it returns false") {
  std::vector<int> seen;
  std::atomic<bool> done{false};
  threadfunc::CmdThreadHandler<int> thread(
      "TestCmd",
      [&](int command) {
        seen.push_back(command);
        if (command == 0) done = true;
        return command != 0;  // 0 ends the loop; 6 and above are ignored but keep it running
      },
      20, 0);
  for (int command : {4, 7, 0, 5}) thread.postCmd(command);
  thread.start();
  REQUIRE(sockettest::waitUntil([&] { return done.load(); }));
  thread.join();
  CHECK(seen == std::vector<int>{4, 7, 0});
  CHECK(thread.pendingCount() == 1);  // posted behind the end: stays queued
}

TEST_CASE("the command queue takes 100000 commands before posting waits") {
  threadfunc::CmdThreadHandler<int> thread("TestFull", [](int) { return false; }, 20, 0);
  for (int i = 0; i < 100000; ++i) thread.postCmd(1);
  CHECK(thread.pendingCount() == 100000);
  CHECK(thread.freeCount() == 0);
}

}  // TEST_SUITE
