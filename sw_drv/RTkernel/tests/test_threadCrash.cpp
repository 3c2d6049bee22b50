// Tests of the crash reports of started threads and of starting and reaping child programs.
#include <doctest/doctest.h>

#include <signal.h>
#include <sys/mman.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <stdexcept>

#include "sw_drv/RTkernel/linux/src/threadfunc.h"
#include "sw_drv/RTkernel/tests/childProcess.h"

namespace {

void* crashOnProtectedPage(void*) {
  threadfunc::threadDebugString("writing ", true);
  threadfunc::threadDebugString("the protected page", false);
  void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  *static_cast<volatile int*>(page) = 1;
  return nullptr;
}

int recurseThenThrow(int depth);
// Called through a volatile pointer so that the compiler cannot unroll the recursion: every level
// returns to the same address.
int (*volatile g_recurse)(int) = &recurseThenThrow;

int recurseThenThrow(int depth) {
  if (depth == 0) throw std::runtime_error("sensor table corrupt");
  const int inner = g_recurse(depth - 1);
  return inner + 1;
}

void* throwFromThread(void*) {
  recurseThenThrow(6);
  return nullptr;
}

int runThread(threadfunc::TThreadFunction function, const char* name) {
  threadfunc::TThreadHandle handle =
      threadfunc::ThreadCreate(threadfunc::threadPriorityMain(), function, nullptr, 0, "crashtest.cpp", 42, name);
  if (handle == 0) return 90;
  threadfunc::threadJoin(handle);
  return 91;  // not reached: the thread ends the process
}

// The text right after `prefix` starts with digits (a number, hex digits after "0x").
bool numberFollows(const std::string& text, const std::string& prefix, bool hex = false) {
  const size_t at = text.find(prefix);
  if (at == std::string::npos || at + prefix.size() >= text.size()) return false;
  const unsigned char next = static_cast<unsigned char>(text[at + prefix.size()]);
  return hex ? std::isxdigit(next) != 0 : std::isdigit(next) != 0;
}

// The largest repetition count of the folded backtrace lines.
int largestIterationCount(const std::string& text) {
  int largest = 0;
  const std::string key = ": iterations: ";
  for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
    largest = std::max(largest, std::atoi(text.c_str() + at + key.size()));
  }
  return largest;
}

}  // namespace

TEST_SUITE("threads") {

TEST_CASE("a segmentation fault in a thread reports the thread and ends the process") {
  const ChildResult child = runInChild([] { return runThread(&crashOnProtectedPage, "sensorReader"); });
  INFO(child.output);
  REQUIRE(child.exited());
  CHECK(child.exitCode() == 1);
  CHECK(numberFollows(child.output, "Segmentation fault reported. Signal address 0x", true));
  CHECK(child.output.find(". Thread info:\nProcess: ") != std::string::npos);
  CHECK(numberFollows(child.output, "Process: "));
  CHECK(child.output.find(", thread name: sensorReader\n") != std::string::npos);
  CHECK(child.output.find("Call origin: sensorReader in crashtest.cpp line 42\n") != std::string::npos);
  CHECK(child.output.find("debug string: writing the protected page\n") != std::string::npos);
}

TEST_CASE("an exception escaping a thread prints the exception and a folded backtrace") {
  const ChildResult child = runInChild([] { return runThread(&throwFromThread, "thrower"); });
  INFO(child.output);
  CHECK(child.signalled());
  CHECK(child.signalNumber() == SIGABRT);
  CHECK(child.output.find(std::string(80, '-')) != std::string::npos);
  CHECK(child.output.find("threadfunc::terminateHandler() caught unhandled exception. what(): sensor table corrupt") !=
        std::string::npos);
  CHECK(child.output.find("threadfunc::terminateHandler() called from:\nProcess: ") != std::string::npos);
  CHECK(child.output.find("thread name: thrower") != std::string::npos);
  CHECK(numberFollows(child.output, "Backtrace returned "));
  // The nested calls return to one address: one line, counted.
  CHECK(largestIterationCount(child.output) >= 5);
  CHECK(child.output.find("Calling next termination handler") != std::string::npos);
}

TEST_CASE("child programs: exit by status or signal and a failed start") {
  CHECK_FALSE(threadfunc::joinApplication(0, 1));

  const pid_t exits = threadfunc::startApplication("/bin/sh", {"-c", "exit 3"});
  REQUIRE(exits != 0);
  CHECK(threadfunc::joinApplication(exits, 0));

  const pid_t sleeper = threadfunc::startApplication("/bin/sleep", {"30"});
  REQUIRE(sleeper != 0);
  CHECK_FALSE(threadfunc::joinApplication(sleeper, 1));  // ended by the hang-up signal

  // A program that cannot be executed is a failure, not a clean exit.
  const pid_t missing = threadfunc::startApplication("/nonexistent/flasher", {"-n"});
  REQUIRE(missing != 0);
  CHECK_FALSE(threadfunc::joinApplication(missing, 0));
  CHECK_FALSE(threadfunc::joinApplication(missing, 0));  // already reaped: no status
}

TEST_CASE("a child started from a thread receives the hang-up signal") {
  // Started threads block every signal; the child program must not inherit that mask.
  struct Start {
    pid_t pid = 0;
  } start;
  threadfunc::TThreadHandle handle = threadfunc::ThreadCreate(
      threadfunc::threadPriorityMain(),
      [](void* argument) -> void* {
        static_cast<Start*>(argument)->pid = threadfunc::startApplication("/bin/sleep", {"30"});
        return nullptr;
      },
      &start, 0, __FILE__, __LINE__, "starter");
  REQUIRE(handle != 0);
  threadfunc::threadJoin(handle);
  REQUIRE(start.pid != 0);
  CHECK_FALSE(threadfunc::joinApplication(start.pid, 1));
}

}  // TEST_SUITE
