// Bodies that a test runs in a fresh copy of its own test program: registered by name and run by
// the shared test main, instead of the tests, when NOZZLE_TEST_CHILD names one. They are not test
// cases, so a normal run neither counts nor runs them.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace testchild {

using Body = int (*)();

inline std::map<std::string, Body>& bodies() {
  static std::map<std::string, Body> registered;
  return registered;
}

struct Registrar {
  Registrar(const char* name, Body body) { bodies()[name] = body; }
};

constexpr const char* kVariable = "NOZZLE_TEST_CHILD";

}  // namespace testchild

// Runs the named body in a fresh copy of this test program, with its standard output in
// outputPath when one is given; the raw wait status, or -1 when it could not be started.
inline int runTestChildStatus(const std::string& name, const std::string& outputPath = std::string()) {
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (!outputPath.empty()) {
      const int fd = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(fd, 1);
      close(fd);
    }
    setenv(testchild::kVariable, name.c_str(), 1);
    execl("/proc/self/exe", "test-child", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return status;
}

// The same; its exit status, or 128 + the signal that ended it, or -1 when it could not be started.
inline int runTestChild(const std::string& name) {
  const int status = runTestChildStatus(name);
  if (status == -1) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// TEST_CHILD_BODY(functionName, "name") { ...; return exitStatus; }
#define TEST_CHILD_BODY(function, name)                                        \
  static int function();                                                       \
  static const ::testchild::Registrar function##Registrar_(name, &function); \
  static int function()
