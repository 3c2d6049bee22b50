// IIO device access: the set-up thread (discovery, trigger, buffer length), the buffer and scan
// attributes, buffered reads from the node and single channel reads.
#include "controller/hardware/src/iio/iioDevice.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

#include "base/src/debuglog/cdebug.h"
#include "controller/hardware/src/records/debugMessage.h"
#include "platform/linux/base/src/files/deviceRoot.h"
#include "sw_drv/RTkernel/linux/src/threadfunc.h"

namespace {

const char* const kCategory = "cIIODevice";
const char* const kDevicesPath = "/sys/bus/iio/devices";

#define IIO_LOG(level, function, expr) HW_DEBUG_MESSAGE(level, kCategory, "IIODevice", function, expr)

enum class WriteResult { kOk, kOpenFailed, kWriteFailed };

// Writes an attribute as the kernel expects it: the value alone, no line end. The flush is part
// of the write: sysfs refuses a value only when it reaches the attribute.
WriteResult writeAttribute(const std::string& path, const std::string& text) {
  std::ofstream out(filefunc::devicePath(path), std::ios::out | std::ios::trunc);
  if (!out.is_open()) return WriteResult::kOpenFailed;
  out << text;
  out.flush();
  if (!out.good()) return WriteResult::kWriteFailed;
  out.close();
  return out.fail() ? WriteResult::kWriteFailed : WriteResult::kOk;
}

bool canOpen(const std::string& path) {
  std::ifstream in(filefunc::devicePath(path));
  return in.is_open();
}

// The first line of a file; false when it cannot be opened.
bool readFirstLine(const std::string& path, std::string& line) {
  std::ifstream in(filefunc::devicePath(path));
  if (!in.is_open()) return false;
  line.clear();
  std::getline(in, line);
  return true;
}

std::string errorText(int error) { return std::strerror(error); }

}  // namespace

IIODevice::IIODevice(const std::string& deviceName, uint32_t triggerType)
    : m_deviceName(deviceName), m_triggerType(triggerType) {
  createThread();
}

IIODevice::~IIODevice() { terminateThread(); }

std::string IIODevice::deviceId() const { return readyPath(m_deviceId); }
std::string IIODevice::deviceDriverPath() const { return readyPath(m_deviceDriverPath); }
std::string IIODevice::bufferReadPath() const { return readyPath(m_bufferReadPath); }
std::string IIODevice::triggerNowPath() const { return readyPath(m_triggerNowPath); }

void IIODevice::createThread() {
  try {
    m_thread = std::thread([this] {
      threadfunc::setThreadName(m_deviceName + "_threadRoutine");
      threadRoutine();
    });
    m_threadCreated = true;
  } catch (const std::system_error& error) {
    IIO_LOG(LEV_WARNING, "createThread", "pthread_create: " << error.what());
    m_threadOk = false;
  }
}

void IIODevice::waitForSetUp() {
  if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) m_thread.join();
}

void IIODevice::terminateThread() {
  IIO_LOG(LEV_DEBUG, "terminateThread", "terminating");
  m_threadOk = false;
  if (m_threadCreated) {
    m_threadCreated = false;
    // The set-up has no stop request: it is a handful of attribute accesses.
    if (m_thread.joinable()) m_thread.join();
  }
}

void IIODevice::threadRoutine() {
  IIO_LOG(LEV_DEBUG, "threadRoutine", m_deviceName << " process id " << static_cast<uint32_t>(threadfunc::threadTid()));
  if (findDevice() != 0) {
    IIO_LOG(LEV_CRITICAL, "threadRoutine", m_deviceName << ": FATAL ERROR: DEVICE DRIVER NOT FOUND");
    return;
  }
  switch (m_triggerType) {
    case TRIGGER_NONE:
      IIO_LOG(LEV_DEBUG, "threadRoutine", "no trigger required for " << m_deviceName << " " << m_deviceId);
      break;
    case TRIGGER_SYSFS:
      IIO_LOG(LEV_DEBUG, "threadRoutine", "creating a sysfs trigger for " << m_deviceName << " " << m_deviceId);
      createFileTrigger();
      break;
    case TRIGGER_IRQ:
      IIO_LOG(LEV_DEBUG, "threadRoutine", "finding the irq trig for " << m_deviceName << " " << m_deviceId);
      break;
    case TRIGGER_HRTIMER:
      IIO_LOG(LEV_DEBUG, "threadRoutine", "creating a hrtimer trigger for " << m_deviceName << " " << m_deviceId);
      createTimerTrigger();
      break;
    default:
      break;
  }
  for (int attempt = 1; attempt <= 3; ++attempt) {
    if (setBufferLength(kBufferLength) == 0) break;
    IIO_LOG(LEV_WARNING, "threadRoutine", m_deviceName << ": setBufferLength attempt " << attempt << " of 3");
  }
  // Ready also when every length attempt failed: the device is usable with its old length.
  m_ready.store(true, std::memory_order_release);
  IIO_LOG(LEV_DEBUG, "threadRoutine", m_deviceName << ": closing");
}

int IIODevice::findDevice() {
  IIO_LOG(LEV_DEBUG, "findDevice", m_deviceName);
  for (int n = 0; n < kMaxDevices; ++n) {
    const std::string number = std::to_string(n);
    const std::string namePath = std::string(kDevicesPath) + "/iio:device" + number + "/name";
    IIO_LOG(LEV_DEBUG, "findDevice", "deviceNamePath TEST: " << namePath);
    std::string line;
    if (!readFirstLine(namePath, line)) {
      // A gap in the numbering ends the search.
      IIO_LOG(LEV_CRITICAL, "findDevice", m_deviceName << " not found");
      return 1;
    }
    if (line.find(m_deviceName) == std::string::npos) continue;

    m_deviceId = "iio:device" + number;
    IIO_LOG(LEV_INFO, "findDevice", m_deviceName << "=" << m_deviceId);
    m_deviceDriverPath = std::string(kDevicesPath) + "/iio:device" + number;
    IIO_LOG(LEV_INFO, "findDevice", m_deviceName << ", m_deviceDriverPath: " << m_deviceDriverPath);
    m_bufferReadPath = "/dev/iio:device" + number;
    IIO_LOG(LEV_INFO, "findDevice", m_deviceName << ", m_bufferReadPath: " << m_bufferReadPath);
    m_bufferEnablePath = m_deviceDriverPath + "/buffer/enable";
    IIO_LOG(LEV_INFO, "findDevice", m_deviceName << ", m_bufferEnablePath: " << m_bufferEnablePath);
    m_bufferLengthPath = m_deviceDriverPath + "/buffer/length";
    IIO_LOG(LEV_INFO, "findDevice", m_deviceName << ", m_bufferLengthPath: " << m_bufferLengthPath);
    m_currentTriggerPath = m_deviceDriverPath + "/trigger/current_trigger";
    IIO_LOG(LEV_INFO, "findDevice", m_deviceName << ", m_currentTriggerPath: " << m_currentTriggerPath);
    return 0;
  }
  return 1;
}

void IIODevice::createTimerTrigger() {
  createTrigger("hrtimertrig", std::string(kDevicesPath) + "/iio_hrtimer_trigger/add_trigger", false,
                "createTimerTrigger");
}

void IIODevice::createFileTrigger() {
  createTrigger("sysfstrig", std::string(kDevicesPath) + "/iio_sysfs_trigger/add_trigger", true,
                "createFileTrigger");
}

void IIODevice::createTrigger(const std::string& triggerPrefix, const std::string& addTriggerPath, bool sysfs,
                              const char* function) {
  std::lock_guard<std::mutex> lock(m_mutex);
  int k = 0;
  for (; k < kMaxTriggers; ++k) {
    const std::string triggerFolder = std::string(kDevicesPath) + "/trigger" + std::to_string(k);
    if (!canOpen(triggerFolder + "/name")) break;
    std::string current;
    readFirstLine(m_currentTriggerPath, current);
    if (current == triggerPrefix + std::to_string(k)) {
      // Already the device's trigger (an earlier run made it): nothing is written.
      IIO_LOG(LEV_INFO, function, m_deviceName << "=" << current);
      if (sysfs) m_triggerNowPath = triggerFolder + "/trigger_now";
      return;
    }
  }
  if (k == kMaxTriggers) {
    IIO_LOG(LEV_WARNING, function, m_deviceName << ": no free trigger number below " << kMaxTriggers);
    return;
  }
  IIO_LOG(LEV_DEBUG, function, "Creating Trigger" << k);
  // The kernel's trigger modules report nothing useful here; the trigger is taken to exist.
  writeAttribute(addTriggerPath, std::to_string(k));
  for (int attempt = 1; attempt <= 3; ++attempt) {
    if (disableBuffer() == 0) break;
    IIO_LOG(LEV_WARNING, function, "disableBuffer attempt " << attempt << " of 3");
  }
  const std::string triggerName = triggerPrefix + std::to_string(k);
  IIO_LOG(LEV_INFO, function, m_deviceName << "=" << triggerName);
  writeAttribute(m_currentTriggerPath, triggerName);
  if (sysfs) m_triggerNowPath = std::string(kDevicesPath) + "/trigger" + std::to_string(k) + "/trigger_now";
}

int IIODevice::setBufferLength(uint32_t length) {
  IIO_LOG(LEV_DEBUG, "setBufferLength", m_deviceName);
  for (int attempt = 1; attempt <= 3; ++attempt) {
    if (disableBuffer() == 0) break;
    IIO_LOG(LEV_WARNING, "setBufferLength", m_deviceName << ": disableBuffer attempt " << attempt << " of 3");
  }
  const std::string lengthText = std::to_string(length);
  IIO_LOG(LEV_DEBUG, "setBufferLength", m_deviceName << ": lengthStr: " << lengthText);
  switch (writeAttribute(m_bufferLengthPath, lengthText)) {
    case WriteResult::kOpenFailed:
      IIO_LOG(LEV_CRITICAL, "setBufferLength", m_deviceName << ": FAILED TO OPEN");
      return 1;
    case WriteResult::kWriteFailed:
      IIO_LOG(LEV_WARNING, "setBufferLength", m_deviceName << ": FAILED TO WRITE");
      return 1;
    case WriteResult::kOk:
      break;
  }
  return 0;
}

void IIODevice::setScanElements(const IIOScanElement* elements, int count) {
  for (int attempt = 1; attempt <= 3; ++attempt) {
    if (disableBuffer() == 0) break;
    IIO_LOG(LEV_WARNING, "setScanElements", m_deviceName << ": disableBuffer attempt " << attempt << " of 3");
  }
  if (elements == nullptr) return;
  const std::string driverPath = readyPath(m_deviceDriverPath);
  for (int i = 0; i < count; ++i) {
    const IIOScanElement& element = elements[i];
    IIO_LOG(LEV_INFO, "setScanElements",
            m_deviceName << ", " << element.name << " is " << (element.enabled ? 1 : 0));
    const std::string path = driverPath + "/scan_elements/" + element.name + "_en";
    if (writeAttribute(path, element.enabled ? "1" : "0") == WriteResult::kOpenFailed)
      IIO_LOG(LEV_WARNING, "setScanElements", m_deviceName << ": FAILED TO OPEN:  " << path);
  }
}

int IIODevice::enableBuffer() {
  if (!m_scanMaskSet) {
    IIO_LOG(LEV_WARNING, "enableBuffer", m_deviceName << ": scan mask not set, buffer not enabled");
    return 1;
  }
  if (m_bufferEnabled) return 0;
  switch (writeAttribute(readyPath(m_bufferEnablePath), "1")) {
    case WriteResult::kOpenFailed:
      IIO_LOG(LEV_WARNING, "enableBuffer", m_deviceName << ": FAILED TO OPEN");
      return 1;
    case WriteResult::kWriteFailed:
      IIO_LOG(LEV_WARNING, "enableBuffer", m_deviceName << ": FAILED TO WRITE");
      return 1;
    case WriteResult::kOk:
      break;
  }
  // Opened without waiting (a node without a writer must not block the client), then switched
  // to blocking reads: readBuffer waits with poll before each read.
  const int fd = open(filefunc::devicePath(m_bufferReadPath).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // Without the node the buffer is of no use: a failure, retried by the next call, and
    // reported once until the node opens again.
    const int error = errno;
    if (!m_bufferOpenErrorReported) {
      IIO_LOG(LEV_WARNING, "enableBuffer", m_deviceName << ": failed to open buffer: " << errorText(error));
      m_bufferOpenErrorReported = true;
    }
    return 1;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  if (m_bufferOpenErrorReported) {
    IIO_LOG(LEV_WARNING, "enableBuffer", m_deviceName << ": open buffer succeeded");
    m_bufferOpenErrorReported = false;
  }
  m_bufferFd = fd;
  m_bufferEnabled = true;
  return 0;
}

int IIODevice::disableBuffer() {
  IIO_LOG(LEV_DEBUG, "disableBuffer", m_deviceName);
  if (!m_bufferEnabled) return 0;
  switch (writeAttribute(m_bufferEnablePath, "0")) {
    case WriteResult::kOpenFailed:
      IIO_LOG(LEV_WARNING, "disableBuffer", m_deviceName << ": FAILED TO OPEN");
      return 1;
    case WriteResult::kWriteFailed:
      IIO_LOG(LEV_WARNING, "disableBuffer", m_deviceName << ": FAILED TO WRITE");
      return 1;
    case WriteResult::kOk:
      break;
  }
  if (m_bufferFd >= 0) close(m_bufferFd);
  m_bufferFd = -1;
  m_bufferEnabled = false;
  return 0;
}

int IIODevice::readBuffer(uint8_t* buffer) {
  bool enabled = false;
  for (int attempt = 1; attempt <= 3; ++attempt) {
    if (enableBuffer() == 0) {
      enabled = true;
      break;
    }
    IIO_LOG(LEV_WARNING, "readBuffer", m_deviceName << ": enableBuffer attempt " << attempt << " of 3");
  }
  if (!enabled) {
    IIO_LOG(LEV_WARNING, "readBuffer", m_deviceName << ": failed to enable buffer");
    return 1;
  }
  if (buffer == nullptr) return 1;

  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kReadTimeoutMs);
  auto remainingMs = [&deadline]() {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
  };
  pollfd wait{m_bufferFd, POLLIN, 0};
  for (;;) {
    const int result = poll(&wait, 1, remainingMs());
    if (result > 0) break;
    if (result == 0) return 2;
    if (errno == EINTR) continue;  // a signal: wait out the rest of the time
    IIO_LOG(LEV_WARNING, "readBuffer", m_deviceName << ": select: error: " << errorText(errno));
    return 1;
  }
  if ((wait.revents & POLLNVAL) != 0) {
    IIO_LOG(LEV_WARNING, "readBuffer", m_deviceName << ": select: error: " << errorText(EBADF));
    return 1;
  }
  const ssize_t count = read(m_bufferFd, buffer, kReadSize);
  if (count < 0) {
    IIO_LOG(LEV_WARNING, "readBuffer", m_deviceName << ": read buffer: " << errorText(errno));
    return 1;
  }
  if (count == 0) {
    // The node has nothing left to give (its writer went away): no data, and no spinning
    // either: the rest of the wait is slept through.
    threadfunc::sleep(remainingMs());
    return 2;
  }
  return 0;
}

int IIODevice::readChannel(std::string channel) {
  const std::string path = readyPath(m_deviceDriverPath) + "/" + channel + "_raw";
  std::ifstream in(filefunc::devicePath(path));
  if (!in.is_open()) {
    IIO_LOG(LEV_WARNING, "readChannel", m_deviceName << ": failed to open " << path);
    return 0;
  }
  std::string line;
  std::getline(in, line);
  errno = 0;
  char* end = nullptr;
  const long value = std::strtol(line.c_str(), &end, 10);
  if (end == line.c_str() || errno == ERANGE || value < INT_MIN || value > INT_MAX) {
    IIO_LOG(LEV_WARNING, "readChannel", m_deviceName << ": no reading in " << path);
    return 0;
  }
  return static_cast<int>(value);
}

int IIODevice::triggerDevice() {
  for (int attempt = 1; attempt <= 3; ++attempt) {
    if (enableBuffer() != 0) {
      IIO_LOG(LEV_WARNING, "triggerDevice", m_deviceName << ": enableBuffer attempt " << attempt << " of 3");
      continue;
    }
    const std::string path = readyPath(m_triggerNowPath);
    std::ofstream out(filefunc::devicePath(path), std::ios::out | std::ios::trunc);
    if (path.empty() || !out.is_open()) {
      const int error = path.empty() ? ENOENT : errno;
      IIO_LOG(LEV_WARNING, "triggerDevice", m_deviceName << ": error triggering device " << errorText(error));
      continue;
    }
    out << "1";
    out.close();
    return 0;
  }
  return 1;
}
