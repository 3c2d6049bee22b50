// Folder creation, the logical working folder, directory search and deletion walks.
#include "platform/linux/base/src/files/filefunc.h"

#include "tests/support/testFolder.h"

#include <doctest/doctest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <unistd.h>

using namespace filefunc;

namespace {
std::vector<std::string> names(const std::vector<TFileInfo>& infos) {
  std::vector<std::string> result;
  for (const TFileInfo& info : infos) result.push_back(info.name);
  std::sort(result.begin(), result.end());
  return result;
}

std::string processFolder() {
  char buffer[PATH_MAX];
  return getcwd(buffer, sizeof buffer) != nullptr ? buffer : "";
}

// A tree with a link to a folder outside of it, whose files must survive any deletion.
struct TreeWithOutsideLink {
  TestFolder tmp;
  TreeWithOutsideLink() {
    makeDirectoryPath(tmp / "outside/deep");
    writeText(tmp / "outside/keep.log", "keep");
    writeText(tmp / "outside/deep/keep.log", "keep");
    makeDirectoryPath(tmp / "tree/sub");
    writeText(tmp / "tree/a.log", "a");
    writeText(tmp / "tree/sub/b.log", "b");
    CHECK(symlink((tmp / "outside").c_str(), (tmp / "tree/link").c_str()) == 0);
    CHECK(symlink((tmp / "outside").c_str(), (tmp / "tree/sub/link.log").c_str()) == 0);
  }
  void checkOutsideIntact() {
    CHECK(readText(tmp / "outside/keep.log") == "keep");
    CHECK(readText(tmp / "outside/deep/keep.log") == "keep");
  }
};
}  // namespace

TEST_SUITE("base") {
TEST_CASE("directoryCreate walks the path one component at a time") {
  TestFolder tmp;
  const std::string before = processFolder();
  REQUIRE(makeDirectoryPath(tmp / "a"));
  CHECK(directoryCreate(tmp / "a/b/c"));
  CHECK(directoryExists(tmp / "a/b/c"));
  CHECK(pathMode(tmp / "a/b/c") == (0755 & ~[] { mode_t m = umask(0); umask(m); return m; }()));
  CHECK(processFolder() == before);
  CHECK(directoryCreate(tmp / "x/"));
  CHECK(directoryExists(tmp / "x"));
  CHECK_FALSE(directoryCreate(tmp / "y//z"));
  CHECK(directoryExists(tmp / "y"));
  CHECK_FALSE(directoryExists(tmp / "y/z"));
  CHECK(directoryCreate(""));
  writeText(tmp / "file", "");
  CHECK_FALSE(directoryCreate(tmp / "file/sub"));
  CHECK(directoryCreate((tmp / "c/d").c_str()));
  CHECK(directoryExists(tmp / "c/d"));
}

TEST_CASE("the working folder is logical: relative short-handle paths follow it - the process does not move") {
  TestFolder tmp;
  const std::string before = processFolder();
  writeText(tmp / "here.txt", "x");
  CHECK_FALSE(changeDirectory(tmp / "missing"));
  REQUIRE(changeDirectory(tmp.path().c_str()));
  CHECK(processFolder() == before);
  CHECK(getCurrentDirectory() == realPath(tmp.path()));
  CHECK(fileExists("here.txt"));
  CHECK(directoryCreate("made/here"));
  CHECK(directoryExists(tmp / "made/here"));
  CHECK(changeDirectory("made"));
  CHECK(getCurrentDirectory() == realPath(tmp / "made"));
  char buffer[8];
  CHECK(getCurrentDirectory('/', buffer, sizeof buffer));
  CHECK(buffer[7] == '\0');
  CHECK(std::string(buffer) == realPath(tmp / "made").substr(0, 7));

  char drive = 0;
  CHECK(fileGetDrive(drive));
  CHECK(drive == '/');
  CHECK(fileSetDrive('C'));
  CHECK(fileGetDrive(&drive));
  CHECK(drive == 'C');
  CHECK(fileGetDrive(nullptr));
}

TEST_CASE("directory search walks the matches once") {
  TestFolder tmp;
  writeText(tmp / "a.txt", "1");
  writeText(tmp / "b.txt", "22");
  writeText(tmp / "c.dat", "");
  TFileInfo info;
  info.name = "untouched";
  CHECK_FALSE(fileFindFirst(info, tmp / "*.none"));
  CHECK(info.name == "untouched");
  std::vector<std::string> seen;
  REQUIRE(fileFindFirst(info, tmp / "*.txt"));
  seen.push_back(info.name);
  while (fileFindNext(info)) seen.push_back(info.name);
  std::sort(seen.begin(), seen.end());
  CHECK(seen == std::vector<std::string>{"a.txt", "b.txt"});
  CHECK_FALSE(fileFindNext(info));

  TFindRecord record;
  std::memset(&record, 0x55, sizeof record);
  REQUIRE(fileFindFirst(&record, (tmp / "b.txt").c_str()));
  CHECK(record.size == 2);
  CHECK(std::string(record.name) == "b.txt");
  CHECK(record.unused[0] == 0x55);
  CHECK_FALSE(fileFindNext(&record));
  const std::string longName(70, 'n');
  writeText(tmp / longName, "");
  REQUIRE(fileFindFirst(&record, (tmp / "nnn*").c_str()));
  CHECK(std::string(record.name) == longName.substr(0, 63));
}

TEST_CASE("fileFind and collectFiles name matches with or without their folder") {
  TestFolder tmp;
  REQUIRE(makeDirectoryPath(tmp / "dir"));
  writeText(tmp / "dir/a.txt", "");
  writeText(tmp / "dir/b.txt", "");
  std::vector<TFileInfo> found;
  CHECK(fileFind(tmp / "dir/*.txt", found, false));
  CHECK(names(found) == std::vector<std::string>{"a.txt", "b.txt"});
  found.clear();
  CHECK(fileFind(tmp / "dir/*.txt", found, true));
  CHECK(names(found) == std::vector<std::string>{tmp / "dir/a.txt", tmp / "dir/b.txt"});
  CHECK(names(collectFiles({"dir/*.txt"}, tmp.path())) == std::vector<std::string>{"dir/a.txt", "dir/b.txt"});
  std::vector<std::string> collected = collectFileNames({"*"}, tmp / "dir");
  std::sort(collected.begin(), collected.end());
  CHECK(collected == std::vector<std::string>{"./a.txt", "./b.txt"});
  // Special characters of the working folder itself are taken literally.
  REQUIRE(makeDirectoryPath(tmp / "odd[1]*"));
  writeText(tmp / "odd[1]*/x.txt", "");
  CHECK(collectFileNames({"*.txt"}, tmp / "odd[1]*") == std::vector<std::string>{"./x.txt"});
  // A missing working folder is created.
  CHECK(collectFiles({"*"}, tmp / "new").empty());
  CHECK(directoryExists(tmp / "new"));
}

TEST_CASE("directoryIsEmpty ignores hidden names") {
  TestFolder tmp;
  REQUIRE(makeDirectoryPath(tmp / "d"));
  writeText(tmp / "d/.hidden", "");
  CHECK(directoryIsEmpty(tmp / "d"));
  CHECK(directoryIsEmpty(tmp / "missing"));
  writeText(tmp / "d/plain", "");
  CHECK_FALSE(directoryIsEmpty(tmp / "d"));
}

TEST_CASE("deleteFilesMatching deletes matches of one folder and respects read-only files") {
  TestFolder tmp;
  writeText(tmp / "a.log", "");
  writeText(tmp / "b.log", "");
  writeText(tmp / "keep.txt", "");
  REQUIRE(makeDirectoryPath(tmp / "sub"));
  writeText(tmp / "sub/c.log", "");
  REQUIRE(fileSetReadOnly(tmp / "b.log"));
  CHECK_FALSE(deleteFilesMatching(tmp.path(), "*.log", false, false));
  CHECK_FALSE(pathExists(tmp / "a.log"));
  CHECK(pathExists(tmp / "b.log"));
  CHECK(pathExists(tmp / "keep.txt"));
  CHECK(pathExists(tmp / "sub/c.log"));
  CHECK(deleteFilesMatching(tmp.path(), "*.log", false, true));
  CHECK_FALSE(pathExists(tmp / "b.log"));
  CHECK(deleteFilesMatching(tmp.path(), "*.log", true, false));
  CHECK_FALSE(pathExists(tmp / "sub/c.log"));
  CHECK(pathExists(tmp / "sub"));
}

TEST_CASE("deleting a folder entry needs recursion when it has contents") {
  TestFolder tmp;
  REQUIRE(makeDirectoryPath(tmp / "d/inner"));
  writeText(tmp / "d/inner/f", "");
  REQUIRE(makeDirectoryPath(tmp / "empty"));
  CHECK_FALSE(deleteFilesMatching(tmp.path(), "d", false, false));
  CHECK(pathExists(tmp / "d/inner/f"));
  CHECK(deleteFilesMatching(tmp.path(), "empty", false, false));
  CHECK_FALSE(pathExists(tmp / "empty"));
  CHECK(deleteFilesMatching(tmp.path(), "d", true, false));
  CHECK_FALSE(pathExists(tmp / "d"));
}

TEST_CASE("deleteFiles removes a named folder with everything in it") {
  TestFolder tmp;
  REQUIRE(makeDirectoryPath(tmp / "w/folder/deep"));
  writeText(tmp / "w/folder/deep/f", "");
  writeText(tmp / "w/folder/.hidden", "");
  writeText(tmp / "w/other", "");
  CHECK(deleteFiles({"folder"}, tmp / "w"));
  CHECK_FALSE(pathExists(tmp / "w/folder"));
  CHECK(pathExists(tmp / "w/other"));
  CHECK(deleteFiles({"nothing*"}, tmp / "w"));
}

TEST_CASE("deletions that meet a link to an outside folder remove the link and nothing behind it") {
  SUBCASE("deleteFiles of the tree") {
    TreeWithOutsideLink fixture;
    CHECK(deleteFiles({"tree"}, fixture.tmp.path()));
    CHECK_FALSE(pathExists(fixture.tmp / "tree"));
    fixture.checkOutsideIntact();
  }
  SUBCASE("deleteFiles of the link itself") {
    TreeWithOutsideLink fixture;
    CHECK(deleteFiles({"tree/link"}, fixture.tmp.path()));
    CHECK_FALSE(pathExists(fixture.tmp / "tree/link"));
    fixture.checkOutsideIntact();
  }
  SUBCASE("recursive pattern deletion") {
    TreeWithOutsideLink fixture;
    CHECK(deleteFilesMatching(fixture.tmp / "tree", "*.log", true, true));
    CHECK_FALSE(pathExists(fixture.tmp / "tree/sub/link.log"));
    CHECK_FALSE(pathExists(fixture.tmp / "tree/sub/b.log"));
    CHECK(pathExists(fixture.tmp / "tree/link"));
    fixture.checkOutsideIntact();
  }
  SUBCASE("recursive deletion of everything") {
    TreeWithOutsideLink fixture;
    CHECK(deleteFilesMatching(fixture.tmp / "tree", "*", true, true));
    CHECK(directoryIsEmpty(fixture.tmp / "tree"));
    fixture.checkOutsideIntact();
  }
}
}
