// A loopback TCP port for a server program that a test starts.
//
// The port comes from below the kernel's ephemeral range, which connect() and bind(0) draw from:
// a port taken from that range and released at once (the usual trick) was at times handed to
// another test's client socket before the program bound it, and the program ended on a bind
// error while its test waited for it. Chosen at random, so that tests running at the same time
// seldom try the same one; a port something holds now is skipped.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <mutex>
#include <random>

namespace testport {

// The loopback address with a port (0: the kernel picks one at bind).
inline sockaddr_in loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  return address;
}

// True when a server could bind the loopback port now (with SO_REUSEADDR, as the programs bind).
inline bool bindable(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in address = loopback(port);
  const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return bound;
}

// One the kernel picks (bind to port 0): where no range below the ephemeral one is left.
inline int kernelPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  sockaddr_in address = loopback(0);
  socklen_t length = sizeof address;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  ::close(fd);
  return port;
}

// One generator for the whole program, not one per thread: thread-local data is carved out of the
// top of every thread's stack, and a Mersenne Twister takes 5000 bytes of it.
inline int randomInRange(int first, int last) {
  static std::mutex lock;
  static std::mt19937 random(std::random_device{}() ^ static_cast<unsigned>(::getpid()));
  std::lock_guard<std::mutex> guard(lock);
  return std::uniform_int_distribution<int>(first, last)(random);
}

inline int freeTcpPort() {
  int ephemeralFirst = 32768;
  std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
  range >> ephemeralFirst;
  const int last = ephemeralFirst - 1;
  const int first = last - 12000;
  if (first < 10000) return kernelPort();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const int port = randomInRange(first, last);
    if (bindable(port)) return port;
  }
  return kernelPort();
}

}  // namespace testport
