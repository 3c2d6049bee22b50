// Input-event device handler: opening the device, the reader loop and the sysfs attributes.
#include "controller/hardware/src/input/deviceEventHandler.h"
#include "controller/hardware/src/notify/workerStack.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <sstream>

#include "base/src/debuglog/cdebug.h"
#include "controller/hardware/src/records/debugMessage.h"
#include "platform/linux/base/src/files/deviceRoot.h"
#include "platform/linux/base/src/files/filefunc.h"
#include "platform/linux/base/src/files/pathHelpers.h"

namespace Ardmoor {

namespace {

const char* const kCategory = "cDeviceEventHandler";

#define EVENT_LOG(level, function, expr) HW_DEBUG_MESSAGE(level, kCategory, "DeviceEventHandler", function, expr)

// Waits before retrying after an end of file or a read error, so that a device whose writer
// went away does not keep the thread spinning.
constexpr int kRetryPauseMs = 1000;
constexpr int kStartPauseMs = 100;

}  // namespace

DeviceEventHandler::DeviceEventHandler(const std::string& sysfsFolder, const std::string& eventPath)
    : m_sysfsFolder(sysfsFolder), m_eventPath(eventPath) {
  // Opened without waiting (a FIFO without a writer would block here), then read blocking.
  m_descriptor = open(filefunc::devicePath(m_eventPath).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (m_descriptor < 0) {
    const int error = errno;
    std::cerr << "DeviceEventHandler open event path '" << m_eventPath << "' reports: " << std::strerror(error)
              << std::endl;
    m_running.store(false);
    return;
  }
  const int flags = fcntl(m_descriptor, F_GETFL);
  if (flags >= 0) fcntl(m_descriptor, F_SETFL, flags & ~O_NONBLOCK);
  if (pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    m_wake[0] = m_wake[1] = -1;
  }
}

DeviceEventHandler::~DeviceEventHandler() {
  stopEventThread();
  if (m_descriptor >= 0) close(m_descriptor);
  for (int& fd : m_wake) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

void DeviceEventHandler::startEventThread() {
  if (m_descriptor < 0 || m_thread != 0 || !m_running.load()) return;
  // Without the wake-up pipe a stop could not reach a reader that waits for the next record.
  if (m_wake[0] < 0) {
    std::cerr << "DeviceEventHandler event path '" << m_eventPath << "': no wake-up pipe, reader not started"
              << std::endl;
    return;
  }
  m_thread = threadfunc::ThreadCreate(kThreadPriority, &DeviceEventHandler::threadEntry, this, kWorkerStackSize, __FILE__, __LINE__,
                                      m_eventPath + "_eventThread");
}

void DeviceEventHandler::stopEventThread() {
  m_running.store(false);
  if (m_thread == 0) return;
  const char byte = 1;
  if (write(m_wake[1], &byte, 1) < 0) {
    // The pipe is full: a wake-up is pending already.
  }
  threadfunc::threadJoin(m_thread);
  m_thread = 0;
}

void* DeviceEventHandler::threadEntry(void* self) {
  if (self != nullptr) static_cast<DeviceEventHandler*>(self)->eventThread();
  return nullptr;
}

int DeviceEventHandler::waitReadable(int timeoutMs) {
  pollfd fds[2] = {{m_descriptor, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
  const int result = poll(fds, 2, timeoutMs);
  if (result < 0) return -1;
  if ((fds[1].revents & POLLIN) != 0 || !m_running.load()) return -2;
  if (result == 0) return 0;
  if ((fds[0].revents & POLLNVAL) != 0) {
    errno = EBADF;
    return -1;
  }
  return 1;
}

void DeviceEventHandler::pause(int ms) {
  pollfd wake{m_wake[0], POLLIN, 0};
  while (m_running.load()) {
    const int result = poll(&wake, 1, ms);
    if (result >= 0 || errno != EINTR) return;
  }
}

void DeviceEventHandler::eventThread() {
  EVENT_LOG(LEV_DEBUG, "eventThread",
            "thread id: " << threadfunc::threadTid() << ", event path '" << m_eventPath << "'");
  pause(kStartPauseMs);

  uint8_t buffer[kInputRecordSize];
  while (m_running.load()) {
    bool haveRecord = false;
    bool roundOver = false;
    while (!roundOver) {
      const int waited = waitReadable(kWaitMs);
      if (!m_running.load() || waited == -2) return;

      if (waited > 0) {
        const ssize_t count = read(m_descriptor, buffer, sizeof(buffer));
        if (count == static_cast<ssize_t>(sizeof(buffer))) {
          haveRecord = true;
        } else if (count == 0) {
          EVENT_LOG(LEV_WARNING, "eventThread", "read: zero bytes from path '" << m_eventPath << "'");
          pause(kRetryPauseMs);
        } else if (count < 0 && errno == EINTR) {
          // interrupted before anything was read: nothing lost
        } else if (count < 0) {
          std::cerr << "DeviceEventHandler::eventThread() read path '" << m_eventPath
                    << "' reports: " << std::strerror(errno) << std::endl;
          pause(kRetryPauseMs);
        } else {
          EVENT_LOG(LEV_WARNING, "eventThread", "read too few/many bytes from path '" << m_eventPath << "'");
        }
        m_timeOutCount = 0;
        roundOver = true;
      } else if (waited < 0) {
        if (errno == EINTR) continue;
        std::cerr << "DeviceEventHandler::eventThread() select on path '" << m_eventPath
                  << "' reports: " << std::strerror(errno) << std::endl;
        pause(kRetryPauseMs);
        roundOver = true;
      } else {
        if (m_timeOutCount < kTimeOutWarnings) {
          EVENT_LOG(LEV_WARNING, "eventThread", "select: timeout on path '" << m_eventPath << "'");
          ++m_timeOutCount;
        }
        // The device was silent: the next record is read but not handed on. The wait for it
        // has no time limit, but a stop ends it.
        const int again = waitReadable(-1);
        if (!m_running.load() || again == -2) return;
        if (again < 0) {
          if (errno != EINTR) {
            std::cerr << "DeviceEventHandler::eventThread() read after timeout on path '" << m_eventPath
                      << "' reports: " << std::strerror(errno) << std::endl;
            pause(kRetryPauseMs);
            roundOver = true;
          }
          continue;
        }
        const ssize_t count = read(m_descriptor, buffer, sizeof(buffer));
        if (count == static_cast<ssize_t>(sizeof(buffer))) {
          if (m_timeOutCount < kTimeOutWarnings)
            EVENT_LOG(LEV_WARNING, "eventThread", "read after timeout: successful on path '" << m_eventPath << "'");
          roundOver = true;
        } else if (count == 0) {
          EVENT_LOG(LEV_WARNING, "eventThread", "read after timeout: zero bytes from path '" << m_eventPath << "'");
          pause(kRetryPauseMs);
        } else if (count < 0 && errno == EINTR) {
          // back to the wait
        } else if (count < 0) {
          std::cerr << "DeviceEventHandler::eventThread() read after timeout on path '" << m_eventPath
                    << "' reports: " << std::strerror(errno) << std::endl;
          pause(kRetryPauseMs);
          roundOver = true;
        } else {
          roundOver = true;
        }
      }
    }
    if (haveRecord && m_running.load()) {
      InputRecord record;
      if (decodeInputRecord(buffer, sizeof(buffer), record)) handleEvent(record);
    }
  }
}

std::string DeviceEventHandler::readDevice(const std::string& attribute) {
  std::string text;
  if (!filefunc::fileReadAll(filefunc::devicePath(combinePath(m_sysfsFolder, attribute)), text, false)) {
    EVENT_LOG(LEV_WARNING, "readDevice", "Unable to read from '" << attribute << "' in '" << m_sysfsFolder << "'");
    return std::string();
  }
  return text;
}

int32_t DeviceEventHandler::readDeviceInt(const std::string& attribute) {
  const std::string text = readDevice(attribute);
  try {
    return std::stoi(text);
  } catch (...) {
    EVENT_LOG(LEV_WARNING, "readDeviceInt",
              "Unable to read integer from '" << attribute << "' in '" << m_sysfsFolder << "'");
    return 0;
  }
}

bool DeviceEventHandler::writeDevice(const std::string& attribute, const std::string& text) {
  const bool written = filefunc::fileWriteAll(filefunc::devicePath(combinePath(m_sysfsFolder, attribute)), text, false,
                                              filefunc::kOpenWriteTruncate);
  if (!written)
    EVENT_LOG(LEV_WARNING, "writeDevice",
              "Unable to write '" << text << "' to '" << attribute << "' in '" << m_sysfsFolder << "'");
  return written;
}

bool DeviceEventHandler::writeDevice(const std::string& attribute, int32_t value) {
  return writeDevice(attribute, std::to_string(value));
}

}  // namespace Ardmoor
