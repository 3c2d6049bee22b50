// Benchmark of the ardmoor process: its processor load while idle with two Dunmere clients, and
// the time from a setting sent by one client to its report at the other (median and p99).
//
//   ardmoor_process_bench [idle seconds, default 10] [settings, default 300]
//
// It starts the built ardmoor (test case 0, a free loopback port) with a temporary home and
// device root, and stops it with SIGTERM at the end. The boom networks' frame rates need the
// boom network driver and its simulated modules: without them no network frames are counted.
// link: base linuxbase rtkernel
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

double now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

int freePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t n = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  ::close(fd);
  return ntohs(a.sin_port);
}

int connectTo(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool readExact(int fd, uint8_t* out, size_t n, int timeoutMs) {
  size_t done = 0;
  while (done < n) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return false;
    const ssize_t got = ::recv(fd, out + done, n - done, 0);
    if (got <= 0) return false;
    done += static_cast<size_t>(got);
  }
  return true;
}

// One frame: command and payload; false on time-out or close.
bool readFrame(int fd, uint16_t& command, std::vector<uint8_t>& payload, int timeoutMs) {
  uint8_t h[8];
  if (!readExact(fd, h, 8, timeoutMs)) return false;
  const uint32_t total = uint32_t(h[0]) << 24 | uint32_t(h[1]) << 16 | uint32_t(h[2]) << 8 | h[3];
  command = static_cast<uint16_t>(h[4] << 8 | h[5]);
  if (total < 8) return false;
  payload.assign(total - 8, 0);
  return payload.empty() || readExact(fd, payload.data(), payload.size(), timeoutMs);
}

bool sendFrame(int fd, uint16_t command, const std::vector<uint8_t>& payload) {
  const uint32_t total = static_cast<uint32_t>(payload.size() + 8);
  std::vector<uint8_t> bytes = {uint8_t(total >> 24), uint8_t(total >> 16), uint8_t(total >> 8), uint8_t(total),
                                uint8_t(command >> 8), uint8_t(command), 0, 8};
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

// Processor seconds of a process (user and system) from /proc.
double cpuOf(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return 0.0;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  double utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::atof(field.c_str());
    if (i == 15) stime = std::atof(field.c_str());
  }
  return (utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double percentile(std::vector<double> v, double f) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(f * static_cast<double>(v.size())))];
}

}  // namespace

int main(int argc, char** argv) {
  const int idleSeconds = argc > 1 ? std::atoi(argv[1]) : 10;
  const int settings = argc > 2 ? std::atoi(argv[2]) : 300;
  char home[] = "/tmp/ardmoor-bench.XXXXXX";
  if (::mkdtemp(home) == nullptr) return 1;
  const int port = freePort();
  const std::string binary = std::string(NOZZLE_BIN_DIR) + "/ardmoor";
  const std::string portText = std::to_string(port);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("HOME", home, 1);
    ::setenv("NOZZLE_SYSROOT", home, 1);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execl(binary.c_str(), binary.c_str(), "-n", "-t", "0", "-p", portText.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int a = -1, b = -1;
  for (int i = 0; i < 200 && (a < 0 || b < 0); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (a < 0) a = connectTo(port);
    if (a >= 0 && b < 0) b = connectTo(port);
  }
  if (a < 0 || b < 0) {
    std::fprintf(stderr, "ardmoor_process_bench: no connection to %s on port %d\n", binary.c_str(), port);
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    return 1;
  }
  // Both clients read whatever comes while the process idles.
  bool stop = false;
  auto drain = [&stop](int fd) {
    uint16_t command;
    std::vector<uint8_t> payload;
    while (!stop) readFrame(fd, command, payload, 100);
  };
  std::this_thread::sleep_for(std::chrono::seconds(2));  // start-up done
  {
    std::thread ra(drain, a), rb(drain, b);
    const double cpu0 = cpuOf(pid), t0 = now();
    std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
    const double load = (cpuOf(pid) - cpu0) / (now() - t0) * 100.0;
    stop = true;
    ra.join();
    rb.join();
    std::printf("ardmoor_idle_cpu: %.2f %%\n", load);
    std::printf("ardmoor_idle_clients: 2 clients\n");
  }

  std::vector<double> latencies;
  for (int i = 0; i < settings; ++i) {
    const uint32_t value = 40 + static_cast<uint32_t>(i % 50);
    const double sent = now();
    if (!sendFrame(a, 1023, {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)})) break;
    uint16_t command;
    std::vector<uint8_t> payload;
    while (readFrame(b, command, payload, 2000)) {
      if (command == 1022 && payload.size() >= 4 && payload[0] == uint8_t(value)) {
        latencies.push_back((now() - sent) * 1e3);
        break;
      }
    }
  }
  std::printf("ardmoor_setting_to_report_median: %.3f ms\n", percentile(latencies, 0.5));
  std::printf("ardmoor_setting_to_report_p99: %.3f ms\n", percentile(latencies, 0.99));
  std::printf("ardmoor_setting_samples: %zu settings\n", latencies.size());
  ::close(a);
  ::close(b);
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
  std::error_code ignored;
  std::filesystem::remove_all(home, ignored);
  return 0;
}
