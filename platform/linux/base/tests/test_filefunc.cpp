// File helpers: opening, line reading, copying, whole files, attributes and the short-handle layer.
#include "platform/linux/base/src/files/filefunc.h"

#include "tests/support/testFolder.h"

#include <doctest/doctest.h>

#include <sys/ioctl.h>
#include <sys/resource.h>

#include <fcntl.h>
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <pwd.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace filefunc;

namespace {
mode_t currentUmask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

std::vector<std::string> readAllLines(const std::string& path, int32_t maximum) {
  std::vector<std::string> lines;
  const int fd = fileOpen(path, kOpenRead);
  std::string line;
  while (fileReadLine(fd, line, maximum)) lines.push_back(line);
  fileClose(fd);
  return lines;
}
}  // namespace

TEST_SUITE("base") {
TEST_CASE("path text helpers and home expansion") {
  CHECK(pathDirname("/a", false) == "");
  CHECK(pathDirname("/a", true) == "/");
  CHECK(pathDirname("a", false) == ".");
  CHECK(pathDirname("a", true) == "./");
  CHECK(pathDirname("/x/y/z", true) == "/x/y/");
  CHECK(pathBasename("/x/y.tar.gz") == "y.tar.gz");
  CHECK(pathStem("/x/y.tar.gz") == "y.tar");
  CHECK(pathExtension("/x/y.tar.gz", true) == ".gz");
  CHECK(pathExtension("/x.d/y", true) == "");
  CHECK(expandHomePath("a\\b\\c") == "a/b/c");
  const passwd* user = getpwuid(getuid());
  REQUIRE(user != nullptr);
  CHECK(expandHomePath("~/a") == std::string(user->pw_dir) + "/a");
  CHECK(expandHomePath("~x") == std::string(user->pw_dir) + "x");
  CHECK(expandHomePath("a~") == "a~");
  CHECK(stringFromCString(nullptr) == "");
}

TEST_CASE("fileOpen creates missing folders and new files with safe modes") {
  TestFolder tmp;
  const int fd = fileOpen(tmp / "new/dir/f", kOpenWrite);
  REQUIRE(fd >= 0);
  CHECK(fileWriteString(fd, "abc"));
  CHECK(fileClose(fd));
  CHECK(pathMode(tmp / "new/dir/f") == (0644 & ~currentUmask()));
  CHECK(pathMode(tmp / "new/dir") == (0755 & ~currentUmask()));
  // "\" separators name the same file.
  std::string text;
  CHECK(fileReadAll(tmp.path() + "\\new\\dir\\f", text, true));
  CHECK(text == "abc");
  CHECK(fileOpen(tmp / "missing", kOpenRead) < 0);
  CHECK_FALSE(fileClose(-1));
}

TEST_CASE("open modes write - append and truncate as named") {
  TestFolder tmp;
  const std::string f = tmp / "f";
  CHECK(fileWriteAll(f, "abcdef", false, kOpenWriteTruncate));
  CHECK(fileWriteAll(f, "XY", false, kOpenWrite));  // from the start, no truncation
  CHECK(readText(f) == "XYcdef");
  CHECK(fileWriteAll(f, "gh", true, kOpenAppend));
  CHECK(readText(f) == "XYcdefgh\n");
  CHECK(fileWriteAll(f, "z", false, kOpenWriteTruncate));
  CHECK(readText(f) == "z");
  const int fd = fileOpenAppend(f);
  CHECK(fileWriteLine(fd, "line"));
  CHECK(fileClose(fd));
  CHECK(readText(f) == "zline\n");
}

TEST_CASE("fileReadMax collects the pieces of a pipe until its end") {
  int ends[2];
  REQUIRE(pipe(ends) == 0);
  std::thread writer([&] {
    CHECK(write(ends[1], "abc", 3) == 3);
    // The second piece only once the reader has taken the first, so the read is always split.
    int waiting = 1;
    while (ioctl(ends[0], FIONREAD, &waiting) == 0 && waiting > 0) usleep(1000);
    CHECK(write(ends[1], "defgh", 5) == 5);
    close(ends[1]);
  });
  char buffer[10] = {};
  CHECK(fileReadMax(ends[0], buffer, 10) == 8);
  CHECK(std::string(buffer, 8) == "abcdefgh");
  writer.join();
  close(ends[0]);
  CHECK(fileReadMax(-1, buffer, 4) == -1);
}

TEST_CASE("fileReadLine splits at CR - LF and their pairs without losing empty lines") {
  TestFolder tmp;
  using V = std::vector<std::string>;
  struct Case {
    const char* content;
    int32_t maximum;
    V lines;
  } cases[] = {
      {"ab\r\n\nc", -1, {"ab", "", "c"}},
      {"abcd", 2, {"ab", "cd"}},
      {"a\n\r\r\nb\n", -1, {"a", "", "b"}},
      {"a\n\nb", -1, {"a", "", "b"}},
      {"", -1, {}},
      {"\n", -1, {""}},
      {"last line without end", -1, {"last line without end"}},
  };
  for (const Case& c : cases) {
    CAPTURE(c.content);
    writeText(tmp / "lines", c.content);
    CHECK(readAllLines(tmp / "lines", c.maximum) == c.lines);
  }
  std::vector<std::string> lines;
  writeText(tmp / "lines", "one\r\ntwo");
  CHECK(fileReadLines(tmp / "lines", lines));
  CHECK(lines == V{"one", "two"});
  CHECK_FALSE(fileReadLines(tmp / "none", lines));
}

TEST_CASE("short-handle fileReadLine fits the caller's buffer") {
  TestFolder tmp;
  writeText(tmp / "lines", "abcdef\nxy\n");
  const int16_t handle = fileOpenRead((tmp / "lines").c_str());
  REQUIRE(handle >= 0);
  char buffer[4] = {'?', '?', '?', '?'};
  CHECK(fileReadLine(handle, buffer, 1));
  CHECK(buffer[0] == '\0');
  CHECK(fileReadLine(handle, buffer, sizeof buffer));
  CHECK(std::string(buffer) == "abc");
  CHECK(fileReadLine(handle, buffer, sizeof buffer));
  CHECK(std::string(buffer) == "def");
  CHECK(fileReadLine(handle, buffer, sizeof buffer));  // the end of the cut line
  CHECK(std::string(buffer) == "");
  CHECK(fileReadLine(handle, buffer, sizeof buffer));
  CHECK(std::string(buffer) == "xy");
  CHECK_FALSE(fileReadLine(handle, buffer, sizeof buffer));
  CHECK(fileClose(handle));
}

TEST_CASE("seeking - stepping back and the end of a file") {
  TestFolder tmp;
  writeText(tmp / "f", "0123456789");
  const int fd = fileOpen(tmp / "f", kOpenRead);
  uint8_t byte = 0;
  CHECK(fileSeek(fd, -1));
  CHECK(fileTell(fd) == 10);
  CHECK(fileEof(fd));
  CHECK_FALSE(fileGetChar(fd, byte));
  CHECK(byte == 0xFF);
  CHECK(fileSeek(fd, -2));
  CHECK(fileGetChar(fd, byte));
  CHECK(byte == '9');
  CHECK(fileSeek(fd, 3));
  CHECK_FALSE(fileEof(fd));
  CHECK(fileTell(fd) == 3);
  CHECK(fileSeekRelative(fd, 2));
  CHECK(fileGetChar(fd, byte));
  CHECK(byte == '5');
  CHECK(fileStepBack(fd));
  CHECK(fileGetChar(fd, byte));
  CHECK(byte == '5');
  CHECK_FALSE(fileSeekRelative(fd, -100));
  uint64_t size = 0;
  CHECK(fileGetSize(fd, size));
  CHECK(size == 10);
  CHECK(fileClose(fd));
}

TEST_CASE("fileCopy copies every size and replaces a longer destination whole") {
  TestFolder tmp;
  for (std::size_t size : {0u, 1u, 511u, 512u, 513u, 1025u, 70000u}) {
    CAPTURE(size);
    std::string content(size, '\0');
    for (std::size_t i = 0; i < size; ++i) content[i] = static_cast<char>(i * 7 + 1);
    writeText(tmp / "src", content);
    unlink((tmp / "dst").c_str());
    CHECK(fileCopy(tmp / "dst", tmp / "src", false));
    CHECK(readText(tmp / "dst") == content);
  }
  writeText(tmp / "src", "short");
  writeText(tmp / "dst", "a much longer old destination");
  CHECK_FALSE(fileCopyNoOverwrite(tmp / "dst", tmp / "src"));
  CHECK_FALSE(fileCopy((tmp / "dst").c_str(), (tmp / "src").c_str()));
  CHECK(readText(tmp / "dst") == "a much longer old destination");
  CHECK(fileCopy(tmp / "dst", tmp / "src", true));
  CHECK(readText(tmp / "dst") == "short");
  // A missing source leaves the destination as it was; a copy onto itself keeps the file.
  CHECK_FALSE(fileCopy(tmp / "dst", tmp / "missing", true));
  CHECK(readText(tmp / "dst") == "short");
  CHECK_FALSE(fileCopy(tmp / "src", tmp / "src", true));
  CHECK(readText(tmp / "src") == "short");
}

TEST_CASE("fileCopy cut short by a full disk leaves the destination as it was") {
  TestFolder tmp;
  const std::string content(700, 'x');
  writeText(tmp / "src", content);
  writeText(tmp / "old", "the old destination");
  // Files of this process may not grow beyond 100 bytes while the copies run.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit limit{100, saved.rlim_max};
  REQUIRE(setrlimit(RLIMIT_FSIZE, &limit) == 0);
  const bool fresh = fileCopy(tmp / "new", tmp / "src", false);
  const bool replaced = fileCopy(tmp / "old", tmp / "src", true);
  setrlimit(RLIMIT_FSIZE, &saved);
  CHECK_FALSE(fresh);
  CHECK_FALSE(replaced);
  CHECK_FALSE(pathExists(tmp / "new"));
  CHECK(readText(tmp / "old") == "the old destination");
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(tmp.path())) left.push_back(entry.path().filename());
  std::sort(left.begin(), left.end());
  CHECK(left == std::vector<std::string>{"old", "src"});  // no part of a copy either
  // With room again the same copies succeed.
  CHECK(fileCopy(tmp / "new", tmp / "src", false));
  CHECK(fileCopy(tmp / "old", tmp / "src", true));
  CHECK(readText(tmp / "new") == content);
  CHECK(readText(tmp / "old") == content);
}

TEST_CASE("whole-file reads and writes") {
  TestFolder tmp;
  const std::string f = tmp / "f";
  CHECK(fileWriteLines(f, {"a", "b"}, kOpenWriteTruncate));
  CHECK(readText(f) == "a\nb\n");
  CHECK(fileWriteBytes(f, {1, 2, 3}, kOpenWriteTruncate));
  std::vector<unsigned char> bytes = {9};
  CHECK(fileReadAllVector(f, bytes, true));
  CHECK(bytes == std::vector<unsigned char>{9, 1, 2, 3});
  std::string text = "unchanged";
  CHECK_FALSE(fileReadAll(tmp / "none", text, false));
  CHECK(text == "unchanged");
  CHECK(fileWriteBytes(tmp / "empty", {}, kOpenWriteTruncate));
  CHECK(fileReadAll(tmp / "empty", text, true));
  CHECK(text.empty());

  // The short-handle whole-file write from the start does not keep an old, longer tail.
  writeText(f, "0123456789");
  CHECK(fileWriteAll(f.c_str(), "abc", 3));
  CHECK(readText(f) == "abc");
  char buffer[8] = {};
  CHECK(fileReadAll(f.c_str(), buffer, sizeof buffer) == 3);
  CHECK(std::string(buffer) == "abc");
  CHECK(fileReadAll(f.c_str(), buffer, 2) == 0);
}

TEST_CASE("fileMakeTempName makes private files with names nobody can guess") {
  const std::string first = fileMakeTempName();
  const std::string second = fileMakeTempName();
  REQUIRE_FALSE(first.empty());
  REQUIRE_FALSE(second.empty());
  CHECK(first != second);
  CHECK(first.rfind("/tmp/filefunc_tmpfile_", 0) == 0);
  CHECK(isRegularFileNoFollow(first));
  CHECK(pathMode(first) == 0600);
  CHECK(pathFileSize(first) == 0);
  CHECK(fileDelete(first));
  CHECK(fileDelete(second));
  CHECK_FALSE(fileDelete(second));
}

TEST_CASE("rename - delete and existence tests") {
  TestFolder tmp;
  writeText(tmp / "a", "x");
  CHECK(fileExists(tmp / "a"));
  CHECK_FALSE(fileExists(tmp.path()));
  CHECK_FALSE(fileExists(""));
  CHECK(directoryExists(tmp.path()));
  CHECK_FALSE(directoryExists(tmp / "a"));
  REQUIRE(makeDirectoryPath(tmp / "sub"));
  CHECK(fileRename(tmp / "a", tmp / "sub/b"));
  CHECK(readText(tmp / "sub/b") == "x");
  CHECK_FALSE(fileRename(tmp / "a", tmp / "c"));
  CHECK(fileDelete((tmp / "sub/b").c_str()));
  CHECK(fileDelete(tmp / "sub"));  // an empty folder
  CHECK_FALSE(directoryExists(tmp / "sub"));
}

TEST_CASE("fileGetInfo fills the record from the file status") {
  TestFolder tmp;
  writeText(tmp / "f", "12345");
  // 09:05:07 local time on 2 March 2024.
  struct tm when = {};
  when.tm_year = 124;
  when.tm_mon = 2;
  when.tm_mday = 2;
  when.tm_hour = 9;
  when.tm_min = 5;
  when.tm_sec = 7;
  when.tm_isdst = -1;
  struct timespec times[2];
  times[0].tv_sec = times[1].tv_sec = mktime(&when);
  times[0].tv_nsec = times[1].tv_nsec = 250;
  REQUIRE(utimensat(AT_FDCWD, (tmp / "f").c_str(), times, 0) == 0);
  TFileInfo info = fileGetInfo(tmp / "f");
  CHECK(info.time == 90507);
  CHECK(info.date == 20240302);
  CHECK(info.modificationFraction == 250);
  CHECK(info.size == 5);
  CHECK(info.name == "f");
  CHECK(info.attributes == 0);
  CHECK(fileAttributesToString(info) == "attrib: 0x 0; time:  90507; date: 20240302; size:          5; 'f'");

  CHECK(fileSetReadOnly(tmp / "f"));
  CHECK(fileGetInfo(tmp / "f").attributes == TFileInfo::kReadOnly);
  CHECK(fileSetWritable(tmp / "f"));
  CHECK(fileGetInfo(tmp / "f").attributes == 0);
  CHECK(fileGetInfo(tmp.path()).attributes == TFileInfo::kFolder);
  CHECK(fileGetInfo("/dev/null").attributes == TFileInfo::kSystem);
  CHECK(fileGetInfo(tmp / "missing") == TFileInfo());
}

TEST_CASE("disk space of drives and paths") {
  uint64_t freeBytes = 0;
  uint64_t totalBytes = 0;
  CHECK_FALSE(diskSpaceOfDrive('x', &freeBytes, &totalBytes));
  CHECK(fileFreeSpace('x') == -1);
  REQUIRE(diskSpaceOfDrive('C', &freeBytes, &totalBytes));
  CHECK(totalBytes > 0);
  CHECK(freeBytes <= totalBytes);
  CHECK(fileTotalSpace('/') == static_cast<int64_t>(totalBytes));
  CHECK(diskSpaceOfPath("/", nullptr, nullptr));
  CHECK(fileTotalSpaceOfPath("/no/such/path") == -1);
  uint32_t free32 = 0;
  uint32_t total32 = 0;
  CHECK(fileDiskSpace('c', &free32, &total32));
  // Larger disks than 32 bits can count report the largest value, never the low bits.
  CHECK(total32 == (totalBytes > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(totalBytes)));
}

TEST_CASE("getPath names the file of a descriptor") {
  TestFolder tmp;
  writeText(tmp / "f", "");
  const int fd = fileOpen(tmp / "f", kOpenRead);
  CHECK(getPath(fd) == realPath(tmp / "f"));
  CHECK(fileClose(fd));
  CHECK(getPath(-5).empty());
}
}
