// Tests of the debug log's messages: the enable test, the line format, the writer thread and
// the log's behaviour while the process ends.
#include <doctest/doctest.h>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstring>
#include <sstream>
#include <thread>
#include <vector>

#include "base/src/debuglog/cdebug.h"
#include "base/src/debuglog/cdebugThreads.h"
#include "base/tests/logCapture.h"

namespace {

const char* const kDefaults =
    "Colorizer=0\nConsole=1\nDataLogger=0\nErrorLogger=1\nExitOnAssert=0\nPathDepth=1\nPathDepthSevere=0\n"
    "QueueSize=20\ncritical=1\ndebug=0\nfatal=1\ninfo=0\nlogging=0\nwarning=1\nmConfigTimeFormat=%F %X\n";

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) result.push_back(line);
  return result;
}

// True when text holds, from pos, the shape of pattern: '9' a digit, anything else itself.
bool hasShape(const std::string& text, size_t pos, const char* pattern) {
  for (; *pattern != '\0'; ++pattern, ++pos) {
    if (pos >= text.size()) return false;
    if (*pattern == '9' ? !std::isdigit(static_cast<unsigned char>(text[pos])) : text[pos] != *pattern) return false;
  }
  return true;
}

const char* const kStampShape = "[9999-99-99 99:99:99:999 ";

// The time stamp of the default format replaced by "T".
std::string withoutTime(const std::string& line) {
  if (!hasShape(line, 0, kStampShape)) return line;
  return "[T " + line.substr(std::strlen(kStampShape));
}

// A millisecond stamp: seven columns, the count right-aligned.
bool hasMillisecondStamp(const std::string& line) {
  if (line.size() < 9 || line[0] != '[' || line[8] != ' ') return false;
  size_t i = 1;
  while (i < 8 && line[i] == ' ') ++i;
  if (i == 8) return false;
  for (; i < 8; ++i)
    if (!std::isdigit(static_cast<unsigned char>(line[i]))) return false;
  return true;
}

}  // namespace

// Child bodies (run by runChildBody in a fresh copy of this program).

// Logs from threads, from a static destructor and from a thread that is still running while the
// program ends.
TEST_CHILD_BODY(logWhileTheProgramEnds, "log while the program ends") {
  struct LateLogger {
    ~LateLogger() { CDEBUG_LOG(LEV_WARNING, "cExit", "from a static destructor"); }
  };
  static LateLogger late;  // built before the log, so destroyed after its threads stopped
  Cdebug::getInstance();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < 5000; ++i) CDEBUG_LOGF(LEV_WARNING, "cExit", "t%d n%d", t, i);
    });
  for (std::thread& thread : threads) thread.join();
  std::thread([] {
    for (;;) CDEBUG_LOG(LEV_WARNING, "cExit", "still logging");
  }).detach();
  return 0;
}

TEST_CHILD_BODY(fatalWithExitOnAssert, "fatal message with exit on assert") {
  // In memory only: the options file is the parent program's too.
  Cdebug::getInstance().applyConfigText(std::string(kDefaults) + "ExitOnAssert=1\nConsole=0\n");
  struct sigaction action = {};
  action.sa_handler = [](int) {
    const char text[] = "SIGINT handled\n";
    if (write(1, text, sizeof text - 1) < 0) _exit(4);
    _exit(3);
  };
  sigaction(SIGINT, &action, nullptr);
  CDEBUG_LOG(LEV_WARNING, "cFatal", "not shown: console off");
  CDEBUG_LOG(LEV_FATAL, "cFatal", "the end");
  std::this_thread::sleep_for(std::chrono::seconds(10));
  return 5;
}

TEST_SUITE("base") {
  TEST_CASE_FIXTURE(FreshDebugLog, "debug log enable test: default rule of a new category and the level switches") {
    Cdebug& log = Cdebug::getInstance();
    const bool expected[6] = {false, true, true, false, false, true};
    for (int32_t level = 0; level <= 5; ++level) CHECK(log.isEnabled("cFreshCategory", level) == expected[level]);
    CHECK_FALSE(log.isEnabled("cFreshCategory", LEV_NO));
    CHECK_FALSE(log.isEnabled("cFreshCategory", -1));
    CHECK(log.categoriesToString().find("cFreshCategory\n") != std::string::npos);

    CHECK(log.ruleToString("cNeverUsed") == "Unknown Category");
    CHECK(log.categoriesToString().find("cNeverUsed") == std::string::npos);

    log.setRuleLevel("cFreshCategory", LEV_INFO, true);
    CHECK(log.isEnabled("cFreshCategory", LEV_INFO));
    CHECK_FALSE(log.isEnabled("cOtherCategory", LEV_DEBUG));
    applyOptions(std::string(kDefaults) + "debug=1\n");
    CHECK(log.isEnabled("cOtherCategory", LEV_DEBUG));  // the switch enables every category
    CHECK(log.isEnabled("cFreshCategory", LEV_DEBUG));
  }

  TEST_CASE_FIXTURE(FreshDebugLog, "a log whose output stops draining drops and counts messages instead of stalling the caller") {
    Cdebug& log = Cdebug::getInstance();
    applyOptions(kDefaults);  // queued, on the console
    log.flush();
    int fds[2];
    REQUIRE(pipe(fds) == 0);
    std::fflush(stdout);
    const int saved = dup(1);
    dup2(fds[1], 1);  // nobody reads yet: the writer blocks once the pipe holds 64 KiB
    log.setQueueByteLimit(256 * 1024);
    const uint64_t droppedBefore = log.droppedCount();
    std::atomic<bool> done{false};
    // Beyond the byte limit and beyond the 100 000 entries of the writer's command queue.
    std::thread producer([&done] {
      for (int i = 0; i < 150000; ++i) CDEBUG_LOGF(LEV_WARNING, "cStall", "message %d", i);
      done = true;
    });
    for (int i = 0; i < 2000 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const bool finished = done;
    std::string text;
    std::thread reader([&text, &fds] {
      char buffer[65536];
      ssize_t n;
      while ((n = read(fds[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
    });
    producer.join();
    log.flush();  // the queue has drained: the next message is taken again
    CDEBUG_LOG(LEV_WARNING, "cStall", "after the stall");
    log.flush();
    dup2(saved, 1);
    close(saved);
    close(fds[1]);
    reader.join();
    close(fds[0]);
    log.setQueueByteLimit(TMsgQueueUpdateThread::kDefaultByteLimit);
    CHECK(finished);
    CHECK(log.droppedCount() > droppedBefore);
    CHECK(text.find(" messages dropped: the log output did not keep up") != std::string::npos);
    CHECK(text.find("after the stall") != std::string::npos);
  }

  TEST_CASE_FIXTURE(FreshDebugLog, "debug log lines have the standard format") {
    TestFolder dir;
    Cdebug& log = Cdebug::getInstance();
    applyOptions(std::string(kDefaults) + "QueueSize=0\n");  // written on this thread, before log() returns
    log.setRuleLevel("cFmt", LEV_DEBUG, true);
    log.setRuleLevel("cFmt", LEV_INFO, true);
    StdoutCapture capture(dir.file("out"));
    log.log(LEV_DEBUG, "cFmt", 1368, "/build/sw/base/src/filefunc", "fileOpenRead", "filename = /tmp/a.txt");
    log.log(LEV_WARNING, "cFmt", 7, "/build/sw/base/src/filefunc", "f", "w");
    log.log(LEV_INFO, "cFmt", 123456, "/x/answer/base/y", "g", "i");  // "sw" found inside a word
    log.log(9, "cFmt", 1, "/a/b", "h", "odd level");
    log.log(LEV_LOGGING, "cProdRes", 1, "f", "h", "res1");
    log.log(LEV_DEBUG, "cProdRes", 1, "f", "h", "res2");
    log.log(LEV_DEBUG, "cProdCmd", 1, "f", "h", "cmd");
    log.log(LEV_DEBUG, "cProdCmd", 1, "f", "h", "\n");
    log.logf(LEV_WARNING, "cFmt", 2, "/p", "k", "%s", std::string(3000, 'x').c_str());
    const std::vector<std::string> out = lines(capture.finish());

    REQUIRE(out.size() == 7);
    CHECK(hasShape(out[0], 0, kStampShape));
    CHECK(withoutTime(out[0]) == "[T D][ 1368][cFmt] filefunc - fileOpenRead() - filename = /tmp/a.txt");
    CHECK(withoutTime(out[1]) == "[T W][    7][cFmt] /base/src/filefunc - f() - w");
    CHECK(withoutTime(out[2]) == "[T I][123456][cFmt] y - g() - i");
    CHECK(withoutTime(out[3]) == "[T U][    1][cFmt]  - h() - odd level");
    CHECK(out[4] == "res1");
    CHECK(out[5] == "res2cmd");
    CHECK(withoutTime(out[6]) == "[T W][    2][cFmt] /p - k() - " + std::string(1023, 'x'));
  }

  TEST_CASE_FIXTURE(FreshDebugLog, "debug log options: colours - millisecond stamps - silence and console off") {
    TestFolder dir;
    Cdebug& log = Cdebug::getInstance();
    applyOptions(std::string(kDefaults) + "QueueSize=0\nColorizer=1\n");
    StdoutCapture colours(dir.file("colours"));
    log.log(LEV_WARNING, "cOpt", 3, "a/b", "f", "red");
    log.log(7, "cOpt", 3, "a/b", "f", "none");
    const std::vector<std::string> coloured = lines(colours.finish());

    applyOptions(std::string(kDefaults) + "QueueSize=0\nmConfigTimeFormat=0\n");
    StdoutCapture millis(dir.file("millis"));
    log.log(LEV_WARNING, "cOpt", 3, "a/b", "f", "ms");
    const std::string millisText = millis.finish();

    applyOptions(std::string(kDefaults) + "QueueSize=0\nmConfigTimeFormat=\n");
    StdoutCapture silent(dir.file("silent"));
    log.log(LEV_FATAL, "cOpt", 3, "a/b", "f", "not even fatal");
    const std::string silentText = silent.finish();

    applyOptions(std::string(kDefaults) + "QueueSize=0\nConsole=0\nPathDepthSevere=2\n");
    StdoutCapture console(dir.file("console"));
    log.log(LEV_WARNING, "cOpt", 3, "/a/b/c", "f", "hidden");
    log.log(LEV_FATAL, "cOpt", 3, "/a/b/c", "f", "shown");
    const std::vector<std::string> consoleLines = lines(console.finish());

    REQUIRE(coloured.size() == 2);
    CHECK(withoutTime(coloured[0]) == "[T \x1b[1;31mW\x1b[1;37m][    3][cOpt] a/b - f() - red");
    CHECK(withoutTime(coloured[1]) == "[T ][    3][cOpt]  - f() - none");
    CHECK(hasMillisecondStamp(millisText));
    CHECK(millisText.substr(8) == " W][    3][cOpt] a/b - f() - ms\n");
    CHECK(silentText.empty());
    REQUIRE(consoleLines.size() == 1);
    CHECK(withoutTime(consoleLines[0]) == "[T F][    3][cOpt] b/c - f() - shown");
  }

  TEST_CASE("debug log path shortening") {
    struct Case {
      const char* path;
      int depth;
      const char* result;
    };
    const Case cases[] = {
        {"/home/u/sw/base/src/x", 0, "/base/src/x"}, {"/home/u/sw/base/src/x", 1, "x"},
        {"/home/u/sw/base/src/x", 2, "src/x"},       {"/home/u/sw/base/src/x", 3, "base/src/x"},
        {"/home/u/sw/base/src/x", 9, "base/src/x"},  {"plain", 2, "plain"},
        {"/answer/a/b", 1, "b"},                     {"/a/b/", 1, ""},
    };
    for (const Case& c : cases) {
      CAPTURE(c.path);
      CAPTURE(c.depth);
      CHECK(cdebugShortenPath(c.path, c.depth) == c.result);
    }
    CHECK(cdebugLevelFromString("warning") == LEV_WARNING);
    CHECK(cdebugLevelFromString("Warning") == LEV_NO);
    CHECK(cdebugLevelToString(17) == "LEV_NO");
    CHECK(cdebugColorizedLetter(LEV_INFO) == "\x1b[1;33mI\x1b[1;37m");
  }

  TEST_CASE_FIXTURE(FreshDebugLog, "queued messages of several threads keep their order") {
    TestFolder dir;
    Cdebug& log = Cdebug::getInstance();
    applyOptions(kDefaults);
    StdoutCapture capture(dir.file("out"));
    constexpr int kThreads = 4;
    constexpr int kMessages = 2000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([t] {
        for (int i = 0; i < kMessages; ++i) CDEBUG_LOGF(LEV_WARNING, "cOrder", "t%d n%d", t, i);
      });
    for (std::thread& thread : threads) thread.join();
    REQUIRE(capture.waitFor("t3 n1999"));
    for (int t = 0; t < kThreads; ++t) REQUIRE(capture.waitFor("t" + std::to_string(t) + " n1999"));
    const std::vector<std::string> out = lines(capture.finish());
    (void)log;
    int next[kThreads] = {};
    for (const std::string& line : out) {
      int t = -1;
      int i = -1;
      const size_t at = line.rfind(" - t");
      if (at == std::string::npos || std::sscanf(line.c_str() + at, " - t%d n%d", &t, &i) != 2) continue;
      REQUIRE(t >= 0);
      REQUIRE(t < kThreads);
      CHECK(i == next[t]);
      next[t] = i + 1;
    }
    for (int t = 0; t < kThreads; ++t) CHECK(next[t] == kMessages);
  }

  TEST_CASE_FIXTURE(FreshDebugLog, "categories first used on many threads at once are all kept") {
    Cdebug& log = Cdebug::getInstance();
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
      threads.emplace_back([&log, t] {
        for (int i = 0; i < 200; ++i) log.isEnabled("cRace" + std::to_string(t) + "_" + std::to_string(i), LEV_DEBUG);
      });
    for (std::thread& thread : threads) thread.join();
    const std::string categories = log.categoriesToString();
    int found = 0;
    for (int t = 0; t < 8; ++t)
      for (int i = 0; i < 200; ++i)
        found += categories.find("cRace" + std::to_string(t) + "_" + std::to_string(i) + "\n") != std::string::npos;
    CHECK(found == 1600);
  }

  TEST_CASE_FIXTURE(FreshDebugLog, "the program ends cleanly while it logs and writes every queued message") {
    TestFolder dir;
    const std::string out = dir.file("child.out");
    const int status = runChildBody("log while the program ends", out);
    CHECK(WIFEXITED(status));
    CHECK(WEXITSTATUS(status) == 0);
    const std::string text = readText(out);
    for (int t = 0; t < 4; ++t) CHECK(text.find("t" + std::to_string(t) + " n4999\n") != std::string::npos);
    CHECK(text.find("from a static destructor") != std::string::npos);
  }

  TEST_CASE_FIXTURE(FreshDebugLog, "a fatal message with exit on assert shuts the program down") {
    TestFolder dir;
    const std::string out = dir.file("fatal.out");
    const int status = runChildBody("fatal message with exit on assert", out);
    CHECK(WIFEXITED(status));
    CHECK(WEXITSTATUS(status) == 3);
    const std::string text = readText(out);
    CHECK(text.find("not shown") == std::string::npos);
    const size_t fatal = text.find("F][");
    const size_t shutdown = text.find(">>> gracefully shutting down!!! <<<\n");
    const size_t handled = text.find("SIGINT handled\n");
    CHECK(fatal != std::string::npos);
    CHECK(text.find("the end") != std::string::npos);
    CHECK(shutdown != std::string::npos);
    CHECK(handled != std::string::npos);
    CHECK(fatal < shutdown);
    CHECK(shutdown < handled);
  }
}
