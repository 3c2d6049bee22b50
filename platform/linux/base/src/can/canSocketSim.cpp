// The CAN socket's simulator back-end: a SOCK_SEQPACKET connection to the bus hub (sim-canhub).
#include "platform/linux/base/src/can/canSimWire.h"
#include "platform/linux/base/src/can/canSocket.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

namespace libbase {

namespace {

// The participant's share of the transmit queue: the kernel doubles the value, which leaves room
// for about eleven frames, and a control message of all 512 filters still fits in one datagram.
constexpr int kSendBufferBytes = 4096;

class TSimCanSocket : public TCanSocket {
public:
  TSimCanSocket(const std::string& name, int fd) : TCanSocket(name, true, fd) {}
  ~TSimCanSocket() override {
    if (m_deadWriteEnd >= 0) ::close(m_deadWriteEnd);
  }

protected:
  bool applyFilters(const std::vector<can_filter>& filters) override {
    return sendControl(kSimCanSetFilters, static_cast<uint32_t>(filters.size()), filters.data(),
                       filters.size() * sizeof(can_filter));
  }
  bool applyErrorMask(can_err_mask_t mask) override { return sendControl(kSimCanSetErrorMask, mask, nullptr, 0); }
  bool applyReceiveOwn(bool on) override { return sendControl(kSimCanSetRecvOwn, on ? 1u : 0u, nullptr, 0); }

  TCanResult readFrame(can_frame& frame) override {
    if (isDown()) return waitWhileDown();
    // Room for more than a frame, so that a datagram of another size is seen as such, not cut.
    unsigned char buffer[64];
    for (;;) {
      const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
      if (n == static_cast<ssize_t>(sizeof frame)) {
        ::memcpy(&frame, buffer, sizeof frame);
        return succeed();
      }
      if (n == 0) return goDown();
      if (n > 0) return fail(TCanResult::Short, EMSGSIZE);
      const int error = errno;
      if (error == EINTR) continue;
      if (error == EAGAIN || error == EWOULDBLOCK) return fail(TCanResult::Timeout, error);
      if (error == ECONNRESET || error == ENOTCONN) return goDown();
      return fail(TCanResult::Failed, error);
    }
  }

  TCanResult writeFrame(const can_frame& frame) override {
    if (isDown()) return fail(TCanResult::Down, ENETDOWN);
    for (;;) {
      // Never wait for room: the hub holds a sender back as a full transmit queue does, and the
      // kernel answers that with ENOBUFS.
      const ssize_t n = ::send(m_fd, &frame, sizeof frame, MSG_DONTWAIT | MSG_NOSIGNAL);
      if (n == static_cast<ssize_t>(sizeof frame)) return succeed();
      if (n >= 0) return fail(TCanResult::Short, EMSGSIZE);
      const int error = errno;
      if (error == EINTR) continue;
      if (error == EAGAIN || error == EWOULDBLOCK || error == ENOBUFS) return fail(TCanResult::NoBuffers, ENOBUFS);
      if (error == EPIPE || error == ECONNRESET || error == ENOTCONN) return goDown();
      return fail(TCanResult::Failed, error);
    }
  }

private:
  bool sendControl(uint32_t type, uint32_t value, const void* extra, size_t extraLength) {
    if (isDown()) {
      fail(TCanResult::Down, ENETDOWN);
      return false;
    }
    unsigned char message[kSimCanMaxControl];
    const SimCanControlHeader header{kSimCanControlMagic, type, value};
    if (sizeof header + extraLength > sizeof message) {
      fail(TCanResult::Failed, EINVAL);
      return false;
    }
    ::memcpy(message, &header, sizeof header);
    if (extraLength > 0) ::memcpy(message + sizeof header, extra, extraLength);
    // A setting queues behind the frames already written, so it applies from the next frame on.
    for (;;) {
      const ssize_t n = ::send(m_fd, message, sizeof header + extraLength, MSG_NOSIGNAL);
      if (n == static_cast<ssize_t>(sizeof header + extraLength)) {
        succeed();
        return true;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EPIPE || errno == ECONNRESET)) {
        goDown();
      } else {
        fail(TCanResult::Failed, n < 0 ? errno : EMSGSIZE);
      }
      return false;
    }
  }

  bool isDown() const { return m_down.load(std::memory_order_acquire); }

  // The hub has gone: like a raw socket whose interface vanished, the socket reports it once and
  // then never becomes readable again. A pipe that never carries data takes over the descriptor
  // number, so a caller polling fd() does not spin on the closed connection.
  TCanResult goDown() {
    std::lock_guard<std::mutex> guard(m_downLock);
    if (m_deadWriteEnd < 0) {
      int ends[2];
      if (::pipe2(ends, O_CLOEXEC) == 0) {
        ::dup3(ends[0], m_fd, O_CLOEXEC);
        ::close(ends[0]);
        m_deadWriteEnd = ends[1];
      }
      m_down.store(true, std::memory_order_release);
    }
    return fail(TCanResult::Down, ENETDOWN);
  }

  TCanResult waitWhileDown() {
    pollfd entry{m_fd, POLLIN, 0};
    const int timeout = m_timeoutMs == 0 ? -1 : static_cast<int>(m_timeoutMs);
    while (::poll(&entry, 1, timeout) < 0 && errno == EINTR) {
    }
    return fail(TCanResult::Timeout, EAGAIN);
  }

  std::mutex m_downLock;
  std::atomic<bool> m_down{false};
  int m_deadWriteEnd = -1;  // guarded by m_downLock
};

}  // namespace

std::unique_ptr<TCanSocket> TCanSocket::openSimulated(const std::string& folder, const std::string& ifname,
                                                      std::string* error) {
  std::string ignored;
  std::string& reason = error != nullptr ? *error : ignored;
  if (!validInterfaceName(ifname)) {
    reason = "'" + ifname + "': not a valid CAN interface name";
    return nullptr;
  }
  const std::string path = folder + "/" + ifname;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (folder.empty() || path.size() >= sizeof address.sun_path) {
    reason = ifname + ": simulated bus path '" + path + "' is empty or too long";
    return nullptr;
  }
  ::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    reason = ifname + ": socket: " + ::strerror(errno);
    return nullptr;
  }
  const int sendBuffer = kSendBufferBytes;
  ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
  int rc;
  do {
    rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    const int e = errno;
    reason = (e == ENOENT || e == ECONNREFUSED)
                 ? ifname + ": no such CAN interface (no simulated bus at " + path + ")"
                 : ifname + ": connect to simulated bus " + path + ": " + ::strerror(e);
    ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<TCanSocket>(new TSimCanSocket(ifname, fd));
}

}  // namespace libbase
