// A fake device tree for the hardware tests: a temporary folder made the device root, with
// attribute files, IIO devices and FIFOs standing in for /dev/iio:deviceN and /dev/input/eventN.
#pragma once

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "controller/hardware/src/input/inputRecord.h"
#include "platform/linux/base/src/files/deviceRoot.h"
#include "tests/support/testFolder.h"

// Makes a fresh temporary folder the device root for its lifetime.
class FakeDeviceRoot {
public:
  FakeDeviceRoot() { filefunc::setDeviceRootForTest(m_folder.path()); }
  ~FakeDeviceRoot() { filefunc::setDeviceRootForTest(""); }
  FakeDeviceRoot(const FakeDeviceRoot&) = delete;
  FakeDeviceRoot& operator=(const FakeDeviceRoot&) = delete;

  // The real location of a platform path ("/sys/...") in the fake tree.
  std::string path(const std::string& platformPath) const { return m_folder.path() + platformPath; }

  void writeFile(const std::string& platformPath, const std::string& text) const {
    makeParent(platformPath);
    writeText(path(platformPath), text);
  }
  std::string readFile(const std::string& platformPath) const { return readText(path(platformPath)); }
  bool exists(const std::string& platformPath) const { return pathExists(path(platformPath)); }
  void makeFolder(const std::string& platformPath) const { std::filesystem::create_directories(path(platformPath)); }
  void makeFifo(const std::string& platformPath) const {
    makeParent(platformPath);
    mkfifo(path(platformPath).c_str(), 0600);
  }
  void remove(const std::string& platformPath) const {
    std::error_code ignored;
    std::filesystem::remove_all(path(platformPath), ignored);
  }
  void link(const std::string& target, const std::string& platformPath) const {
    makeParent(platformPath);
    std::error_code ignored;
    std::filesystem::remove(path(platformPath), ignored);
    std::filesystem::create_symlink(target, path(platformPath));
  }

  // An IIO device N with its name, buffer and trigger attributes, a scan-element and a raw file
  // per channel, the timer-trigger module's add_trigger file, and a FIFO as its node.
  void addIioDevice(int n, const std::string& name, const std::vector<std::string>& channels) const {
    const std::string base = "/sys/bus/iio/devices/iio:device" + std::to_string(n);
    writeFile(base + "/name", name + "\n");
    writeFile(base + "/buffer/enable", "0\n");
    writeFile(base + "/buffer/length", "2\n");
    writeFile(base + "/trigger/current_trigger", "\n");
    for (const std::string& channel : channels) {
      writeFile(base + "/scan_elements/" + channel + "_en", "0\n");
      writeFile(base + "/" + channel + "_raw", "0\n");
    }
    writeFile("/sys/bus/iio/devices/iio_hrtimer_trigger/add_trigger", "");
    writeFile("/sys/bus/iio/devices/iio_sysfs_trigger/add_trigger", "");
    makeFifo("/dev/iio:device" + std::to_string(n));
  }

private:
  void makeParent(const std::string& platformPath) const {
    std::filesystem::create_directories(std::filesystem::path(path(platformPath)).parent_path());
  }

  TestFolder m_folder;
};

// The writing end of a FIFO, opened read-write so that opening never waits for a reader and the
// reader never sees an end of file while this end is open.
class FifoWriter {
public:
  explicit FifoWriter(const std::string& realPath) : m_fd(open(realPath.c_str(), O_RDWR | O_CLOEXEC)) {}
  ~FifoWriter() { closeEnd(); }
  FifoWriter(const FifoWriter&) = delete;
  FifoWriter& operator=(const FifoWriter&) = delete;

  bool isOpen() const { return m_fd >= 0; }
  bool write(const void* data, size_t size) {
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    while (size > 0) {
      const ssize_t n = ::write(m_fd, bytes, size);
      if (n <= 0) return false;
      bytes += n;
      size -= static_cast<size_t>(n);
    }
    return true;
  }
  bool write(const std::vector<uint8_t>& bytes) { return write(bytes.data(), bytes.size()); }
  // Bytes written but not read yet.
  int pending() const {
    int count = 0;
    return ioctl(m_fd, FIONREAD, &count) == 0 ? count : -1;
  }
  // Waits until the reader has taken everything (or the time is up).
  bool waitDrained(int timeoutMs = 10000) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (pending() != 0) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  void closeEnd() {
    if (m_fd >= 0) close(m_fd);
    m_fd = -1;
  }

private:
  int m_fd;
};

// The bytes of one input-event record as this machine's kernel would deliver it.
inline std::vector<uint8_t> inputRecordBytes(uint16_t type, uint16_t code, int32_t value) {
  Ardmoor::InputRecord record;
  record.type = type;
  record.code = code;
  record.value = value;
  return Ardmoor::encodeInputRecord(record);
}

// Polls a condition until it holds or the time is up.
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 10000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}
