// Path joining and splitting, folder creation and removal, and the backup guard.
#include "platform/linux/base/src/files/pathHelpers.h"

#include "tests/support/testFolder.h"

#include <doctest/doctest.h>

#include <algorithm>
#include <unistd.h>

TEST_SUITE("base") {
TEST_CASE("combinePath joins with exactly one separator") {
  struct Case {
    const char* first;
    const char* second;
    const char* joined;
  } cases[] = {
      {"a", "b", "a/b"},  {"a/", "b", "a/b"},         {"", "b", "b"},   {"/", "b", "/b"},
      {"abc", "", "abc"}, {"", "", ""},               {"/usr/local", "/etc", "/etc"},
      {"abc/", "d", "abc/d"}, {"ab", "c", "ab/c"},    {"/x", "y/z", "/x/y/z"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.first);
    CAPTURE(c.second);
    CHECK(combinePath(c.first, c.second) == c.joined);
  }
  CHECK(combinePath("a", "b", "c") == "a/b/c");
  CHECK(combinePath("a", "b", "/c", "d") == "/c/d");
  CHECK(combinePath("a", "", "c", "d", "e") == "a/c/d/e");
}

TEST_CASE("path splitting into folder - name and extension") {
  CHECK(pathFileName("/x/y/name.tar.gz", true) == "name.tar");
  CHECK(pathFileName("/x/name", true) == "name");
  CHECK(pathFileName("name", false) == "name");
  CHECK(pathFileName("/x/y/", false) == "");
  CHECK(pathFolder("/x/y/z") == "/x/y");
  CHECK(pathFolder("z") == "");
  CHECK(pathFolder("/z") == "");
  CHECK(pathFileExtension("/x/a.txt", true) == ".txt");
  CHECK(pathFileExtension("/x/a.txt", false) == "txt");
  CHECK(pathFileExtension("/x/a", true) == "");
  CHECK(splitFileExtension("a/b.tar.gz") == std::make_pair(std::string("a/b.tar"), std::string(".gz")));
  CHECK(splitFileExtension("a/b") == std::make_pair(std::string("a/b"), std::string()));
  // A "." in a folder name is no extension of the file.
  CHECK(pathFileName("/a.b/c", true) == "c");
  CHECK(pathFileExtension("/a.b/c", true) == "");
  CHECK(splitFileExtension("/a.b/c") == std::make_pair(std::string("/a.b/c"), std::string()));
  CHECK(pathIsAbsolute("/a"));
  CHECK_FALSE(pathIsAbsolute(""));
  CHECK(pathSeparatorString() == "/");
}

TEST_CASE("makeDirectoryPath creates missing levels and goes on after a failed one") {
  TestFolder tmp;
  REQUIRE(makeDirectoryPath(tmp / "a/b/c"));
  CHECK(isDirectory(tmp / "a/b/c", false));
  CHECK(pathMode(tmp / "a/b") == (0755 & ~[] { mode_t m = umask(0); umask(m); return m; }()));
  CHECK(makeDirectoryPath(tmp / "a/b/c"));

  // A file stands where a folder should be: that level fails, the later ones are still tried.
  writeText(tmp / "file", "x");
  CHECK_FALSE(makeDirectoryPath(tmp / "file/sub"));
  CHECK(makeDirectoryPath(""));
}

TEST_CASE("removeDirectory results and hidden entries") {
  TestFolder tmp;
  REQUIRE(makeDirectoryPath(tmp / "tree/sub"));
  writeText(tmp / "tree/a", "1");
  writeText(tmp / "tree/sub/b", "2");
  CHECK(removeDirectory(tmp / "tree", false) == 2);
  CHECK(removeDirectory(tmp / "tree", true) == 1);
  CHECK_FALSE(pathExists(tmp / "tree"));
  CHECK(removeDirectory(tmp / "missing", true) == 0);

  REQUIRE(makeDirectoryPath(tmp / "hidden"));
  writeText(tmp / "hidden/.keep", "k");
  writeText(tmp / "hidden/plain", "p");
  CHECK(removeDirectory(tmp / "hidden", true) == 2);
  CHECK(pathExists(tmp / "hidden/.keep"));
  CHECK_FALSE(pathExists(tmp / "hidden/plain"));
}

TEST_CASE("removeDirectory removes a link to an outside folder and leaves that folder alone") {
  TestFolder tmp;
  REQUIRE(makeDirectoryPath(tmp / "outside/deep"));
  writeText(tmp / "outside/precious", "keep me");
  writeText(tmp / "outside/deep/also", "keep me too");
  REQUIRE(makeDirectoryPath(tmp / "tree/sub"));
  REQUIRE(symlink((tmp / "outside").c_str(), (tmp / "tree/sub/link").c_str()) == 0);
  REQUIRE(symlink((tmp / "outside/precious").c_str(), (tmp / "tree/filelink").c_str()) == 0);

  CHECK(removeDirectory(tmp / "tree", true) == 1);
  CHECK_FALSE(pathExists(tmp / "tree"));
  CHECK(readText(tmp / "outside/precious") == "keep me");
  CHECK(readText(tmp / "outside/deep/also") == "keep me too");

  // A link given as the folder itself is not emptied either.
  REQUIRE(symlink((tmp / "outside").c_str(), (tmp / "toplink").c_str()) == 0);
  CHECK(removeDirectory(tmp / "toplink", true) == 0);
  CHECK(readText(tmp / "outside/precious") == "keep me");
}

TEST_CASE("file tests do not follow links where they say so") {
  TestFolder tmp;
  writeText(tmp / "f", "abc");
  REQUIRE(symlink((tmp / "f").c_str(), (tmp / "l").c_str()) == 0);
  CHECK(isRegularFileNoFollow(tmp / "f"));
  CHECK_FALSE(isRegularFileNoFollow(tmp / "l"));
  CHECK(pathFileSize(tmp / "l") == 3);
  CHECK(pathFileSize(tmp / "none") == -1);
  CHECK(fileModificationTime(tmp / "none") == 0);
  CHECK(fileModificationTime(tmp / "f") > 0);
  CHECK_FALSE(fileDeleteIfRegular(tmp / "l"));
  CHECK(pathExists(tmp / "l"));
  CHECK(fileDeleteIfRegular(tmp / "f"));
  CHECK(isDirectory(tmp.path(), true));
  CHECK(isMountPoint("/"));
  REQUIRE(makeDirectoryPath(tmp / "plain"));
  CHECK_FALSE(isMountPoint(tmp / "plain"));
  CHECK(realPath(tmp / "plain/../plain") == realPath(tmp.path()) + "/plain");
  CHECK(realPath(tmp / "none").empty());
}

TEST_CASE("globPaths matches shell patterns") {
  TestFolder tmp;
  writeText(tmp / "a.txt", "");
  writeText(tmp / "b.txt", "");
  writeText(tmp / ".c.txt", "");
  std::vector<std::string> found = globPaths(tmp / "*.txt", false);
  std::sort(found.begin(), found.end());
  CHECK(found == std::vector<std::string>{tmp / "a.txt", tmp / "b.txt"});
  CHECK(globPaths(tmp / "*.none", true).empty());
}

TEST_CASE("makeTempDirectory makes a new private folder each call") {
  std::string first;
  std::string second;
  REQUIRE(makeTempDirectory(first));
  REQUIRE(makeTempDirectory(second));
  CHECK(first != second);
  CHECK(first.rfind("/tmp/toolsmisc-", 0) == 0);
  CHECK(pathMode(first) == 0700);
  CHECK(removeDirectory(first, true) == 1);
  CHECK(removeDirectory(second, true) == 1);
}

TEST_CASE("sentenceChecksum of NMEA sentences") {
  const std::string body = "GPGGA,123519,4807.038,N";
  uint8_t expected = 0;
  for (char c : body) expected ^= static_cast<uint8_t>(c);
  CHECK(sentenceChecksum(body) == expected);
  CHECK(sentenceChecksum("$" + body + "*4F\r\n") == expected);
  CHECK(sentenceChecksum("$" + body + "*") == expected);
  CHECK(sentenceChecksum("A") == 'A');
  CHECK(sentenceChecksum("$") == 0);
  CHECK(sentenceChecksum("") == 0);
  CHECK(sentenceChecksumText("\x0A") == "0A");
  CHECK(sentenceChecksumText("\x7F") == "7F");
  CHECK(sentenceChecksumText("") == "00");
  CHECK(isHexDigit('f'));
  CHECK(isHexDigit('F'));
  CHECK_FALSE(isHexDigit('g'));
}

TEST_CASE("TFileBackupGuard keeps the new file only on an explicit commit") {
  TestFolder tmp;
  const std::string f = tmp / "f";
  struct Case {
    bool earlierFile;
    int ending;  // 0: release(false), 1: release(true), 2: destroyed without release
    const char* expected;  // content of f afterwards, null: no f
  } cases[] = {
      {true, 0, "old"}, {true, 1, "new"}, {true, 2, "old"},
      {false, 0, nullptr}, {false, 1, "new"}, {false, 2, nullptr},
  };
  for (const Case& c : cases) {
    CAPTURE(c.earlierFile);
    CAPTURE(c.ending);
    unlink(f.c_str());
    if (c.earlierFile) writeText(f, "old");
    {
      TFileBackupGuard guard(f);
      CHECK_FALSE(pathExists(f));
      writeText(f, "new");
      if (c.ending == 0) guard.release(false);
      if (c.ending == 1) guard.release(true);
      if (c.ending != 2) guard.release(c.ending == 0);  // a second release does nothing
    }
    if (c.expected != nullptr) CHECK(readText(f) == c.expected);
    else CHECK_FALSE(pathExists(f));
    CHECK_FALSE(pathExists(f + "~"));
  }
}
}
