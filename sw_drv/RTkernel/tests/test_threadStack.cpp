// Tests of the stack watch: each thread's deepest stack use, reported when it ends or when the
// process exits, and marked when it leaves less than a quarter of the stack free.
#include <doctest/doctest.h>

#include <alloca.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sw_drv/RTkernel/linux/src/threadStack.h"
#include "sw_drv/RTkernel/linux/src/threadfunc.h"
#include "sw_drv/RTkernel/tests/childProcess.h"
#include "tests/support/testFolder.h"

namespace {

struct StackUse {
  size_t bytes;
};

// Writes into `bytes` of stack below its own frame, down to the lowest of them.
__attribute__((noinline)) int touchStack(size_t bytes) {
  volatile char* area = static_cast<volatile char*>(alloca(bytes));
  for (size_t at = 0; at < bytes; at += 64) area[at] = 1;
  return area[bytes / 2];
}

void* useStack(void* argument) {
  touchStack(static_cast<StackUse*>(argument)->bytes);
  return nullptr;
}

struct Waiting {
  threadfunc::semaphore started;
  threadfunc::semaphore never;
};

void* waitForever(void* argument) {
  auto* waiting = static_cast<Waiting*>(argument);
  waiting->started.post();
  waiting->never.wait();
  return nullptr;
}

struct ReportLine {
  std::string program, thread, origin, when, verdict;
  size_t stack = 0, peak = 0, reserve = 0;
};

std::vector<ReportLine> readReport(const std::string& path) {
  std::vector<ReportLine> lines;
  std::ifstream in(path);
  std::string text;
  while (std::getline(in, text)) {
    std::istringstream fields(text);
    ReportLine line;
    std::string pid, stack, peak, reserve;
    std::getline(fields, line.program, '\t');
    std::getline(fields, pid, '\t');
    std::getline(fields, line.thread, '\t');
    std::getline(fields, line.origin, '\t');
    std::getline(fields, stack, '\t');
    std::getline(fields, peak, '\t');
    std::getline(fields, reserve, '\t');
    std::getline(fields, line.when, '\t');
    std::getline(fields, line.verdict, '\t');
    line.stack = std::strtoul(stack.c_str(), nullptr, 10);
    line.peak = std::strtoul(peak.c_str(), nullptr, 10);
    line.reserve = std::strtoul(reserve.c_str(), nullptr, 10);
    lines.push_back(line);
  }
  return lines;
}

const ReportLine* findThread(const std::vector<ReportLine>& lines, const std::string& name) {
  for (const ReportLine& line : lines) {
    if (line.thread == name) return &line;
  }
  return nullptr;
}

}  // namespace

TEST_SUITE("threads") {

TEST_CASE("the stack watch reports each thread's deepest stack use and marks one with less than a quarter free") {
  TestFolder folder;
  const std::string report = folder / "stacks.tsv";
  const ChildResult child = runInChild([&report] {
    threadfunc::detail::setStackReport(report);
    if (!threadfunc::stackwatch::enabled()) return 0;  // the sanitizer builds do not watch
    struct Case {
      const char* name;
      uint32_t stackSize;
      size_t bytes;
    };
    const Case cases[] = {{"light", 0, 4096}, {"heavy", 0, 13000}, {"roomy", 65536, 13000}};
    for (const Case& c : cases) {
      StackUse use{c.bytes};
      const threadfunc::TThreadHandle handle = threadfunc::ThreadCreate(
          threadfunc::threadPriorityMain(), &useStack, &use, c.stackSize, "origin.cpp", 12, c.name);
      if (handle == 0) return 1;
      threadfunc::threadJoin(handle);
    }
    Waiting waiting;
    if (threadfunc::ThreadCreate(threadfunc::threadPriorityMain(), &waitForever, &waiting, 0, "origin.cpp", 20,
                                 "waiting") == 0)
      return 2;
    waiting.started.wait();
    // What exit reports (a forked child's exit would also run the parent's exit handlers).
    threadfunc::detail::reportRunningStacks();
    return 0;
  });
  CAPTURE(child.output);
  REQUIRE(child.exited());
  CHECK(child.exitCode() == 0);
  const std::vector<ReportLine> lines = readReport(report);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  CHECK(lines.empty());  // their frames are not the product's: the sanitizer builds do not watch
  return;
#endif

  struct Expected {
    const char* name;
    size_t stack;
    size_t leastPeak;
    size_t mostPeak;
    const char* when;
    const char* verdict;
  };
  // A peak takes the thread's start-up frames too, and the C library's first call of a function
  // (its lazy binding saves every register on the stack): up to a few kilobytes above what the
  // thread's function used itself.
  const Expected expected[] = {{"light", 16384, 4096, 4096 + 4096, "end", "ok"},
                               {"heavy", 16384, 13000, 16384, "end", "over"},
                               {"roomy", 65536, 13000, 13000 + 4096, "end", "ok"},
                               {"waiting", 16384, 1, 8192, "exit", "ok"}};
  for (const Expected& e : expected) {
    CAPTURE(e.name);
    const ReportLine* line = findThread(lines, e.name);
    REQUIRE(line != nullptr);
    CHECK(line->program == "rtkernel_tests");
    CHECK(line->origin == std::string("origin.cpp:") + (e.when == std::string("exit") ? "20" : "12"));
    CHECK(line->stack == e.stack);
    CHECK(line->peak >= e.leastPeak);
    CHECK(line->peak <= e.mostPeak);
    CHECK(line->reserve >= 64);
    CHECK(line->when == e.when);
    CHECK(line->verdict == e.verdict);
  }
  CHECK(child.output.find("thread \"heavy\" used ") != std::string::npos);
  CHECK(child.output.find("less than a quarter left") != std::string::npos);
  CHECK(child.output.find("thread \"light\"") == std::string::npos);
}

}  // TEST_SUITE
