// Benchmark of the OEM bridge as a program on the paced simulated ISOBUS (250 kbit/s) with
// glenrick, the scripted controller service and sim-oem as the OEM controller:
//  - the time from a RequestVersionInfo sent by sim-oem to the bridge's second reply (0x02),
//    both stamped by sim-oem, median and p99 against the bus time of the three frames;
//  - the processor share of the bridge while idle with its client connected (a version request
//    every second).
//
//   bridge_process_bench [requests, default 200] [idle seconds, default 60]
//
// The controller service's stand-in takes the fixed port 41270, which must be free.
// link: base linuxbase rtkernel
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/freePort.h"

namespace {

namespace fs = std::filesystem;

std::string readText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<pid_t> gChildren;

pid_t spawn(const std::vector<std::string>& arguments, const std::string& output) {
  std::vector<std::string> args = arguments;
  args[0] = std::string(NOZZLE_BIN_DIR) + "/" + args[0];
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(fd, 1);
    ::dup2(fd, 2);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  gChildren.push_back(pid);
  return pid;
}

void stopAll() {
  for (auto it = gChildren.rbegin(); it != gChildren.rend(); ++it) {
    ::kill(*it, SIGTERM);
    int status = 0;
    for (int i = 0; i < 500 && ::waitpid(*it, &status, WNOHANG) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ::kill(*it, SIGKILL);
    ::waitpid(*it, &status, 0);
  }
  gChildren.clear();
}

template <typename F>
bool waitFor(F condition, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

double cpuSeconds(pid_t pid) {
  const std::string stat = readText("/proc/" + std::to_string(pid) + "/stat");
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::strtoull(field.c_str(), nullptr, 10);
    if (i == 15) stime = std::strtoull(field.c_str(), nullptr, 10);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// Bits of an extended data frame with n data bytes, without stuff bits.
int frameBits(int n) { return 67 + 8 * n; }

}  // namespace

int main(int argc, char** argv) {
  const int requests = argc > 1 ? std::atoi(argv[1]) : 200;
  const int idleSeconds = argc > 2 ? std::atoi(argv[2]) : 60;
  if (!testport::bindable(41270)) {
    std::fprintf(stderr, "bridge_process_bench: port 41270 is taken (a controller service runs?)\n");
    return 2;
  }
  char pattern[] = "/tmp/bridge-bench-XXXXXX";
  const std::string dir = ::mkdtemp(pattern);
  fs::create_directories(dir + "/bus");
  fs::create_directories(dir + "/.velmora/system");
  std::ofstream(dir + "/.velmora/system/suite_version.txt") << "1.40a\n";
  ::setenv("SIMCAN_DIR", (dir + "/bus").c_str(), 1);
  ::setenv("HOME", dir.c_str(), 1);
  const std::string commands = dir + "/oem.commands";
  const std::string record = dir + "/oem.record";
  std::ofstream(commands).flush();

  spawn({"sim-canhub", dir + "/bus", "can0"}, dir + "/hub.out");
  waitFor([&] { return fs::exists(dir + "/bus/can0"); }, 5000);
  const int port = testport::kernelPort();
  spawn({"glenrick", "-n", "-i", "0", "-p", std::to_string(port)}, dir + "/glenrick.out");
  spawn({"sim-dunmere", "--port", "41270", "--exit-after", "3600000"}, dir + "/dunmere.out");
  const pid_t bridge = spawn({"bellhaven", "-n", "-m", std::to_string(port)}, dir + "/bellhaven.out");
  spawn({"sim-oem", "-i", "0", "--record", record, "--follow", commands, "--exit-after", "0"}, dir + "/oem.out");
  auto command = [&](const std::string& line) { std::ofstream(commands, std::ios::app) << line << "\n"; };
  command("every 1000 send RequestVersionInfo");
  if (!waitFor([&] { return readText(record).find("| InterfaceModuleBootVersion") != std::string::npos; }, 60000)) {
    std::fprintf(stderr, "bridge_process_bench: the bridge did not answer (logs in %s)\n", dir.c_str());
    stopAll();
    return 1;
  }

  // Latency: one request every 250 ms, which also keeps the client connected.
  command("silence");
  command("mark latency");
  for (int i = 0; i < requests; ++i) {
    command("send RequestVersionInfo");
    command("sleep 250");
  }
  command("mark done");
  waitFor([&] { return readText(record).find("mark done") != std::string::npos; }, requests * 400 + 10000);
  std::vector<double> latencies;
  {
    std::istringstream in(readText(record));
    bool measuring = false;
    double sentAt = -1;
    for (std::string line; std::getline(in, line);) {
      if (line.find("mark latency") != std::string::npos) measuring = true;
      if (line.find("mark done") != std::string::npos) break;
      if (!measuring) continue;
      const double t = std::atof(line.c_str());
      if (line.find(" tx ") != std::string::npos && line.find("| RequestVersionInfo") != std::string::npos) sentAt = t;
      if (line.find(" rx ") != std::string::npos && line.find("| InterfaceModuleBootVersion") != std::string::npos &&
          sentAt >= 0) {
        latencies.push_back((t - sentAt) * 1000.0);
        sentAt = -1;
      }
    }
  }
  std::sort(latencies.begin(), latencies.end());
  const double busMs = (frameBits(1) + 2 * frameBits(4)) / 250.0;  // bits / (bits per ms)
  if (!latencies.empty()) {
    const double median = latencies[latencies.size() / 2];
    const double p99 = latencies[std::min(latencies.size() - 1, latencies.size() * 99 / 100)];
    std::printf("RequestVersionInfo to 0x02 through glenrick: %zu of %d answered\n", latencies.size(), requests);
    std::printf("  median %.3f ms, p99 %.3f ms, max %.3f ms\n", median, p99, latencies.back());
    std::printf("  bus time of the three frames at 250 kbit/s: %.3f ms (without stuff bits)\n", busMs);
    std::printf("  median above bus time: %.3f ms (goal: within 10 ms): %s\n", median - busMs,
                median - busMs <= 10.0 ? "met" : "missed");
  } else {
    std::printf("RequestVersionInfo: no answer measured\n");
  }

  // Idle: the client's version request once a second.
  command("every 1000 send RequestVersionInfo");
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const double cpu0 = cpuSeconds(bridge);
  const auto t0 = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
  const double cpu1 = cpuSeconds(bridge);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const double share = (cpu1 - cpu0) / wall * 100.0;
  std::printf("idle bellhaven with a connected client over %.0f s: %.3f %% of one core (goal below 1 %%): %s\n", wall,
              share, share < 1.0 ? "met" : "missed");

  stopAll();
  std::error_code ignored;
  fs::remove_all(dir, ignored);
  return 0;
}
