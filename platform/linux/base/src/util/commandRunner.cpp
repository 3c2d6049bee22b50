// The command runner: posix_spawnp with an argument vector, an optional output pipe, and a test hook.
#include "platform/linux/base/src/util/commandRunner.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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

TCommandResult spawnAndWait(const std::vector<std::string>& arguments, bool captureOutput) {
  TCommandResult result;
  if (arguments.empty() || arguments[0].empty()) return result;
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
  pid_t waited;
  do {
    waited = ::waitpid(child, &status, 0);
  } while (waited < 0 && errno == EINTR);
  if (waited == child && WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  return result;
}
}  // namespace

TCommandResult runCommand(const std::vector<std::string>& argv, bool captureOutput) {
  TCommandRunner runner;
  {
    std::lock_guard<std::mutex> guard(hook().lock);
    runner = hook().runner;
  }
  if (runner) return runner(argv, captureOutput);
  return spawnAndWait(argv, captureOutput);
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
