// sim-sensors: the controller board's own sensors for a controller run on a development machine.
// Builds, below a folder that the controller takes as its device root (NOZZLE_SYSROOT), what the
// board's drivers show: the analogue converter as IIO device 0 with its attributes and buffer
// node, and the gyroscope (input event 1) and accelerometer (input event 0) with their sysfs
// folders; the nodes are FIFOs. It then feeds them with the readings of a sprayer that drives
// slowly through curves: a yaw rate swinging between left and right turns, the matching
// sideways acceleration beside gravity, and a spray pressure that drifts about its mean, each
// with a little noise.
//
//   sim-sensors --root <folder> [--turn-period <s>] [--pressure <count>]
//
// Each node is written only while a reader has it open; readings that a reader does not take
// in time are dropped, never queued up. On SIGINT or SIGTERM the readings go on until the readers
// have let go of the nodes (5 s at most), so that a controller stopped at the same time never
// sees its devices fall silent; then the program ends with status 0. Status 2: a bad command
// line or a tree that cannot be made.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "controller/hardware/src/input/inputRecord.h"
#include "controller/hardware/src/sensors/embeddedADC.h"

namespace {

std::atomic<bool> gStop{false};

void onSignal(int) { gStop.store(true); }

// What the board's drivers show, as the controller's drivers look for it.
const char* const kIioDevice = "/sys/bus/iio/devices/iio:device0";
const char* const kIioNode = "/dev/iio:device0";
const char* const kGyroSysfs = "/sys/devices/platform/omap2_mcspi.1/spi_master/spi1/spi1.0";
const char* const kAccelSysfs = "/sys/devices/platform/omap2_mcspi.1/spi_master/spi1/spi1.1";
const char* const kAccelNode = "/dev/input/event0";
const char* const kGyroNode = "/dev/input/event1";

constexpr double kGyroDegreesPerCount = 0.00875;
constexpr double kPi = 3.14159265358979323846;
constexpr int kTickMs = 10;  // gyroscope records at 100 Hz (20 Hz after its 5-fold oversampling)
constexpr int kAccelTicks = 5;  // 20 Hz
constexpr int kAdcTicks = 10;   // 10 Hz

// Converter counts of the supply channels: millivolts = count x 5000 / 4095 x 5.75.
int32_t countOfMillivolts(double millivolts) {
  return static_cast<int32_t>(std::lround(millivolts * 4095.0 / 5000.0 / 5.75));
}

bool writeFile(const std::string& path, const std::string& text) {
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
  std::ofstream out(path, std::ios::out | std::ios::trunc);
  out << text;
  return static_cast<bool>(out);
}

bool makeFifo(const std::string& path) {
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0) {
    if (S_ISFIFO(st.st_mode)) return true;
    std::fprintf(stderr, "sim-sensors: %s exists and is no FIFO\n", path.c_str());
    return false;
  }
  if (::mkfifo(path.c_str(), 0644) == 0) return true;
  std::fprintf(stderr, "sim-sensors: cannot make %s: %s\n", path.c_str(), std::strerror(errno));
  return false;
}

// The tree as the board shows it after a start: buffers off, no trigger chosen yet.
bool makeTree(const std::string& root) {
  const std::string iio = root + kIioDevice;
  bool ok = writeFile(iio + "/name", "adc128s022\n") && writeFile(iio + "/buffer/enable", "0\n") &&
            writeFile(iio + "/buffer/length", "2\n") && writeFile(iio + "/trigger/current_trigger", "\n");
  // Ground, the two switched 12 V outputs of the CAN ports, the supply, the pressure input, the
  // USB supply, ground.
  const int32_t raw[Ardmoor::EmbeddedADC::kChannelCount] = {
      0, countOfMillivolts(12100), countOfMillivolts(12050), countOfMillivolts(13800),
      0, countOfMillivolts(5050), 0, 0};
  for (int i = 0; i < Ardmoor::EmbeddedADC::kChannelCount; ++i) {
    const std::string channel = Ardmoor::EmbeddedADC::channelName(i);
    ok = ok && writeFile(iio + "/scan_elements/" + channel + "_en", "0\n") &&
         writeFile(iio + "/" + channel + "_raw", std::to_string(raw[i]) + "\n");
  }
  ok = ok && writeFile(root + "/sys/bus/iio/devices/iio_hrtimer_trigger/add_trigger", "") &&
       writeFile(root + "/sys/bus/iio/devices/iio_sysfs_trigger/add_trigger", "");
  for (const char* folder : {kGyroSysfs, kAccelSysfs}) {
    ok = ok && writeFile(root + folder + "/pollrate_ms", "10\n") && writeFile(root + folder + "/enable_device", "0\n");
  }
  if (!ok) {
    std::fprintf(stderr, "sim-sensors: cannot write the attributes below %s\n", root.c_str());
    return false;
  }
  return makeFifo(root + kIioNode) && makeFifo(root + kAccelNode) && makeFifo(root + kGyroNode);
}

// One node: opened for writing once a reader has it open, closed again when the reader goes.
class Node {
public:
  Node(std::string path, std::string label) : m_path(std::move(path)), m_label(std::move(label)) {}
  ~Node() {
    if (m_fd >= 0) ::close(m_fd);
  }
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  // Writes the whole reading or nothing (readings are far below the pipe's atomic size).
  void write(const std::vector<uint8_t>& bytes) {
    if (m_fd < 0) {
      m_fd = ::open(m_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (m_fd < 0) return;  // ENXIO: nobody reads it yet
      std::printf("sim-sensors: the %s is read\n", m_label.c_str());
      std::fflush(stdout);
    }
    const ssize_t n = ::write(m_fd, bytes.data(), bytes.size());
    if (n >= 0 || errno == EAGAIN || errno == EINTR) return;  // taken, or dropped while the reader is behind
    ::close(m_fd);
    m_fd = -1;
    std::printf("sim-sensors: the %s's reader has gone\n", m_label.c_str());
    std::fflush(stdout);
  }

  // True once no reader holds the node (or it was never read).
  bool released() const {
    if (m_fd < 0) return true;
    pollfd p{m_fd, POLLOUT, 0};
    return ::poll(&p, 1, 0) == 1 && (p.revents & POLLERR) != 0;
  }

private:
  std::string m_path;
  std::string m_label;
  int m_fd = -1;
};

void append(std::vector<uint8_t>& out, uint16_t type, uint16_t code, int32_t value) {
  Ardmoor::InputRecord record;
  record.type = type;
  record.code = code;
  record.value = value;
  const std::vector<uint8_t> bytes = Ardmoor::encodeInputRecord(record);
  out.insert(out.end(), bytes.begin(), bytes.end());
}

// Three axis readings (EV_MSC 0, 1, 2) closed by a report (EV_SYN SYN_REPORT).
std::vector<uint8_t> sample(int32_t x, int32_t y, int32_t z) {
  std::vector<uint8_t> out;
  append(out, 4, 0, x);
  append(out, 4, 1, y);
  append(out, 4, 2, z);
  append(out, 0, 0, 0);
  return out;
}

int usage() {
  std::fprintf(stderr, "usage: sim-sensors --root <folder> [--turn-period <s>] [--pressure <count>]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string root;
  double turnPeriod = 30.0;
  double pressure = 1500.0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) return usage();
    const std::string value = argv[++i];
    if (arg == "--root") root = value;
    else if (arg == "--turn-period") turnPeriod = std::atof(value.c_str());
    else if (arg == "--pressure") pressure = std::atof(value.c_str());
    else return usage();
  }
  if (root.empty() || !(turnPeriod >= 1.0) || !(pressure >= 0.0 && pressure <= 4095.0)) return usage();
  if (!makeTree(root)) return 2;

  struct sigaction action {};
  action.sa_handler = onSignal;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);
  std::printf("sim-sensors: converter, gyroscope and accelerometer below %s; a turn every %.0f s, pressure "
              "count %.0f\n",
              root.c_str(), turnPeriod, pressure);
  std::fflush(stdout);

  Node gyro(root + kGyroNode, "gyroscope");
  Node accel(root + kAccelNode, "accelerometer");
  Node adc(root + kIioNode, "converter");
  std::mt19937 random(28);
  std::normal_distribution<double> noise(0.0, 1.0);
  const double speed = 2.5;  // m/s, about 9 km/h
  const auto start = std::chrono::steady_clock::now();
  auto next = start;
  // After a stop request the readings go on until the readers have let go (5 s at most).
  std::chrono::steady_clock::time_point giveUp = std::chrono::steady_clock::time_point::max();
  for (uint64_t tick = 0;; ++tick) {
    if (gStop.load()) {
      const auto now = std::chrono::steady_clock::now();
      if (giveUp == std::chrono::steady_clock::time_point::max()) giveUp = now + std::chrono::seconds(5);
      if ((gyro.released() && accel.released() && adc.released()) || now >= giveUp) break;
    }
    const double t = static_cast<double>(tick) * kTickMs / 1000.0;
    // Yaw swings between 4 degrees per second to the left and to the right; the boom rolls a
    // little with it.
    const double yaw = 4.0 * std::sin(2.0 * kPi * t / turnPeriod);
    const double roll = 0.3 * std::sin(2.0 * kPi * t / 7.0);
    gyro.write(sample(static_cast<int32_t>(std::lround((roll + 0.05 * noise(random)) / kGyroDegreesPerCount)),
                      static_cast<int32_t>(std::lround(0.05 * noise(random) / kGyroDegreesPerCount)),
                      static_cast<int32_t>(std::lround((yaw + 0.05 * noise(random)) / kGyroDegreesPerCount))));
    if (tick % kAccelTicks == 0) {
      // In milli-g: a small surge, the sideways pull of the curve (speed x yaw rate), gravity.
      const double sideways = speed * yaw * kPi / 180.0 / 9.81 * 1000.0;
      accel.write(sample(static_cast<int32_t>(std::lround(5.0 * noise(random))),
                         static_cast<int32_t>(std::lround(sideways + 5.0 * noise(random))),
                         static_cast<int32_t>(std::lround(1000.0 + 5.0 * noise(random)))));
    }
    if (tick % kAdcTicks == 0) {
      const double count = pressure + 120.0 * std::sin(2.0 * kPi * t / 45.0) + 3.0 * noise(random);
      const uint16_t value = static_cast<uint16_t>(std::lround(std::min(4095.0, std::max(0.0, count))));
      adc.write({static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>(value >> 8)});
    }
    next += std::chrono::milliseconds(kTickMs);
    std::this_thread::sleep_until(next);
  }
  std::printf("sim-sensors: stopped\n");
  return 0;
}
