// Tests of the numbered log files: the scan's window, rotation at the size limit, opening and the
// move of the series to another folder.
#include <doctest/doctest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/src/logfiles/fileLogger.h"
#include "base/tests/logCapture.h"
#include "platform/linux/base/src/files/filefunc.h"
#include "tests/support/testFolder.h"

namespace {

std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

struct FilesRecord {
  std::vector<std::vector<unsigned>> calls;
  libbase::Slot<unsigned, unsigned, unsigned> slot{
      [this](unsigned count, unsigned max, unsigned last) { calls.push_back({count, max, last}); }};
};

}  // namespace

TEST_SUITE("ctrl") {

TEST_CASE("the scan keeps the window of the newest numbers and continues the newest file") {
  struct Case {
    const char* name;
    std::vector<std::string> files;
    unsigned maxFiles;
    std::vector<std::string> kept;
    unsigned count;
    unsigned last;
  };
  const std::vector<Case> cases = {
      {"empty folder", {}, 5, {}, 1, 0},
      {"3 to 10 with 5 kept",
       {"t_00003.log", "t_00004.log", "t_00005.log", "t_00006.log", "t_00007.log", "t_00008.log", "t_00009.log",
        "t_00010.log"},
       5,
       {"t_00006.log", "t_00007.log", "t_00008.log", "t_00009.log", "t_00010.log"},
       5,
       10},
      {"gaps", {"t_00001.log", "t_00005.log", "t_00010.log"}, 3, {"t_00010.log"}, 1, 10},
      {"foreign names are no log files",
       {"t_abc.log", "t_12a.log", "t_.log", "t_00002.txt", "t_00002.log"},
       2,
       {"t_.log", "t_00002.log", "t_00002.txt", "t_12a.log", "t_abc.log"},
       1,
       2},
      // The scan deletes each file under its own name, so other digits cannot make it loop.
      {"other digits", {"t_7.log", "t_00020.log"}, 3, {"t_00020.log"}, 1, 20},
      // Numbers are unsigned 32-bit; a longer number is no log file of ours.
      {"large numbers",
       {"t_00001.log", "t_3000000000.log", "t_99999999999.log"},
       25,
       {"t_3000000000.log", "t_99999999999.log"},
       1,
       3000000000u},
      {"window at the top of the range", {"t_4294967290.log", "t_4294967295.log"}, 25,
       {"t_4294967290.log", "t_4294967295.log"}, 2, 4294967295u},
  };
  for (const Case& c : cases) {
    CAPTURE(c.name);
    TestFolder folder;
    for (const std::string& name : c.files) writeText(folder / name, "x");
    libbase::FileLoggerBase logger(folder / "t.log", 1000, c.maxFiles, false);
    CHECK(namesIn(folder.path()) == c.kept);
    CHECK(logger.fileCount() == c.count);
    CHECK(logger.lastIndex() == c.last);
  }

  SUBCASE("a folder that matches the pattern is neither counted nor deleted") {
    TestFolder folder;
    std::filesystem::create_directory(folder / "t_00001.log");
    writeText(folder / "t_00009.log", "x");
    libbase::FileLoggerBase logger(folder / "t.log", 1000, 3, false);
    CHECK(namesIn(folder.path()) == std::vector<std::string>{"t_00001.log", "t_00009.log"});
    CHECK(logger.fileCount() == 1);
  }
}

TEST_CASE("a file the scan cannot delete is left and the scan still ends") {
  if (geteuid() == 0) return;  // root deletes in read-only folders; the test wrapper runs us as nobody
  TestFolder folder;
  const std::string logs = folder / "logs";
  std::filesystem::create_directory(logs);
  for (const char* name : {"t_00001.log", "t_00002.log", "t_00009.log"}) writeText(logs + "/" + name, "x");
  chmod(logs.c_str(), 0555);
  libbase::FileLoggerBase logger(logs + "/t.log", 1000, 2, false);
  CHECK(namesIn(logs).size() == 3);
  CHECK(logger.lastIndex() == 9);
  CHECK(logger.fileCount() == 1);  // the undeletable files are no longer counted
  chmod(logs.c_str(), 0755);
}

TEST_CASE("writing rotates only when a non-empty file would grow past the limit") {
  TestFolder folder;
  FilesRecord files;
  libbase::FileLoggerString logger(folder / "t.log", 10, 3, false);
  logger.filesChanged.connect(&files.slot);
  REQUIRE(logger.open());
  CHECK(logger.write(std::string(6, 'a'), false));
  CHECK(logger.write(std::string(4, 'b'), false));  // 6 + 4 = 10: stays
  CHECK(readText(folder / "t_00000.log") == "aaaaaabbbb");
  CHECK(logger.write("c", false));  // 10 + 1: a new file first
  CHECK(readText(folder / "t_00001.log") == "c");
  CHECK(logger.write(std::string(25, 'd'), false));  // 1 + 25: rotates, then goes whole into the empty file
  CHECK(readText(folder / "t_00002.log").size() == 25);
  CHECK(files.calls == std::vector<std::vector<unsigned>>{{1, 3, 0}, {2, 3, 1}, {3, 3, 2}});  // open scans first

  SUBCASE("a text that fills the file exactly sends its line end into the next file") {
    CHECK(logger.write(std::string(9, 'e'), true));  // 25 + 9: rotates; then 9 + 1 fits
    CHECK(readText(folder / "t_00003.log") == std::string(9, 'e') + "\n");
    CHECK(logger.write(std::string(10, 'f'), true));
    CHECK(readText(folder / "t_00004.log") == std::string(10, 'f'));
    CHECK(readText(folder / "t_00005.log") == "\n");
    // The window of three: 3, 4 and 5 are left.
    CHECK(namesIn(folder.path()) == std::vector<std::string>{"t_00003.log", "t_00004.log", "t_00005.log"});
    CHECK(logger.fileCount() == 3);
  }
  SUBCASE("rotation skips numbers that are taken and counts only files that were there") {
    writeText(folder / "t_00003.log", "taken");
    CHECK(logger.write(std::string(5, 'g'), false));
    CHECK(logger.lastIndex() == 4);
    CHECK(readText(folder / "t_00004.log") == "ggggg");
    CHECK(readText(folder / "t_00003.log") == "taken");
    CHECK(namesIn(folder.path()) == std::vector<std::string>{"t_00002.log", "t_00003.log", "t_00004.log"});
  }
  logger.close();
  CHECK_FALSE(logger.write("x", false));
}

TEST_CASE("opening needs the folder unless the logger may create it") {
  TestFolder folder;
  const std::string path = folder / "sub/t.log";
  {
    libbase::FileLoggerBase logger(path, 100, 3, false);
    CHECK_FALSE(logger.open());
    CHECK_FALSE(logger.folderExists());
    CHECK_FALSE(pathExists(folder / "sub"));
  }
  libbase::FileLoggerBase logger(path, 100, 3, true);
  bool opened = false;
  libbase::Slot<bool> openSlot([&](bool open) { opened = open; });
  logger.openChanged.connect(&openSlot);
  CHECK(logger.open());
  CHECK(opened);
  CHECK(pathExists(folder / "sub/t_00000.log"));
  logger.close();
  CHECK_FALSE(opened);
}

TEST_CASE("file names without extension or without folder") {
  const libbase::NumberedLogSeries bare("/data/log/trace");
  CHECK(bare.filePath(0) == "/data/log/trace_00000");
  CHECK(bare.filePath(123456) == "/data/log/trace_123456");
  const libbase::NumberedLogSeries local("trace.log");
  CHECK(local.filePath(1) == "./trace_00001.log");
  const libbase::NumberedLogSeries root("/trace.log");
  CHECK(root.filePath(2) == "/trace_00002.log");
}

TEST_CASE("moving the series into a new numbered folder of the medium") {
  TestFolder folder;
  const std::string logs = folder / "logs";
  const std::string medium = folder / "usb";
  std::filesystem::create_directory(logs);
  for (const char* name : {"t_00000.log", "t_00001.log", "t_00002.log"}) writeText(logs + "/" + name, name);
  libbase::FileLoggerString logger(logs + "/t.log", 1000, 5, false);
  std::vector<bool> results;
  libbase::Slot<bool> doneSlot([&](bool ok) { results.push_back(ok); });
  logger.moveDone.connect(&doneSlot);
  FilesRecord files;
  logger.filesChanged.connect(&files.slot);

  SUBCASE("medium absent") {
    CHECK_FALSE(logger.moveLogFiles(medium));
    CHECK(results == std::vector<bool>{false});
    CHECK(namesIn(logs).size() == 3);
  }
  SUBCASE("refused while open") {
    std::filesystem::create_directory(medium);
    REQUIRE(logger.open());
    CHECK_FALSE(logger.moveLogFiles(medium));
    CHECK(results == std::vector<bool>{false});
    CHECK(namesIn(medium).empty());
  }
  SUBCASE("medium present: next number after earlier exports, sources deleted one by one") {
    std::filesystem::create_directories(medium + "/t_00000");
    writeText(medium + "/t_00002", "a file counts too");
    CHECK(logger.moveLogFiles(medium));
    CHECK(results == std::vector<bool>{true});
    CHECK(namesIn(medium + "/t_00003") == std::vector<std::string>{"t_00000.log", "t_00001.log", "t_00002.log"});
    CHECK(readText(medium + "/t_00003/t_00001.log") == "t_00001.log");
    CHECK(namesIn(logs).empty());
    CHECK(files.calls == std::vector<std::vector<unsigned>>{{2, 5, 2}, {1, 5, 2}, {0, 5, 2}});
    // Logging goes on with a fresh series.
    REQUIRE(logger.open());
    CHECK(logger.lastIndex() == 0);
    CHECK(pathExists(logs + "/t_00000.log"));
  }
  SUBCASE("medium pulled mid-copy") {
    std::filesystem::create_directory(medium);
    int copies = 0;
    logger.setCopyFunction([&](const std::string& to, const std::string& from) {
      if (++copies == 2) return false;
      return filefunc::fileCopyNoOverwrite(to, from);
    });
    StdoutCapture out(folder / "out.txt");
    CHECK_FALSE(logger.moveLogFiles(medium));
    const std::string text = out.finish();
    CHECK(results == std::vector<bool>{false});
    CHECK(namesIn(logs).size() == 2);  // the first file went, the rest stayed where they were
    CHECK(namesIn(medium + "/t_00000").size() == 1);
    CHECK(text.find("Unable to copy log file: '" + logs + "/") != std::string::npos);
    CHECK(logger.fileCount() == 2);
  }
}

}  // TEST_SUITE
