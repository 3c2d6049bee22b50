// The peer's address and user id of a connected socket.
#include "protocol/ISO11783/base/src/server/peerCredentials.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/linux/base/src/files/deviceRoot.h"

namespace {

// The owner of the peer's end of a TCP/IPv4 connection over loopback: its line in
// /proc/net/tcp has the peer's address as local and ours as remote.
bool tcpPeerUid(const sockaddr_in& peer, const sockaddr_in& own, uid_t& uid) {
  FILE* table = std::fopen(filefunc::devicePath("/proc/net/tcp").c_str(), "r");
  if (table == nullptr) return false;
  char line[512];
  bool found = false;
  if (std::fgets(line, sizeof line, table) == nullptr) {  // the header
    std::fclose(table);
    return false;
  }
  while (!found && std::fgets(line, sizeof line, table) != nullptr) {
    unsigned localAddress, localPort, remoteAddress, remotePort, state;
    unsigned long owner;
    // "  sl  local_address rem_address   st tx_queue:rx_queue tr:tm->when retrnsmt   uid ..."
    if (std::sscanf(line, " %*u: %8X:%4X %8X:%4X %2X %*X:%*X %*X:%*X %*X %lu", &localAddress, &localPort,
                    &remoteAddress, &remotePort, &state, &owner) != 6) {
      continue;
    }
    // The kernel prints the addresses as the 32-bit words they are in memory.
    if (localAddress == peer.sin_addr.s_addr && localPort == ntohs(peer.sin_port) &&
        remoteAddress == own.sin_addr.s_addr && remotePort == ntohs(own.sin_port)) {
      uid = static_cast<uid_t>(owner);
      found = true;
    }
  }
  std::fclose(table);
  return found;
}

}  // namespace

TPeerIdentity peerIdentity(int fd) {
  TPeerIdentity id;
  if (fd < 0) return id;
  sockaddr_storage peer{};
  socklen_t peerLength = sizeof peer;
  sockaddr_storage own{};
  socklen_t ownLength = sizeof own;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&own), &ownLength) != 0) {
    return id;
  }
  if (peer.ss_family == AF_UNIX) {
    ucred cred{};
    socklen_t length = sizeof cred;
    id.loopback = true;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) == 0) {
      id.uidKnown = true;
      id.uid = cred.uid;
    }
    return id;
  }
  if (peer.ss_family == AF_INET && own.ss_family == AF_INET) {
    const sockaddr_in& p = reinterpret_cast<const sockaddr_in&>(peer);
    const sockaddr_in& o = reinterpret_cast<const sockaddr_in&>(own);
    id.loopback = (ntohl(p.sin_addr.s_addr) >> 24) == 127;
    if (id.loopback) id.uidKnown = tcpPeerUid(p, o, id.uid);
    return id;
  }
  if (peer.ss_family == AF_INET6) {
    const sockaddr_in6& p = reinterpret_cast<const sockaddr_in6&>(peer);
    id.loopback = IN6_IS_ADDR_LOOPBACK(&p.sin6_addr);
  }
  return id;
}
