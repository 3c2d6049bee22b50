// The CAN socket's common part: back-end selection, argument checks, results; and the kernel back-end.
#include "platform/linux/base/src/can/canSocket.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/can/raw.h>
#include <net/if.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>

namespace libbase {

const char* canResultText(TCanResult result) {
  switch (result) {
    case TCanResult::Ok: return "ok";
    case TCanResult::Timeout: return "timeout";
    case TCanResult::NoBuffers: return "no buffers";
    case TCanResult::Again: return "would block";
    case TCanResult::Short: return "short record";
    case TCanResult::Down: return "interface down";
    case TCanResult::Failed: return "failed";
  }
  return "unknown";
}

TCanSocket::TCanSocket(std::string name, bool simulated, int fd)
    : m_name(std::move(name)), m_simulated(simulated), m_fd(fd) {}

TCanSocket::~TCanSocket() {
  if (m_fd >= 0) ::close(m_fd);
}

bool TCanSocket::simulatorSelected() { return !simulatorFolder().empty(); }

std::string TCanSocket::simulatorFolder() {
  const char* folder = std::getenv("SIMCAN_DIR");
  return folder != nullptr ? std::string(folder) : std::string();
}

bool TCanSocket::validInterfaceName(const std::string& ifname) {
  return !ifname.empty() && ifname.size() < IFNAMSIZ && ifname.find('/') == std::string::npos &&
         ifname.find('\0') == std::string::npos && ifname != "." && ifname != "..";
}

std::unique_ptr<TCanSocket> TCanSocket::open(const std::string& ifname, std::string* error) {
  const std::string folder = simulatorFolder();
  if (!folder.empty()) return openSimulated(folder, ifname, error);
  return openKernel(ifname, error);
}

TCanResult TCanSocket::fail(TCanResult result, int error) {
  m_lastError = error;
  errno = error;
  return result;
}

TCanResult TCanSocket::succeed() {
  m_lastError = 0;
  return TCanResult::Ok;
}

bool TCanSocket::setOption(int level, int option, const void* value, unsigned length) {
  if (::setsockopt(m_fd, level, option, value, length) == 0) {
    m_lastError = 0;
    return true;
  }
  m_lastError = errno;
  return false;
}

bool TCanSocket::setFilters(const std::vector<can_filter>& filters) {
  if (filters.size() > CAN_RAW_FILTER_MAX) {
    fail(TCanResult::Failed, EINVAL);
    return false;
  }
  return applyFilters(filters);
}

bool TCanSocket::setErrorMask(can_err_mask_t mask) { return applyErrorMask(mask & CAN_ERR_MASK); }

bool TCanSocket::setReceiveOwn(bool on) { return applyReceiveOwn(on); }

bool TCanSocket::setReceiveTimeout(uint32_t ms) {
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(ms / 1000);
  tv.tv_usec = static_cast<suseconds_t>((ms % 1000) * 1000);
  if (!setOption(SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv)) return false;
  m_timeoutMs = ms;
  return true;
}

TCanResult TCanSocket::read(can_frame& frame) { return readFrame(frame); }

TCanResult TCanSocket::write(const can_frame& frame) {
  if (frame.len > CAN_MAX_DLEN || (frame.can_id & CAN_ERR_FLAG) != 0) return fail(TCanResult::Failed, EINVAL);
  return writeFrame(frame);
}

namespace {

// The kernel's raw CAN socket bound to one interface.
class TKernelCanSocket : public TCanSocket {
public:
  TKernelCanSocket(const std::string& name, int fd) : TCanSocket(name, false, fd) {}

protected:
  bool applyFilters(const std::vector<can_filter>& filters) override {
    return setOption(SOL_CAN_RAW, CAN_RAW_FILTER, filters.empty() ? nullptr : filters.data(),
                     static_cast<unsigned>(filters.size() * sizeof(can_filter)));
  }
  bool applyErrorMask(can_err_mask_t mask) override {
    return setOption(SOL_CAN_RAW, CAN_RAW_ERR_FILTER, &mask, sizeof mask);
  }
  bool applyReceiveOwn(bool on) override {
    const int flag = on ? 1 : 0;
    return setOption(SOL_CAN_RAW, CAN_RAW_RECV_OWN_MSGS, &flag, sizeof flag);
  }

  TCanResult readFrame(can_frame& frame) override {
    for (;;) {
      const ssize_t n = ::read(m_fd, &frame, sizeof frame);
      if (n == static_cast<ssize_t>(sizeof frame)) return succeed();
      if (n >= 0) return fail(TCanResult::Short, EMSGSIZE);
      const int error = errno;
      if (error == EINTR) continue;
      if (error == EAGAIN || error == EWOULDBLOCK) return fail(TCanResult::Timeout, error);
      if (error == ENETDOWN || error == ENODEV) return fail(TCanResult::Down, error);
      return fail(TCanResult::Failed, error);
    }
  }

  TCanResult writeFrame(const can_frame& frame) override {
    for (;;) {
      const ssize_t n = ::write(m_fd, &frame, sizeof frame);
      if (n == static_cast<ssize_t>(sizeof frame)) return succeed();
      if (n >= 0) return fail(TCanResult::Short, EMSGSIZE);
      const int error = errno;
      if (error == EINTR) continue;
      if (error == ENOBUFS) return fail(TCanResult::NoBuffers, error);
      if (error == EAGAIN || error == EWOULDBLOCK) return fail(TCanResult::Again, error);
      if (error == ENETDOWN || error == ENODEV) return fail(TCanResult::Down, error);
      return fail(TCanResult::Failed, error);
    }
  }
};

std::string withReason(const std::string& ifname, const char* step, int error) {
  return ifname + ": " + step + ": " + ::strerror(error);
}

}  // namespace

std::unique_ptr<TCanSocket> TCanSocket::openKernel(const std::string& ifname, std::string* error) {
  std::string ignored;
  std::string& reason = error != nullptr ? *error : ignored;
  if (!validInterfaceName(ifname)) {
    reason = "'" + ifname + "': not a valid CAN interface name";
    return nullptr;
  }
  const int fd = ::socket(PF_CAN, SOCK_RAW | SOCK_CLOEXEC, CAN_RAW);
  if (fd < 0) {
    reason = withReason(ifname, "no CAN support (socket PF_CAN)", errno);
    return nullptr;
  }
  ifreq request{};
  ::strncpy(request.ifr_name, ifname.c_str(), IFNAMSIZ - 1);
  if (::ioctl(fd, SIOCGIFINDEX, &request) != 0) {
    const int e = errno;
    reason = e == ENODEV ? ifname + ": no such CAN interface" : withReason(ifname, "interface lookup", e);
    ::close(fd);
    return nullptr;
  }
  sockaddr_can address{};
  address.can_family = AF_CAN;
  address.can_ifindex = request.ifr_ifindex;
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    reason = withReason(ifname, "bind", errno);
    ::close(fd);
    return nullptr;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    reason = withReason(ifname, "blocking mode", errno);
    ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<TCanSocket>(new TKernelCanSocket(ifname, fd));
}

}  // namespace libbase
