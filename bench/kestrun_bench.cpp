// Benchmark: kestrun on a fake device tree. Idle for a while (60 s by default, or the seconds
// given as the first argument): its CPU share and its busiest thread's; then 1000 commands from
// the test station, one after the other: commands per second and the slowest reply.
// link: teststation
#include "sim/teststation/lib/fakeTree.h"
#include "sim/teststation/lib/stationLink.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using teststation::TBytes;
using clock_type = std::chrono::steady_clock;

// User plus system time of a /proc stat file, in clock ticks.
long long cpuTicks(const std::string& statPath) {
  std::ifstream in(statPath);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  long long utime = 0, stime = 0;
  for (int i = 3; fields >> field; ++i) {
    if (i == 14) utime = std::atoll(field.c_str());
    if (i == 15) {
      stime = std::atoll(field.c_str());
      break;
    }
  }
  return utime + stime;
}

std::vector<std::string> threads(pid_t pid) {
  std::vector<std::string> list;
  const std::string folder = "/proc/" + std::to_string(pid) + "/task";
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (dirent* entry = ::readdir(dir)) {
      if (entry->d_name[0] != '.') list.push_back(folder + "/" + entry->d_name + "/stat");
    }
    ::closedir(dir);
  }
  return list;
}

// One command and its whole answer (status and, when it has one, the reply frame).
bool command(teststation::TStationLink& link, uint16_t code, const TBytes& data, bool reply) {
  if (!link.send(teststation::requestFrame(code, data))) return false;
  TBytes status;
  if (!link.read(2, &status, 3000) || status[0] != 0x00 || status[1] != 0x0F) return false;
  if (!reply) return true;
  TBytes head, rest;
  return link.read(3, &head, 3000) && link.read(size_t(head[2]) + 2, &rest, 3000);
}

}  // namespace

int main(int argc, char** argv) {
  const int idleSeconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
  char pattern[] = "/tmp/kestrun-bench-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return 1;
  const std::string folder = pattern;
  const std::string root = folder + "/root";
  std::string error;
  if (!teststation::buildFakeTree(root, "orlanne", &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  teststation::TStationLink link, second;
  if (!link.open(root + "/dev/ttyO0", &error) || !second.open(root + "/dev/ttyO2", &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  std::vector<std::string> environment;
  for (char** e = environ; *e != nullptr; ++e) environment.push_back(*e);
  environment.push_back("NOZZLE_SYSROOT=" + root);
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(&e[0]);
  envp.push_back(nullptr);
  std::string program = NOZZLE_BIN_DIR "/kestrun";
  char* kestrunArgv[] = {&program[0], nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string output = folder + "/kestrun.out";
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t pid = -1;
  if (::posix_spawn(&pid, kestrunArgv[0], &actions, nullptr, kestrunArgv, envp.data()) != 0) return 1;
  posix_spawn_file_actions_destroy(&actions);

  int result = 0;
  bool connected = false;
  for (int attempt = 0; attempt < 20 && !connected; ++attempt) {
    connected = command(link, 0x0000, {1}, true);
    if (!connected) link.drain(300);
  }
  if (!connected) {
    std::fprintf(stderr, "kestrun did not answer\n");
    result = 1;
  } else {
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    const std::string processStat = "/proc/" + std::to_string(pid) + "/stat";
    const std::vector<std::string> taskStats = threads(pid);
    std::vector<long long> before;
    for (const std::string& task : taskStats) before.push_back(cpuTicks(task));
    const long long processBefore = cpuTicks(processStat);
    const auto idleStart = clock_type::now();
    std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
    const double seconds = std::chrono::duration<double>(clock_type::now() - idleStart).count();
    const double processShare = 100.0 * double(cpuTicks(processStat) - processBefore) / ticksPerSecond / seconds;
    double busiest = 0;
    for (size_t i = 0; i < taskStats.size(); ++i) {
      busiest = std::max(busiest, 100.0 * double(cpuTicks(taskStats[i]) - before[i]) / ticksPerSecond / seconds);
    }
    std::printf("kestrun_idle_cpu: %.2f %%\n", processShare);
    std::printf("kestrun_idle_busiest_thread: %.2f %%\n", busiest);

    struct TCommand {
      uint16_t code;
      TBytes data;
      bool reply;
    };
    const TCommand mix[] = {{0x0600, {3}, true},       {0x0704, {24}, true}, {0x0800, {10}, true},
                            {0x2302, {4, 0, 0}, true}, {0x0702, {9, 1}, false}};
    double slowest = 0;
    const auto runStart = clock_type::now();
    int done = 0;
    for (int i = 0; i < 1000; ++i) {
      const TCommand& c = mix[i % 5];
      const auto sent = clock_type::now();
      if (!command(link, c.code, c.data, c.reply)) break;
      slowest = std::max(slowest, std::chrono::duration<double, std::milli>(clock_type::now() - sent).count());
      ++done;
    }
    const double runSeconds = std::chrono::duration<double>(clock_type::now() - runStart).count();
    if (done != 1000) {
      std::fprintf(stderr, "only %d of 1000 commands were answered\n", done);
      result = 1;
    }
    std::printf("kestrun_commands_per_second: %.1f 1/s\n", done / runSeconds);
    std::printf("kestrun_slowest_reply: %.1f ms\n", slowest);
  }
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
  link.close();
  second.close();
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return result;
}
