// Test support: the pseudo-terminal driver, its byte functions and the thread that runs the line.
#include "ptyComDriver.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {
constexpr uint32_t kMaxDrivers = 4;
PtyComDriver* g_drivers[kMaxDrivers] = {};

void makeRaw(int fd) {
  termios attributes{};
  if (tcgetattr(fd, &attributes) == 0) {
    cfmakeraw(&attributes);
    tcsetattr(fd, TCSANOW, &attributes);
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}
}  // namespace

PtyComDriver::PtyComDriver() {
  if (openpty(&m_master, &m_slave, nullptr, nullptr, nullptr) != 0) return;
  makeRaw(m_master);
  makeRaw(m_slave);
  for (uint32_t i = 0; i < kMaxDrivers; ++i) {
    if (g_drivers[i] == nullptr) {
      g_drivers[i] = this;
      m_index = i;
      break;
    }
  }
}

PtyComDriver::~PtyComDriver() {
  m_running.store(false);
  if (m_thread.joinable()) m_thread.join();
  comportClose(m_port);
  g_drivers[m_index] = nullptr;
  if (m_master >= 0) close(m_master);
  if (m_slave >= 0) close(m_slave);
}

bool PtyComDriver::open(uint16_t port, uint16_t rxSize, uint16_t txSize) {
  if (m_master < 0) return false;
  m_port = port;
  ComPortHandler rx = nullptr, tx = nullptr;
  if (!comportOpen(port, entry, rxSize, txSize, &rx, &tx, m_index)) return false;
  m_running.store(true);
  m_thread = std::thread([this] { service(); });
  return true;
}

bool PtyComDriver::entry(ComDriverRequest* request, uint32_t handle) {
  PtyComDriver* self = handle < kMaxDrivers ? g_drivers[handle] : nullptr;
  if (self == nullptr || request == nullptr) return false;
  switch (request->command) {
    case COM_OPEN: case COM_RESET: case COM_TX_DONE:
      return true;
    case COM_CAPABILITIES: {
      auto* caps = reinterpret_cast<ComDriverCaps*>(request->argument);
      *caps = ComDriverCaps{0, readByte, writeByte};
      return true;
    }
    case COM_SET_LINE:
      self->m_baud.store(reinterpret_cast<const uint32_t*>(request->argument)[0]);
      return true;
    case COM_START_TX:
      return writeByte(reinterpret_cast<uint8_t*>(request->argument), handle);
    case COM_GET_STATUS:
      *reinterpret_cast<uint32_t*>(request->argument) = 0;
      return true;
    default:
      return false;
  }
}

bool PtyComDriver::readByte(uint8_t* byte, uint32_t handle) {
  PtyComDriver* self = g_drivers[handle];
  return self && ::read(self->m_slave, byte, 1) == 1;
}

bool PtyComDriver::writeByte(uint8_t* byte, uint32_t handle) {
  PtyComDriver* self = g_drivers[handle];
  if (!self) return false;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    if (::write(self->m_slave, byte, 1) == 1) {
      self->m_txInFlight.store(true);
      return true;
    }
    if (errno != EAGAIN) return false;
    usleep(100);
  }
  return false;
}

void PtyComDriver::service() {
  while (m_running.load()) {
    // A byte handed to the line counts as sent: the transmit handler queues the next one.
    if (m_txInFlight.exchange(false)) comportTxHandler(m_port);
    pollfd fd{m_slave, POLLIN, 0};
    if (poll(&fd, 1, m_txInFlight.load() ? 0 : 1) > 0 && (fd.revents & POLLIN)) {
      for (int i = 0; i < 64; ++i) {
        pollfd again{m_slave, POLLIN, 0};
        if (poll(&again, 1, 0) <= 0 || !(again.revents & POLLIN)) break;
        comportRxHandler(m_port);
      }
    }
  }
}

void PtyComDriver::send(const std::vector<uint8_t>& bytes) {
  size_t at = 0;
  while (at < bytes.size()) {
    const ssize_t n = ::write(m_master, bytes.data() + at, bytes.size() - at);
    if (n > 0) at += size_t(n);
    else usleep(100);
  }
}

void PtyComDriver::send(const std::string& text) { send(std::vector<uint8_t>(text.begin(), text.end())); }

std::vector<uint8_t> PtyComDriver::receive(size_t count, int timeoutMs) {
  std::vector<uint8_t> bytes;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (bytes.size() < count && std::chrono::steady_clock::now() < deadline) {
    uint8_t byte;
    if (::read(m_master, &byte, 1) == 1) bytes.push_back(byte);
    else usleep(200);
  }
  return bytes;
}

std::vector<uint8_t> PtyComDriver::receiveAll(int quietMs) {
  std::vector<uint8_t> bytes;
  auto last = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - last < std::chrono::milliseconds(quietMs)) {
    uint8_t byte;
    if (::read(m_master, &byte, 1) == 1) {
      bytes.push_back(byte);
      last = std::chrono::steady_clock::now();
    } else {
      usleep(200);
    }
  }
  return bytes;
}

void PtyComDriver::readAvailable(std::vector<uint8_t>& into) {
  uint8_t bytes[256];
  ssize_t n;
  while ((n = ::read(m_master, bytes, sizeof bytes)) > 0) into.insert(into.end(), bytes, bytes + n);
}
