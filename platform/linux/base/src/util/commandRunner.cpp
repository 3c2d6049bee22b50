// The command runner: posix_spawnp with an argument vector, an optional output pipe, an optional
// time limit, and a test hook.
#include "platform/linux/base/src/util/commandRunner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <mutex>

extern char** environ;

namespace libbase {

namespace {
struct RunnerHook {
  std::mutex lock;
  TCommandRunner runner;
};

RunnerHook& hook() {
  static RunnerHook h;
  return h;
}

// Output beyond this is read and dropped, so a chatty command can never exhaust memory.
constexpr size_t kMaxOutput = 1 << 20;

using TClock = std::chrono::steady_clock;

// Milliseconds left until the deadline (-1: no deadline, 0: passed).
int remainingMs(bool limited, TClock::time_point deadline) {
  if (!limited) return -1;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

bool stopRequested(const std::atomic<bool>* stop) { return stop != nullptr && stop->load(); }

// Reaps the child; past the deadline, or once the stop flag is set, it is killed first. False when
// its end could not be learnt.
bool reap(pid_t child, bool limited, TClock::time_point deadline, const std::atomic<bool>* stop, int& status,
          TCommandResult& result) {
  bool polling = limited || stop != nullptr;
  for (;;) {
    const pid_t waited = ::waitpid(child, &status, polling ? WNOHANG : 0);
    if (waited == child) return true;
    if (waited < 0 && errno != EINTR) return false;
    if (waited == 0) {
      const bool late = limited && remainingMs(limited, deadline) == 0;
      if (late || stopRequested(stop)) {
        ::kill(child, SIGKILL);
        (late ? result.timedOut : result.stopped) = true;
        polling = false;  // from now on a blocking wait for the killed child
      } else {
        ::usleep(5000);
      }
    }
  }
}

TCommandResult spawnAndWait(const std::vector<std::string>& arguments, bool captureOutput, uint32_t timeLimitMs,
                            const std::atomic<bool>* stop) {
  const bool limited = timeLimitMs != 0;
  const TClock::time_point deadline = TClock::now() + std::chrono::milliseconds(timeLimitMs);
  TCommandResult result;
  if (arguments.empty() || arguments[0].empty() || stopRequested(stop)) return result;
  std::vector<std::string> copies(arguments);
  std::vector<char*> argv;
  for (std::string& argument : copies) argv.push_back(&argument[0]);
  argv.push_back(nullptr);

  int pipeFds[2] = {-1, -1};
  if (captureOutput && ::pipe2(pipeFds, O_CLOEXEC) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (captureOutput) posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  pid_t child = -1;
  const int rc = ::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (captureOutput) ::close(pipeFds[1]);
  if (rc != 0) {
    if (captureOutput) ::close(pipeFds[0]);
    return result;
  }
  result.started = true;
  if (captureOutput) {
    char buffer[4096];
    for (;;) {
      if (stopRequested(stop)) break;  // the wait below kills the program
      pollfd readable{pipeFds[0], POLLIN, 0};
      int wait = remainingMs(limited, deadline);
      // A stop flag is looked at every 10 ms.
      if (stop != nullptr && (wait < 0 || wait > 10)) wait = 10;
      const int ready = ::poll(&readable, 1, wait);
      if (ready < 0 && errno == EINTR) continue;
      if (ready == 0 && (!limited || remainingMs(limited, deadline) > 0)) continue;
      if (ready <= 0) break;  // the time is up (the wait below kills the program)
      const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      if (result.output.size() < kMaxOutput) {
        result.output.append(buffer, std::min(static_cast<size_t>(n), kMaxOutput - result.output.size()));
      }
    }
    ::close(pipeFds[0]);
  }
  int status = 0;
  const bool reaped = reap(child, limited, deadline, stop, status, result);
  if (reaped && !result.timedOut && !result.stopped && WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  return result;
}
}  // namespace

TCommandResult runCommand(const std::vector<std::string>& argv, bool captureOutput, uint32_t timeLimitMs,
                          const std::atomic<bool>* stop) {
  TCommandRunner runner;
  {
    std::lock_guard<std::mutex> guard(hook().lock);
    runner = hook().runner;
  }
  if (runner) return runner(argv, captureOutput);
  return spawnAndWait(argv, captureOutput, timeLimitMs, stop);
}

void setCommandRunner(TCommandRunner runner) {
  std::lock_guard<std::mutex> guard(hook().lock);
  hook().runner = std::move(runner);
}

std::string commandText(const std::vector<std::string>& argv) {
  std::string text;
  for (const std::string& argument : argv) {
    if (!text.empty()) text += ' ';
    if (argument.find_first_of(" \t'\"") == std::string::npos && !argument.empty()) {
      text += argument;
    } else {
      text += '\'';
      for (char c : argument) text += (c == '\'') ? std::string("'\\''") : std::string(1, c);
      text += '\'';
    }
  }
  return text;
}

}  // namespace libbase
