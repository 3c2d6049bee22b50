// Starting another program as a child process, and stopping and reaping it.
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <vector>

#include "sw_drv/RTkernel/linux/src/fdWrite.h"
#include "sw_drv/RTkernel/linux/src/threadfunc.h"

namespace threadfunc {

namespace {

// The status a child ends with when the program could not be executed (as a shell reports it).
constexpr int kExecFailedStatus = 127;

}  // namespace

pid_t startApplication(const std::string& path, const std::list<std::string>& arguments) {
  // Everything the child needs is built before the fork: after it, a child of a multi-threaded
  // process may only make async-signal-safe calls.
  std::vector<std::string> storage;
  storage.reserve(arguments.size() + 1);
  storage.push_back(path);
  storage.insert(storage.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  argv.reserve(storage.size() + 1);
  for (std::string& argument : storage) argv.push_back(&argument[0]);
  argv.push_back(nullptr);
  static const char kExecFailed[] = "threadfunc::startApplication() reports: unable to replace current application. Error: ";

  std::cout.flush();
  const pid_t pid = fork();
  if (pid < 0) {
    std::cout << "threadfunc::startApplication() reports: unable to start application. App: " << path << std::endl;
    sync();
    return 0;
  }
  if (pid == 0) {
    // Normal time-sharing scheduling for the new program, and signals as a fresh process has them.
    sched_param param{};
    sched_setscheduler(0, SCHED_OTHER, &param);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execv(argv[0], argv.data());
    const char* reason = strerror(errno);
    writeAll(STDOUT_FILENO, kExecFailed, sizeof kExecFailed - 1);
    writeAll(STDOUT_FILENO, reason, std::strlen(reason));
    writeAll(STDOUT_FILENO, "\n", 1);
    _exit(kExecFailedStatus);
  }
  sync();
  return pid;
}

bool joinApplication(pid_t pid, int32_t mode) {
  if (pid == 0) return false;
  int signal = 0;
  if (mode == 1) signal = SIGHUP;
  if (mode == 2) signal = SIGKILL;
  if (signal != 0 && kill(pid, signal) != 0) {
    std::cout << "threadfunc::joinApplication() reports: Unable kill application. Thread Id: " << pid << std::endl;
    return false;
  }
  int status = 0;
  pid_t result;
  do {
    result = waitpid(pid, &status, 0);
  } while (result < 0 && errno == EINTR);
  if (result != pid) {
    std::cout << "threadfunc::joinApplication() reports: Unable to obtain status information. Thread Id: " << pid
              << std::endl;
    return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) != kExecFailedStatus;
}

}  // namespace threadfunc
