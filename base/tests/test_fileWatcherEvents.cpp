// File-system watcher that posts events: appeared and gone as the path's event with 1 and 0.
#include "base/src/events/fileWatcherEvents.h"

#include <doctest/doctest.h>
#include <unistd.h>

#include <vector>

#include "base/src/events/eventQueue.h"
#include "platform/linux/base/src/files/pathHelpers.h"
#include "tests/support/testFolder.h"

namespace {

struct Dispatched {
  uint32_t event;
  uint32_t parameter;
};
std::vector<Dispatched> dispatched;
void recordEvent(uint32_t event, uint32_t parameter) { dispatched.push_back({event, parameter}); }

// Dispatches until the event arrives or the deadline event comes first.
bool dispatchUntil(uint32_t event) {
  constexpr uint32_t kDeadline = 999;
  eventTimerStart(1, kDeadline, 5000);
  for (;;) {
    const std::size_t before = dispatched.size();
    eventDispatch();
    if (dispatched.size() == before) continue;
    if (dispatched.back().event == event) {
      eventTimerStop(1, kDeadline);
      return true;
    }
    if (dispatched.back().event == kDeadline) return false;
  }
}

}  // namespace

TEST_SUITE("base") {
TEST_CASE("the event watcher posts the path's event with 1 for appeared and 0 for gone") {
  TestFolder tmp;
  writeText(tmp / "f", "");
  eventSetHandler(recordEvent);
  filefunc::FileSystemWatcher_VLevents& watcher = filefunc::FileSystemWatcher_VLevents::instance();
  watcher.watchFile(tmp / "f", 83);
  REQUIRE(dispatchUntil(83));
  CHECK(dispatched.back().parameter == 1);
  unlink((tmp / "f").c_str());
  REQUIRE(dispatchUntil(83));
  CHECK(dispatched.back().parameter == 0);
  eventSetHandler(nullptr);
}

TEST_CASE("a watcher posts at the priority its program sets") {
  TestFolder tmp;
  writeText(tmp / "f", "");
  dispatched.clear();
  eventSetHandler(recordEvent);
  eventPost(1, 84, 0);  // waiting before the watcher's report, one level less urgent
  {
    filefunc::FileSystemWatcher_VLevents watcher("priority");
    watcher.setEventPriority(0);
    watcher.setEventPriority(3);  // no such level: ignored
    watcher.watchFile(tmp / "f", 85);
    for (int i = 0; i < 500 && watcher.lookCount() == 0; ++i) usleep(10000);
    REQUIRE(watcher.lookCount() > 0);
  }
  REQUIRE(dispatchUntil(84));
  REQUIRE(dispatched.size() == 2);
  CHECK(dispatched[0].event == 85);  // the report came later but at level 0
  eventSetHandler(nullptr);
}
}
