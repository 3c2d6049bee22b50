// Data logging: routing of record lines, the serial ports and the spot-spraying traffic dump.
#include "controller/base/src/datalog/dataLogging.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <iostream>

#include "platform/linux/base/src/files/deviceRoot.h"
#include "sw_drv/RTkernel/linux/src/threadfunc.h"

namespace {

const char* const kFirstPort = "/dev/ttyO1";
const char* const kSecondPort = "/dev/ttyUSB0";
constexpr uint32_t kWorkerPriority = 20;
constexpr uint32_t kWorkerStack = 64u * 1024u;
constexpr int kPortPollMs = 100;

void portMessage(const std::string& device, const char* what) {
  std::cout << "DataLogging::openLogPort( " << device << " ) -> " << what << std::endl;
}

}  // namespace

DataLogging& DataLogging::instance() {
  static DataLogging logging;
  return logging;
}

DataLogging::DataLogging()
    : m_lines(kQueueCapacity),
      m_trace(
          [this](const ProprietarySocketCommon&, int port, int client, const std::string& text,
                 const libbase::TParam<unsigned short>& command,
                 const libbase::TData& payload) { dumpClientCommand(port, client, text, command, payload); },
          [this]() { return isSpotSprayLogEnabled(); }) {
  for (std::string& device : m_devices) device = "none";
  m_worker = threadfunc::ThreadCreate(kWorkerPriority, &workThreadLauncher, this, kWorkerStack, __FILE__, __LINE__,
                                      "datalogging_singleton_workThreadLauncher");
}

DataLogging::~DataLogging() {
  m_trace.setServer(nullptr);
  m_lines.clear();
  m_stop.store(true);
  if (m_worker != 0) {
    m_lines.push(std::string());
    threadfunc::threadJoin(m_worker);
  }
  for (int fd : {m_firstPort, m_secondPort})
    if (fd >= 0) ::close(fd);
}

void DataLogging::log(const char* line) {
  if (line != nullptr) m_lines.push(line);
}

void DataLogging::log(const std::string& line) { m_lines.push(line); }

void* DataLogging::workThreadLauncher(void* self) {
  static_cast<DataLogging*>(self)->workThread();
  return nullptr;
}

void DataLogging::workThread() {
  for (;;) {
    if (m_stop.load() && m_lines.count() == 0) return;
    const std::string line = m_lines.pop();
    if (line.empty()) continue;
    const std::string type = line.substr(0, 2);
    int fd = -1;
    bool console = false;
    {
      std::lock_guard<std::mutex> guard(m_lock);
      std::string device;
      if (type == "00") {
        device = "stdout";
      } else if (type.size() == 2 && type[0] == '0' && type[1] >= '1' && type[1] <= '5') {
        device = m_devices[type[1] - '1'];
      }
      console = device == "stdout";
      if (device == kFirstPort) fd = m_firstPort;
      if (device == kSecondPort) fd = m_secondPort;
    }
    if (console) {
      std::fwrite(line.data(), 1, line.size(), stdout);
      std::fflush(stdout);
    } else if (fd >= 0) {
      writePort(fd, line);
    }
  }
}

void DataLogging::writePort(int fd, const std::string& line) {
  // The port stays non-blocking so that a port nobody drains (flow control held, a terminal that
  // is not read) can hold the worker only until the object is destroyed; until then the worker
  // waits for room, and the full queue holds the producers back instead of losing lines. A port
  // that fails loses the line, as a serial link would.
  size_t done = 0;
  while (done < line.size()) {
    const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (m_stop.load()) return;
      pollfd waitFor{fd, POLLOUT, 0};
      ::poll(&waitFor, 1, kPortPollMs);
    } else {
      return;
    }
  }
}

void DataLogging::setDevice(Stream stream, const std::string& device) {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_devices[stream] = device;
  }
  if (stream == SpotSpray) m_trace.update();
  openLogPort(device);
}

bool DataLogging::isEnabled(Stream stream) {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_devices[stream] != "none";
}

void DataLogging::setRegulationLogDevice(const std::string& device) { setDevice(Regulation, device); }
void DataLogging::setNozzleVelocityCompensationLogDevice(const std::string& device) { setDevice(Compensation, device); }
void DataLogging::setGyroDataLogDevice(const std::string& device) { setDevice(Gyro, device); }
void DataLogging::setAccelerometerLogDevice(const std::string& device) { setDevice(Accelerometer, device); }
void DataLogging::setSpotSprayLogDevice(const std::string& device) { setDevice(SpotSpray, device); }

bool DataLogging::isRegulationLogEnabled() { return isEnabled(Regulation); }
bool DataLogging::isNozzleVelocityCompensationLogEnabled() { return isEnabled(Compensation); }
bool DataLogging::isGyroDataLogEnabled() { return isEnabled(Gyro); }
bool DataLogging::isAccelerometerLogEnabled() { return isEnabled(Accelerometer); }
bool DataLogging::isSpotSprayLogEnabled() { return isEnabled(SpotSpray); }

void DataLogging::setSpotSprayServer(PulsaraTcpSocket::PulsaraServer* server) { m_trace.setServer(server); }

int* DataLogging::portOf(const std::string& device) {
  if (device == kFirstPort) return &m_firstPort;
  if (device == kSecondPort) return &m_secondPort;
  return nullptr;
}

void DataLogging::openLogPort(const std::string& device) {
  int* port = portOf(device);
  if (port == nullptr) return;
  std::lock_guard<std::mutex> opening(m_openLock);
  {
    std::lock_guard<std::mutex> guard(m_lock);
    if (*port >= 0) return;
  }
  // Never the controlling terminal, and the open cannot hang on a modem line (see writePort for
  // the writes).
  const int fd = ::open(filefunc::devicePath(device).c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    portMessage(device, "serial port open failure");
    return;
  }
  termios attributes{};
  if (::tcgetattr(fd, &attributes) != 0) {
    portMessage(device, "tcgetattr: error");
    ::close(fd);
    return;
  }
  ::cfmakeraw(&attributes);
  if (::cfsetspeed(&attributes, B115200) != 0) {
    portMessage(device, "cfsetspeed: error");
    ::close(fd);
    return;
  }
  if (::tcsetattr(fd, TCSAFLUSH, &attributes) != 0) portMessage(device, "tcsetattr: error");
  std::lock_guard<std::mutex> guard(m_lock);
  *port = fd;
}

std::string DataLogging::dumpLine(int port, int client, const std::string& text,
                                  const libbase::TParam<unsigned short>& command, const libbase::TData& payload) {
  char field[32];
  std::string line = "05,p:" + std::to_string(port);
  std::snprintf(field, sizeof field, " client %2d", client);
  line += field;
  line += " " + text;
  if (command.isSet()) {
    std::snprintf(field, sizeof field, " cmd: %4u", static_cast<unsigned>(command.get()));
    line += field;
  }
  if (!payload.empty()) {
    std::snprintf(field, sizeof field, " sz: %2u :", payload.size());
    line += field;
    const uint32_t shown = std::min(payload.size(), kMaxDumpedBytes);
    for (uint32_t i = 0; i < shown; ++i) {
      std::snprintf(field, sizeof field, " %02x", payload[i]);
      line += field;
    }
  }
  line += "\n";
  return line;
}

void DataLogging::dumpClientCommand(int port, int client, const std::string& text,
                                    const libbase::TParam<unsigned short>& command, const libbase::TData& payload) {
  log(dumpLine(port, client, text, command, payload));
}
