// The station's pseudo-terminal and frame helpers.
#include "sim/teststation/lib/stationLink.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace teststation {

uint16_t frameSum(const TBytes& bytes) {
  uint16_t sum = 0;
  for (uint8_t byte : bytes) sum = uint16_t(sum + byte);
  return sum;
}

TBytes requestFrame(uint16_t code, const TBytes& data) {
  TBytes frame;
  frame.reserve(data.size() + 5);
  frame.push_back(uint8_t(code & 0xFF));
  frame.push_back(uint8_t(code >> 8));
  frame.push_back(uint8_t(data.size()));
  for (uint8_t byte : data) frame.push_back(byte);
  const uint16_t sum = frameSum(frame);
  frame.push_back(uint8_t(sum & 0xFF));
  frame.push_back(uint8_t(sum >> 8));
  return frame;
}

TStationLink::~TStationLink() { close(); }

bool TStationLink::open(const std::string& linkPath, std::string* error) {
  close();
  auto fail = [&](const std::string& what) {
    if (error) *error = what + ": " + std::strerror(errno);
    close();
    return false;
  };
  m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (m_master < 0) return fail("posix_openpt");
  if (::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) return fail("unlockpt");
  const char* slaveName = ::ptsname(m_master);
  if (slaveName == nullptr) return fail("ptsname");
  const std::string slave = slaveName;
  m_slave = ::open(slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (m_slave < 0) return fail("open " + slave);
  termios settings;
  if (::tcgetattr(m_slave, &settings) != 0) return fail("tcgetattr");
  ::cfmakeraw(&settings);
  if (::tcsetattr(m_slave, TCSANOW, &settings) != 0) return fail("tcsetattr");
  const std::string temporary = linkPath + ".new";
  ::unlink(temporary.c_str());
  if (::symlink(slave.c_str(), temporary.c_str()) != 0) return fail("symlink " + temporary);
  if (::rename(temporary.c_str(), linkPath.c_str()) != 0) return fail("rename " + linkPath);
  m_link = linkPath;
  const int flags = ::fcntl(m_master, F_GETFL);
  ::fcntl(m_master, F_SETFL, flags | O_NONBLOCK);
  return true;
}

void TStationLink::close() {
  if (!m_link.empty()) ::unlink(m_link.c_str());
  m_link.clear();
  if (m_slave >= 0) ::close(m_slave);
  if (m_master >= 0) ::close(m_master);
  m_slave = m_master = -1;
}

bool TStationLink::send(const TBytes& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(m_master, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += size_t(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    pollfd slot{m_master, POLLOUT, 0};
    if (::poll(&slot, 1, 1000) <= 0) return false;
  }
  return true;
}

bool TStationLink::read(size_t n, TBytes* out, int timeoutMs) {
  using clock = std::chrono::steady_clock;
  const auto deadline = clock::now() + std::chrono::milliseconds(timeoutMs);
  out->clear();
  while (out->size() < n) {
    uint8_t buffer[256];
    const ssize_t got = ::read(m_master, buffer, std::min(sizeof buffer, n - out->size()));
    if (got > 0) {
      out->insert(out->end(), buffer, buffer + got);
      continue;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
    if (left <= 0) return false;
    pollfd slot{m_master, POLLIN, 0};
    ::poll(&slot, 1, int(left));
  }
  return true;
}

size_t TStationLink::drain(int quietMs) {
  size_t discarded = 0;
  TBytes byte;
  while (read(1, &byte, quietMs)) ++discarded;
  return discarded;
}

}  // namespace teststation
