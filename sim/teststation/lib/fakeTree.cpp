// The fake device tree builder.
#include "sim/teststation/lib/fakeTree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace teststation {

const int kFakeGpios[] = {95, 100, 141, 140, 149, 10, 106, 102, 152, 153, 24, 150, 26, 137, 170, 65, 55, 64, 136, 105};
const int kFakeGpioCount = int(sizeof kFakeGpios / sizeof kFakeGpios[0]);

namespace {

const char* const kAdcFolder = "/sys/devices/platform/omap2_mcspi.2/spi_master/spi2/spi2.0/iio:device0/";
const char* const kAdcFiles[8] = {"in_voltage0_GND_raw",       "in_voltage1_PLUS_12V_OUT_CAN3_raw",
                                  "in_voltage2_PLUS_12V_OUT_CAN2_raw", "in_voltage3_PLUS_12V_raw",
                                  "in_voltage4_PRESSURE_IN_raw", "in_voltage5_USB2_PWR_raw",
                                  "in_voltage6_GND_raw",       "in_voltage7_GND_raw"};

bool writeFile(const std::string& path, const std::string& text, std::string* error) {
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) {
    if (error) *error = "cannot write " + path;
    return false;
  }
  return true;
}

bool makeFifo(const std::string& path, std::string* error) {
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
  ::unlink(path.c_str());
  if (::mkfifo(path.c_str(), 0666) != 0) {
    if (error) *error = "cannot make the FIFO " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace

std::string gpioValuePath(const std::string& root, int gpio) {
  return root + "/sys/class/gpio/gpio" + std::to_string(gpio) + "/value";
}

std::string adcChannelPath(const std::string& root, int channel) {
  return root + kAdcFolder + kAdcFiles[channel & 7];
}

std::string ioExtenderPath(const std::string& root) { return root + "/dev/uio0"; }

bool buildFakeTree(const std::string& root, const std::string& platform, std::string* error) {
  bool ok = true;
  for (int i = 0; i < kFakeGpioCount; ++i) ok = ok && writeFile(gpioValuePath(root, kFakeGpios[i]), "0\n", error);
  for (int channel = 0; channel < 8; ++channel) ok = ok && writeFile(adcChannelPath(root, channel), "0\n", error);
  ok = ok && writeFile(root + kAdcFolder + "buffer/enable", "1\n", error);
  for (const char* led : {"usb:grn", "usb:red"}) {
    ok = ok && writeFile(root + "/sys/devices/platform/leds-gpio/leds/" + led + "/brightness", "0\n", error);
  }
  for (const char* input : {"input0", "input1"}) {
    const std::string folder = root + "/sys/class/input/" + input + "/device/";
    ok = ok && writeFile(folder + "pollrate_ms", "0\n", error) && writeFile(folder + "enable_device", "0\n", error);
  }
  ok = ok && makeFifo(root + "/dev/input/event0", error) && makeFifo(root + "/dev/input/event1", error);
  ok = ok && writeFile(ioExtenderPath(root), std::string(0x20000, '\0'), error);
  for (int pwm = 8; pwm <= 11; ++pwm) ok = ok && writeFile(root + "/dev/pwm" + std::to_string(pwm), "", error);
  ok = ok && writeFile(root + "/proc/sys/kernel/printk", "4\n", error);
  std::error_code ignored;
  std::filesystem::create_directories(root + "/media", ignored);
  std::filesystem::create_directories(root + "/tmp", ignored);
  std::filesystem::create_directories(root + "/usr/local/velmora/bin/images", ignored);
  if (!platform.empty()) {
    ok = ok && writeFile(root + "/usr/local/velmora/system/product", "Name=Terminal\nPlatform=" + platform + "\n", error);
  }
  return ok;
}

bool writeIoExtenderWord(const std::string& root, uint32_t windowOffset, uint32_t value) {
  const int fd = ::open(ioExtenderPath(root).c_str(), O_WRONLY);
  if (fd < 0) return false;
  const bool ok = ::pwrite(fd, &value, sizeof value, windowOffset) == ssize_t(sizeof value);
  ::close(fd);
  return ok;
}

uint32_t readIoExtenderWord(const std::string& root, uint32_t windowOffset) {
  uint32_t value = 0;
  const int fd = ::open(ioExtenderPath(root).c_str(), O_RDONLY);
  if (fd < 0) return 0;
  if (::pread(fd, &value, sizeof value, windowOffset) != ssize_t(sizeof value)) value = 0;
  ::close(fd);
  return value;
}

}  // namespace teststation
