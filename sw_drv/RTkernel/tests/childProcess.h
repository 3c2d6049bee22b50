// Test helper: runs a function in a forked child and collects its exit status and output.
#pragma once

#include <doctest/doctest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <iostream>
#include <string>

struct ChildResult {
  int status = 0;  // raw wait status
  std::string output;

  bool exited() const { return WIFEXITED(status); }
  int exitCode() const { return WEXITSTATUS(status); }
  bool signalled() const { return WIFSIGNALED(status); }
  int signalNumber() const { return WTERMSIG(status); }
};

// The child's standard output and standard error both go into one pipe; the function's return
// value becomes the child's exit status. Fork before starting threads in the test's own process.
inline ChildResult runInChild(const std::function<int()>& body) {
  int fds[2];
  ChildResult result;
  if (pipe(fds) != 0) return result;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    // The test framework's crash handlers would report the child's deliberate crashes.
    for (int sig : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL}) signal(sig, SIG_DFL);
    dup2(fds[1], STDOUT_FILENO);
    dup2(fds[1], STDERR_FILENO);
    close(fds[1]);
    const int code = body();
    std::cout.flush();
    std::cerr.flush();
    _exit(code);
  }
  close(fds[1]);
  char buffer[4096];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0) result.output.append(buffer, static_cast<size_t>(n));
  close(fds[0]);
  waitpid(pid, &result.status, 0);
  return result;
}

// Checks a child that destroyed an object whose most-derived class did not stop its thread:
// threadfunc::reportLateStop wrote a line containing `report`, and ended the child with SIGABRT
// in the build with assertions (the product build goes on).
inline void checkLateStopReported(const ChildResult& child, const std::string& report) {
  CAPTURE(report);
#ifndef NDEBUG
  CHECK(child.signalled());
  CHECK(child.signalNumber() == SIGABRT);
#else
  CHECK(child.exited());
#endif
  CHECK(child.output.find(report) != std::string::npos);
}
