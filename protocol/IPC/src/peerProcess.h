// Who is at the other end of an accepted TCP connection: its address, and for a local peer the
// process that holds the socket, so that servers can log every peer they admit.
#pragma once

#include <sys/socket.h>

#include <string>

namespace ipcpeer {

// "127.0.0.1:40312" ("?" for an address family other than IPv4 and IPv6).
std::string addressText(const sockaddr_storage& address);
// The IPv4 or IPv6 loopback address (an IPv4 address mapped into IPv6 included).
bool isLoopback(const sockaddr_storage& address);
// The address without its port: "127.0.0.1", "::1".
std::string hostText(const sockaddr_storage& address);

struct TPeerProcess {
  int pid = 0;  // 0: not found
  int uid = -1;
  std::string name;
};

// The local process at the other end of a connected socket. SO_PEERCRED answers for sockets that
// carry credentials; a TCP socket carries none, so its peer is looked up in the kernel's TCP table
// (the entry whose local end is our peer's address) and the owner of that entry's socket inode.
TPeerProcess peerProcess(int fd);

// "127.0.0.1:40312, process 1234 (sim-camera), uid 0"; "process unknown" when it cannot be found.
std::string describePeer(int fd, const sockaddr_storage& address);

}  // namespace ipcpeer
