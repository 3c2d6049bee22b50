// Client of the CAN hub's control socket: one command datagram out, one reply datagram back.
#pragma once

#include <errno.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/linux/base/src/can/canSimWire.h"

namespace simcan {

// Sends command (for example "can0 drop 1" or "status") to the hub serving folder and returns
// its reply ("ok ..." or "error ..."). An empty string when the hub cannot be reached or does not
// answer within timeoutMs.
inline std::string hubControl(const std::string& folder, const std::string& command, int timeoutMs = 2000) {
  const std::string path = folder + "/" + libbase::kSimCanControlName;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path || command.empty() || command.size() > 1000) return std::string();
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::string();
  std::string reply;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
      ::send(fd, command.data(), command.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(command.size())) {
    pollfd entry{fd, POLLIN, 0};
    int ready;
    do {
      ready = ::poll(&entry, 1, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    if (ready > 0) {
      std::string buffer(1 << 16, '\0');
      const ssize_t n = ::recv(fd, &buffer[0], buffer.size(), 0);
      if (n > 0) reply.assign(buffer, 0, static_cast<size_t>(n));
    }
  }
  ::close(fd);
  return reply;
}

}  // namespace simcan
