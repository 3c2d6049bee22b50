// File-system watcher: appearing and disappearing files and folders, and the stop rule of subclasses.
#include "platform/linux/base/src/files/fileWatcher.h"

#include "platform/linux/base/src/files/pathHelpers.h"
#include "sw_drv/RTkernel/tests/childProcess.h"
#include "tests/support/testFolder.h"

#include <doctest/doctest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

using filefunc::FileSystemWatcher;
using filefunc::TWatchedPath;

namespace {
class RecordingWatcher : public FileSystemWatcher {
public:
  RecordingWatcher() : FileSystemWatcher("TestWatcher") {}
  ~RecordingWatcher() override { stopWatching(); }

  void notify(const TWatchedPath& entry) override {
    std::lock_guard<std::mutex> guard(m_lock);
    m_seen.push_back(entry);
  }

  std::vector<TWatchedPath> seen() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_seen;
  }

  // Waits until n reports arrived (at most a few seconds).
  bool waitForCount(std::size_t n) {
    for (int i = 0; i < 500 && seen().size() < n; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return seen().size() >= n;
  }

private:
  std::mutex m_lock;
  std::vector<TWatchedPath> m_seen;
};

}  // namespace

TEST_SUITE("base") {
TEST_CASE("files and folders are reported when they appear and when they go") {
  TestFolder tmp;
  writeText(tmp / "present", "x");
  RecordingWatcher watcher;
  watcher.watchFile(tmp / "present");
  watcher.watchFile(tmp / "later");
  watcher.watchDirectory(tmp / "folder");
  REQUIRE(watcher.waitForCount(1));
  CHECK(watcher.seen()[0].path == tmp / "present");
  CHECK(watcher.seen()[0].exists);

  writeText(tmp / "later", "y");
  REQUIRE(makeDirectoryPath(tmp / "folder"));
  REQUIRE(watcher.waitForCount(3));
  unlink((tmp / "present").c_str());
  REQUIRE(watcher.waitForCount(4));
  const std::vector<TWatchedPath> seen = watcher.seen();
  CHECK(seen[3].path == tmp / "present");
  CHECK_FALSE(seen[3].exists);
  CHECK(seen[3].isFile);
  bool folderReported = false;
  for (const TWatchedPath& entry : seen) folderReported = folderReported || (entry.path == tmp / "folder" && !entry.isFile);
  CHECK(folderReported);
}

TEST_CASE("a folder watched as a file and a file watched as a folder are never reported") {
  TestFolder tmp;
  REQUIRE(makeDirectoryPath(tmp / "dir"));
  writeText(tmp / "file", "");
  writeText(tmp / "marker", "");
  RecordingWatcher watcher;
  watcher.watchFile(tmp / "dir");
  watcher.watchDirectory(tmp / "file");
  watcher.watchFile(tmp / "marker");
  REQUIRE(watcher.waitForCount(1));
  // Two more looks, each of which saw the same three paths.
  const uint64_t seenAt = watcher.lookCount();
  for (int i = 0; i < 1000 && watcher.lookCount() < seenAt + 2; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  REQUIRE(watcher.lookCount() >= seenAt + 2);
  REQUIRE(watcher.seen().size() == 1);
  CHECK(watcher.seen()[0].path == tmp / "marker");
}

TEST_CASE("a watcher without a pending look is destroyed at once") {
  const auto start = std::chrono::steady_clock::now();
  { RecordingWatcher watcher; }
  CHECK(std::chrono::steady_clock::now() - start < std::chrono::seconds(2));
}

TEST_CASE("a subclass that does not stop the watcher in its own destructor fails loudly") {
  // Forked before the watcher starts any thread; the child's abort is the guard at work.
  const ChildResult child = runInChild([] {
    class Forgetful : public FileSystemWatcher {
    public:
      Forgetful() : FileSystemWatcher("Forgetful") {}
      void notify(const TWatchedPath&) override {}
    };
    {
      Forgetful watcher;
      watcher.watchFile("/nonexistent/path");
    }
    return 0;
  });
  checkLateStopReported(child, "\"Forgetful\" destroyed while its thread still runs");
}
}
