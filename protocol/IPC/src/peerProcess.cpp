// Peer address texts and the lookup of a local peer's process.
#include "protocol/IPC/src/peerProcess.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <strings.h>

namespace ipcpeer {

std::string hostText(const sockaddr_storage& address) {
  char host[INET6_ADDRSTRLEN] = "?";
  if (address.ss_family == AF_INET)
    ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(&address)->sin_addr, host, sizeof host);
  else if (address.ss_family == AF_INET6)
    ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(&address)->sin6_addr, host, sizeof host);
  return host;
}

std::string addressText(const sockaddr_storage& address) {
  unsigned port = 0;
  if (address.ss_family == AF_INET) port = ntohs(reinterpret_cast<const sockaddr_in*>(&address)->sin_port);
  if (address.ss_family == AF_INET6) port = ntohs(reinterpret_cast<const sockaddr_in6*>(&address)->sin6_port);
  return hostText(address) + ":" + std::to_string(port);
}

bool isLoopback(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET)
    return (ntohl(reinterpret_cast<const sockaddr_in*>(&address)->sin_addr.s_addr) >> 24) == 127;
  if (address.ss_family == AF_INET6) {
    const in6_addr& a = reinterpret_cast<const sockaddr_in6*>(&address)->sin6_addr;
    if (IN6_IS_ADDR_LOOPBACK(&a)) return true;
    return IN6_IS_ADDR_V4MAPPED(&a) && a.s6_addr[12] == 127;
  }
  return false;
}

namespace {

// An IPv4 end as /proc/net/tcp prints it: the address word in host order, then the port.
std::string tcpTableEnd(const sockaddr_in& end) {
  char text[32];
  std::snprintf(text, sizeof text, "%08X:%04X", static_cast<unsigned>(end.sin_addr.s_addr),
                static_cast<unsigned>(ntohs(end.sin_port)));
  return text;
}

// The process that holds the socket inode: the first /proc/<pid>/fd entry that names it.
int ownerOfInode(const std::string& inode) {
  const std::string proc = "/proc";
  const std::string wanted = "socket:[" + inode + "]";
  DIR* processes = ::opendir(proc.c_str());
  if (processes == nullptr) return 0;
  int owner = 0;
  while (owner == 0) {
    const dirent* process = ::readdir(processes);
    if (process == nullptr) break;
    const std::string pid = process->d_name;
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string fdFolder = proc + "/" + pid + "/fd";
    DIR* fds = ::opendir(fdFolder.c_str());
    if (fds == nullptr) continue;
    while (const dirent* fd = ::readdir(fds)) {
      char target[64] = {};
      const std::string link = fdFolder + "/" + fd->d_name;
      const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
      if (n > 0 && wanted == std::string(target, static_cast<size_t>(n))) {
        owner = std::atoi(pid.c_str());
        break;
      }
    }
    ::closedir(fds);
  }
  ::closedir(processes);
  return owner;
}

}  // namespace

TPeerProcess peerProcess(int fd) {
  TPeerProcess result;
  ucred credentials{};
  socklen_t length = sizeof credentials;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 && credentials.pid > 0) {
    result.pid = credentials.pid;
    result.uid = static_cast<int>(credentials.uid);
  } else {
    sockaddr_storage local{};
    sockaddr_storage remote{};
    socklen_t localLength = sizeof local;
    socklen_t remoteLength = sizeof remote;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) != 0 ||
        ::getpeername(fd, reinterpret_cast<sockaddr*>(&remote), &remoteLength) != 0 || local.ss_family != AF_INET ||
        remote.ss_family != AF_INET)
      return result;
    // The peer's own socket: its local end is our remote end, and the other way round.
    const std::string peerEnd = tcpTableEnd(*reinterpret_cast<const sockaddr_in*>(&remote));
    const std::string ourEnd = tcpTableEnd(*reinterpret_cast<const sockaddr_in*>(&local));
    // The live kernel's tables, never a test's fake device tree: they describe this very socket.
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);  // the heading
    std::string inode;
    while (inode.empty() && std::getline(table, line)) {
      std::istringstream fields(line);
      std::string slot, localField, remoteField, state, queues, timer, retransmits, timeout;
      int uid = -1;
      fields >> slot >> localField >> remoteField >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
      if (!fields || strcasecmp(localField.c_str(), peerEnd.c_str()) != 0 ||
          strcasecmp(remoteField.c_str(), ourEnd.c_str()) != 0) {
        inode.clear();
        continue;
      }
      result.uid = uid;
    }
    if (inode.empty() || inode == "0") return result;
    result.pid = ownerOfInode(inode);
  }
  if (result.pid > 0) {
    std::ifstream comm("/proc/" + std::to_string(result.pid) + "/comm");
    std::getline(comm, result.name);
  }
  return result;
}

std::string describePeer(int fd, const sockaddr_storage& address) {
  const TPeerProcess process = peerProcess(fd);
  std::string text = addressText(address) + ", ";
  if (process.pid > 0)
    text += "process " + std::to_string(process.pid) + " (" + process.name + ")";
  else
    text += "process unknown";
  if (process.uid >= 0) text += ", uid " + std::to_string(process.uid);
  return text;
}

}  // namespace ipcpeer
