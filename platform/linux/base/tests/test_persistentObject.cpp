// Persistent objects: loading and recovery, coalesced writes behind the caller, retries and power cuts.
#include "platform/linux/base/src/files/persistentObject.h"

#include "platform/linux/base/src/files/filefunc.h"
#include "tests/support/scopedEnv.h"
#include "tests/support/testFolder.h"

#include <doctest/doctest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {
bool waitFor(const std::function<bool()>& condition, int timeoutMs = 5000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return condition();
}

ino_t inodeOf(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// A value whose every byte says whether it was written whole.
std::string bigValue(int number) {
  std::string text = "value-" + std::to_string(number) + "-";
  text.append(static_cast<std::size_t>(200000 - text.size() - 4), static_cast<char>('a' + number % 26));
  return text + "-end";
}

bool isWholeValue(const std::string& text) {
  if (text.size() != 200000 || text.rfind("value-", 0) != 0 || text.compare(text.size() - 4, 4, "-end") != 0) return false;
  const std::size_t dash = text.find('-', 6);
  const int number = std::stoi(text.substr(6, dash - 6));
  return text == bigValue(number);
}
}  // namespace

TEST_SUITE("base") {
TEST_CASE("a new object without a file is empty and its file is written on destruction") {
  TestFolder tmp;
  {
    PersistentObjectPath object("Thing", tmp / "cfg", 10000, 0);
    CHECK(filefunc::directoryExists(tmp / "cfg"));
    CHECK(object.getData().empty());
    CHECK(object.filePath() == tmp / "cfg/PersistentThing");
    object.setData("hello");
    CHECK(object.getData() == "hello");
  }
  CHECK(readText(tmp / "cfg/PersistentThing") == "hello");
  CHECK_FALSE(pathExists(tmp / "cfg/PersistentThing.tmp"));
  PersistentObjectPath again("Thing", tmp / "cfg", 100, 0);
  CHECK(again.getData() == "hello");
}

TEST_CASE("an interrupted write is recovered at construction") {
  TestFolder tmp;
  SUBCASE("a temporary file beside the file is dropped") {
    writeText(tmp / "PersistentX", "old whole");
    writeText(tmp / "PersistentX.tmp", "new, maybe cut");
    PersistentObjectPath object("X", tmp.path(), 100, 0);
    CHECK(object.getData() == "old whole");
  }
  SUBCASE("a temporary file without the file becomes the file") {
    writeText(tmp / "PersistentX.tmp", "renamed");
    PersistentObjectPath object("X", tmp.path(), 100, 0);
    CHECK(object.getData() == "renamed");
    CHECK(readText(tmp / "PersistentX") == "renamed");
  }
  CHECK_FALSE(pathExists(tmp / "PersistentX.tmp"));
}

TEST_CASE("a burst of changes is written once after the quiet time") {
  TestFolder tmp;
  writeText(tmp / "PersistentBurst", "start");
  PersistentObjectPath object("Burst", tmp.path(), 400, 10000);
  for (int i = 0; i < 10; ++i) object.setData("v" + std::to_string(i));
  ino_t seen = inodeOf(tmp / "PersistentBurst");
  int writes = 0;
  const bool written = waitFor([&] {
    const ino_t now = inodeOf(tmp / "PersistentBurst");
    if (now != seen) {
      seen = now;
      ++writes;
    }
    return readText(tmp / "PersistentBurst") == "v9";
  });
  CHECK(written);
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  if (inodeOf(tmp / "PersistentBurst") != seen) ++writes;
  CHECK(writes == 1);
}

TEST_CASE("changes that never pause are still written after the maximum delay") {
  TestFolder tmp;
  PersistentObjectPath object("Busy", tmp.path(), 200, 500);
  bool writtenWhileBusy = false;
  for (int i = 0; i < 150 && !writtenWhileBusy; ++i) {
    object.setData("busy " + std::to_string(i));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    writtenWhileBusy = readText(tmp / "PersistentBusy").rfind("busy ", 0) == 0;
  }
  CHECK(writtenWhileBusy);
}

TEST_CASE("without a delay the first change is written at once") {
  TestFolder tmp;
  PersistentObjectPath object("Now", tmp.path(), 0, 0);
  object.setData("first");
  object.setData("second");
  CHECK(waitFor([&] { return readText(tmp / "PersistentNow") == "second"; }));
}

TEST_CASE("a failed write leaves the old file and is tried again without a new change") {
  TestFolder tmp;
  writeText(tmp / "PersistentRetry", "old");
  // A folder in the place of the temporary file makes every write fail, also for root.
  REQUIRE(makeDirectoryPath(tmp / "PersistentRetry.tmp"));
  PersistentObjectPath object("Retry", tmp.path(), 0, 0);
  CHECK(object.getData() == "old");
  object.setData("new");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  CHECK(readText(tmp / "PersistentRetry") == "old");
  REQUIRE(removeDirectory(tmp / "PersistentRetry.tmp", false) == 1);
  CHECK(waitFor([&] { return readText(tmp / "PersistentRetry") == "new"; }, 10000));
}

TEST_CASE("a persistent string file round trip") {
  TestFolder tmp;
  const ScopedEnv home("HOME", tmp.path().c_str());
  if (clBaseDir() == "/usr/local/velmora") {
    MESSAGE("skipped: the storage base is the system folder for this user");
    return;
  }
  const std::string file = combinePath(clStorageCfgDir(), "PersistentStringFavourites");
  {
    PersistentString list("Favourites", 100, 10000);
    CHECK(list.lineCount() == 0);
    CHECK(list.getString(0).empty());
    list.setString("x", 3);
    CHECK(list.lineCount() == 4);
    list.setString("", 7);  // reads as empty already: nothing changes
    CHECK(list.lineCount() == 4);
    list.setString("two\nlines", 1);  // refused
    CHECK(list.getString(1).empty());
    list[0] = "first";
    CHECK(list == "first");
    CHECK(std::string(list[3]) == "x");
  }
  CHECK(readText(file) == "first\n\n\nx\n");
  {
    PersistentString list("Favourites", 100, 10000);
    CHECK(list.getValue() == "first");
    CHECK(list.lineCount() == 4);
  }
  writeText(file, "a\nb\nlast without line feed");
  PersistentString loaded("Favourites", 100, 10000);
  CHECK(loaded.lineCount() == 3);
  CHECK(loaded.getString(2) == "last without line feed");
}

TEST_CASE("a persistent string line with a NUL byte is written back whole") {
  TestFolder tmp;
  const ScopedEnv home("HOME", tmp.path().c_str());
  if (clBaseDir() == "/usr/local/velmora") {
    MESSAGE("skipped: the storage base is the system folder for this user");
    return;
  }
  const std::string file = combinePath(clStorageCfgDir(), "PersistentStringNul");
  const std::string withNul("a\0b", 3);
  {
    PersistentString list("Nul", 0, 0);
    list.setString(withNul, 0);
    list.setString("next", 1);
  }
  CHECK(readText(file) == withNul + "\nnext\n");
  PersistentString loaded("Nul", 0, 0);
  CHECK(loaded.getString(0) == withNul);
  loaded.setString("changed", 1);
  CHECK(loaded.getData() == withNul + "\nchanged\n");
}

TEST_CASE("a process killed at any moment of its writes leaves one whole value and no temporary file") {
  TestFolder tmp;
  std::mt19937 random(20240302);
  for (int round = 0; round < 12; ++round) {
    CAPTURE(round);
    const pid_t child = fork();
    REQUIRE(child >= 0);
    if (child == 0) {
      {
        PersistentObjectPath object("Cut", tmp.path(), 0, 0);
        for (int i = 0;; ++i) {
          object.setData(bigValue(round * 100000 + i));
          usleep(200);
        }
      }
      _exit(0);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(2000 + random() % 40000));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    PersistentObjectPath survivor("Cut", tmp.path(), 10000, 0);
    const std::string& content = survivor.getData();
    CHECK((content.empty() || isWholeValue(content)));
    CHECK_FALSE(pathExists(tmp / "PersistentCut.tmp"));
  }
}
}

TEST_SUITE("base") {
TEST_CASE("a stored file larger than its owner allows is refused unread") {
  TestFolder tmp;
  const struct {
    std::string content;
    bool taken;
  } cases[] = {{std::string(16, 'x'), true}, {std::string(17, 'x'), false}, {"", true}};
  for (const auto& c : cases) {
    CAPTURE(c.content.size());
    writeText(tmp / "PersistentSmall", c.content);
    PersistentObjectPath object("Small", tmp.path(), 0, 0, 16);
    CHECK(object.getData() == (c.taken ? c.content : std::string()));
    CHECK(object.refusedBytes() == (c.taken ? 0u : c.content.size()));
  }
  // A list refused for its size is written again empty.
  std::string path;
  {
    PersistentString list("Big", 0, 0);
    path = list.filePath();
  }
  writeText(path, "line\n");
  REQUIRE(truncate(path.c_str(), 8 << 20) == 0);
  {
    PersistentString list("Big", 0, 0);
    CHECK(list.refusedBytes() == 8u << 20);
    CHECK(list.lineCount() == 0);
  }
  CHECK(readText(path).empty());
}
}  // TEST_SUITE
