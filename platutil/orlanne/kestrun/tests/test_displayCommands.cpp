// Display and touch-calibration commands: the viewer's command line, the calibration tool's
// files kept in a private folder, and the reduction of its output to ten numbers.
#include "kestrunTestSupport.h"

#include "platutil/orlanne/kestrun/src/testHandlers.h"
#include "sim/teststation/lib/shellRecorder.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const kViewerLine =
    "./imageviewer images/test_3.svg $(fbset | grep geometry | awk '{ print $2 }') $(fbset | grep geometry | awk "
    "'{ print $3 }') -qws > /dev/null&";

// The calibration tool's private folder below the tree's /tmp.
std::string touchFolder(const TKestrunTree& tree) {
  DIR* folder = ::opendir(tree.file("/tmp").c_str());
  std::string found;
  if (folder == nullptr) return found;
  while (dirent* entry = ::readdir(folder)) {
    if (std::string(entry->d_name).compare(0, 13, "kestrun-touch") == 0) found = tree.file("/tmp/") + entry->d_name;
  }
  ::closedir(folder);
  return found;
}

// The reply data of a collect request (ten values and the valid flag).
TBytes collected(const TOutcome& outcome) {
  return outcome.reply.size() == 24 ? TBytes(outcome.reply.begin() + 3, outcome.reply.end()) : TBytes{};
}

}  // namespace

TEST_SUITE("prodtest") {
TEST_CASE("a test picture replaces the running viewer and a missing one starts nothing") {
  TKestrunTree tree;
  teststation::TShellRecorder shell;
  char before[256];
  REQUIRE(::getcwd(before, sizeof before) != nullptr);
  writeText(tree.file("/usr/local/velmora/bin/imageviewer"), "");
  writeText(tree.file("/usr/local/velmora/bin/images/test_3.svg"), "<svg/>");
  shell.answer("pidof imageviewer", 0);
  CHECK(ask(testHandlerDisplay, 0x2400, {3}).reply == replyFrame(0x2401, {}));
  CHECK(shell.lines() ==
        std::vector<std::string>{"pidof imageviewer > /dev/null", "kill `pidof imageviewer` > /dev/null", kViewerLine});
  char after[256];
  REQUIRE(::getcwd(after, sizeof after) != nullptr);
  CHECK(std::string(after) == before);

  shell.clear();
  CHECK(ask(testHandlerDisplay, 0x2400, {4}).reply == replyFrame(0x2401, {}));
  CHECK(shell.lines().empty());
  shell.answer("pidof imageviewer", 1);
  CHECK(ask(testHandlerDisplay, 0x2402, {}).state == SL_RESULT_DONE);
  CHECK(shell.lines() == std::vector<std::string>{"pidof imageviewer > /dev/null"});
}

TEST_CASE("touch calibration runs the tool in a private folder and reduces its output") {
  TKestrunTree tree;
  teststation::TShellRecorder shell;
  CHECK(ask(testHandlerTouchCalibration, 0x2500, {}).reply == replyFrame(0x2501, {}));
  const std::string folder = touchFolder(tree);
  REQUIRE_FALSE(folder.empty());
  CHECK(pathMode(folder) == 0700);
  CHECK(shell.lines() == std::vector<std::string>{"ts_calibrate | grep \"Top\\|Bot\\|Center\" > ts_calibrate.dat &"});

  // Leftovers of an earlier run are removed first.
  writeText(folder + "/ts_calibrate.dat", "old");
  writeText(folder + "/ts_calibrate.tmp", "old");
  shell.clear();
  ask(testHandlerTouchCalibration, 0x2500, {});
  CHECK(shell.lines().size() == 3);
  CHECK(shell.lines()[0] == "rm ts_calibrate.tmp");
  CHECK(shell.lines()[1] == "rm ts_calibrate.dat");

  // The reduced file: five lines of x and y.
  writeText(folder + "/ts_calibrate.dat", " 50 60\n 974 61\n 975 740\n 49 741\n 512 400\n");
  shell.clear();
  const TBytes data = collected(ask(testHandlerTouchCalibration, 0x2502, {}));
  CHECK(data == TBytes{50, 0, 60, 0, 0xCE, 3, 61, 0, 0xCF, 3, 0xE4, 2, 49, 0, 0xE5, 2, 0, 2, 0x90, 1, 1});
  const std::vector<std::string> lines = shell.lines();
  REQUIRE(lines.size() == 7);
  CHECK(lines[0] == "sync");
  CHECK(lines[3].compare(0, 30, "sed -e 's/Top left ://g' -e 's") == 0);
  CHECK(lines[4] == "rm ts_calibrate.dat");
  CHECK(lines[5] == "sed -e 's/ X =//g' -e 's/ Y =//g' ts_calibrate.tmp > ts_calibrate.dat");
  CHECK(lines[6] == "rm ts_calibrate.tmp");
}

TEST_CASE("touch calibration parsing: short files and long numbers and no file") {
  TKestrunTree tree;
  teststation::TShellRecorder shell;
  ask(testHandlerTouchCalibration, 0x2500, {});
  const std::string folder = touchFolder(tree);
  REQUIRE_FALSE(folder.empty());
  struct TCase {
    const char* text;
    TBytes data;
  };
  const TCase cases[] = {
      // Nine numbers and a line end: the tenth pass finds none and stores 0, the set is valid.
      {"1 2 3 4 5 6 7 8 9\n", {1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8, 0, 9, 0, 0, 0, 1}},
      // Nine numbers and nothing after them: only nine passes.
      {"1 2 3 4 5 6 7 8 9", {1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8, 0, 9, 0, 0, 0, 0}},
      // More than eight digits: the first eight make one value, the rest the next one.
      {"1234567890 1 2 3 4 5 6 7 8", {0x4E, 0x61, 90, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8, 0, 1}},
  };
  for (const TCase& c : cases) {
    CAPTURE(c.text);
    writeText(folder + "/ts_calibrate.dat", c.text);
    CHECK(collected(ask(testHandlerTouchCalibration, 0x2502, {})) == c.data);
  }
  ::unlink((folder + "/ts_calibrate.dat").c_str());
  CHECK(collected(ask(testHandlerTouchCalibration, 0x2502, {})) == TBytes(21, 0));
}
}
