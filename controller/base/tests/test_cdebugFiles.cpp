// Tests of the controller's debug-log output: console, error log and data log by level and option.
#include <doctest/doctest.h>

#include <filesystem>
#include <string>

#include "base/tests/logCapture.h"
#include "controller/base/src/logging/cdebugFiles.h"
#include "platform/linux/base/src/files/filefunc.h"

namespace {

const char* const kOptions =
    "Colorizer=0\nConsole=1\nDataLogger=0\nErrorLogger=1\nExitOnAssert=0\nPathDepth=1\nPathDepthSevere=2\n"
    "QueueSize=20\ncritical=1\ndebug=0\nfatal=1\ninfo=0\nlogging=0\nwarning=1\nmConfigTimeFormat=%F %X\n";

CDebugMsg message(int32_t level, const std::string& text, const std::string& category = "cInit") {
  CDebugMsg msg;
  msg.time = "2024-03-01 10:15:02:118";
  msg.category = category;
  msg.level = level;
  msg.line = 57;
  msg.file = "/src/base/main";
  msg.function = "run";
  msg.message = text;
  return msg;
}

struct Options {
  explicit Options(const std::string& extra) { applyOptions(std::string(kOptions) + extra); }
  ~Options() { applyOptions(kOptions); }
};

}  // namespace

TEST_SUITE("ctrl") {

TEST_CASE("messages reach the console and the error and data logs by level and option") {
  TestFolder folder;
  const std::string errors = folder / "cdebugErrorLog_00000.txt";
  const std::string data = folder / "cdebugDataLog_00000.txt";
  ControllerDebugOutput output(folder.path());
  CHECK(pathExists(errors));  // both files are open from the start
  CHECK(pathExists(data));

  SUBCASE("console off: a warning goes to the error log only, a fatal to both, framed") {
    Options options("Console=0\n");
    StdoutCapture out(folder / "out.txt");
    output.write(message(LEV_WARNING, "ready"));
    output.write(message(LEV_FATAL, "broken"));
    output.write(message(LEV_FATAL, "raw", "cProdCmd"));
    const std::string console = out.finish();
    CHECK(readText(errors) ==
          "[2024-03-01 10:15:02:118 W][   57][cInit] base/main - run() - ready\n"
          "[2024-03-01 10:15:02:118 F][   57][cInit] base/main - run() - >>> FATAL( broken ) <<<\n"
          "[2024-03-01 10:15:02:118 F][   57][cProdCmd] base/main - run() - >>> FATAL( raw ) <<<\n");
    CHECK(console == "[2024-03-01 10:15:02:118 F][   57][cInit] base/main - run() - >>> FATAL( broken ) <<<\nraw");
  }
  SUBCASE("error log and console off: a warning goes nowhere") {
    Options options("Console=0\nErrorLogger=0\n");
    StdoutCapture out(folder / "out.txt");
    output.write(message(LEV_CRITICAL, "quiet"));
    CHECK(out.finish().empty());
    CHECK(readText(errors).empty());
  }
  SUBCASE("the data log takes logging messages; debug and info reach no file") {
    Options options("DataLogger=1\n");
    StdoutCapture out(folder / "out.txt");
    output.write(message(LEV_LOGGING, "ready"));
    output.write(message(LEV_LOGGING, "result", "cProdRes"));
    output.write(message(LEV_DEBUG, "d"));
    output.write(message(LEV_INFO, "i"));
    const std::string console = out.finish();
    CHECK(readText(data) == "[2024-03-01 10:15:02:118][cInit], ready\n[2024-03-01 10:15:02:118][cProdRes], result\n");
    CHECK(readText(errors).empty());
    CHECK(console.find("[2024-03-01 10:15:02:118 L][   57][cInit] main - run() - ready\n") != std::string::npos);
    CHECK(console.find("result\n") != std::string::npos);
    CHECK(console.find("main - run() - i\n") != std::string::npos);
  }
  SUBCASE("the error log rotates at 40000 bytes and keeps five files") {
    Options options("Console=0\n");
    const std::string big(1000, 'x');
    for (int i = 0; i < 300; ++i) output.write(message(LEV_WARNING, big));
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
      if (entry.path().filename().string().rfind("cdebugErrorLog_", 0) == 0) ++files;
    CHECK(files == 5);
    CHECK(std::filesystem::file_size(folder / "cdebugErrorLog_00007.txt") <= 40000);
  }
}

TEST_CASE("once installed the output takes every message of the process's debug log") {
  Options options("Console=0\n");
  auto output = ControllerDebugOutput::install();
  CDEBUG_LOG(LEV_WARNING, "cCtrlTest", "through the writer");
  Cdebug::getInstance().flush();
  Cdebug::getInstance().setOutput(nullptr);
  const std::string text = readText(combinePath(clStorageDebugDir(), "cdebugErrorLog_00000.txt"));
  CHECK(text.find("[cCtrlTest] ") != std::string::npos);
  CHECK(text.find(" - through the writer\n") != std::string::npos);
}

}  // TEST_SUITE
