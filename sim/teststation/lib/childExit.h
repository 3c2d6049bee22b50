// Test support: runs a piece of code in a child process and gives its exit status, for code that
// is meant to end the process (a driver used before its opening).
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

namespace teststation {

// The child's exit status; -1 when it did not exit normally, 99 when the code returned.
inline int childExitStatus(const std::function<void()>& code) {
  std::fflush(nullptr);  // what the parent buffered is not written twice
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    code();
    ::_exit(99);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace teststation
