// A program built without any sanitizer on the fuzz targets' shared plumbing, as a plain Debug or
// Release build makes the replay programs: it links, and a failed check still ends the process
// with SIGABRT after its message on standard error.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "fuzz/fuzzSupport.h"

int main() {
  fuzzsupport::expect(true, "a check that holds");
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return 2;
  const pid_t child = fork();
  if (child < 0) return 2;
  if (child == 0) {
    dup2(pipeFds[1], STDERR_FILENO);
    close(pipeFds[0]);
    close(pipeFds[1]);
    fuzzsupport::expect(false, "the plain check");
  }
  close(pipeFds[1]);
  std::string text;
  char buffer[256];
  for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  close(pipeFds[0]);
  int status = 0;
  if (waitpid(child, &status, 0) != child) return 2;
  const bool aborted = WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT;
  const bool said = text.find("fuzz check failed: the plain check") != std::string::npos;
  std::printf("aborted: %s, message: %s\n", aborted ? "yes" : "no", said ? "yes" : "no");
  return aborted && said ? 0 : 1;
}
