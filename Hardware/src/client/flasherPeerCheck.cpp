// The peer check of the flasher client on the kernel's TCP socket tables and descriptor folders.
#include "Hardware/src/client/flasherPeerCheck.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include "platform/linux/base/src/files/deviceRoot.h"

namespace CANFlasher {

namespace {

constexpr int kEstablished = 1;

struct TEndpoint {
  uint8_t address[16] = {};
  bool v6 = false;
  unsigned port = 0;
  bool operator==(const TEndpoint& other) const {
    return v6 == other.v6 && port == other.port && std::memcmp(address, other.address, 16) == 0;
  }
};

struct TSocketEntry {
  TEndpoint local;
  TEndpoint remote;
  int state = 0;
  unsigned long uid = 0;
  unsigned long inode = 0;
};

// "0100007F:A131" (IPv4) or 32 hexadecimal digits and the port (IPv6): the kernel prints each
// 32-bit word of the address in the machine's byte order.
bool parseEndpoint(const std::string& text, bool v6, TEndpoint& out) {
  const size_t colon = text.find(':');
  const size_t digits = v6 ? 32 : 8;
  if (colon != digits || text.size() <= colon + 1) return false;
  out.v6 = v6;
  for (size_t word = 0; word < digits / 8; ++word) {
    char* end = nullptr;
    const std::string part = text.substr(word * 8, 8);
    const uint32_t value = static_cast<uint32_t>(std::strtoul(part.c_str(), &end, 16));
    if (end == nullptr || *end != '\0') return false;
    std::memcpy(out.address + word * 4, &value, 4);
  }
  char* end = nullptr;
  out.port = static_cast<unsigned>(std::strtoul(text.c_str() + colon + 1, &end, 16));
  return end != nullptr && *end == '\0';
}

void readTable(const std::string& path, bool v6, std::vector<TSocketEntry>& entries) {
  std::ifstream in(filefunc::devicePath(path));
  std::string line;
  std::getline(in, line);  // the heading
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
    if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode))
      continue;
    TSocketEntry entry;
    if (!parseEndpoint(local, v6, entry.local) || !parseEndpoint(remote, v6, entry.remote)) continue;
    entry.state = static_cast<int>(std::strtol(state.c_str(), nullptr, 16));
    entry.uid = std::strtoul(uid.c_str(), nullptr, 10);
    entry.inode = std::strtoul(inode.c_str(), nullptr, 10);
    entries.push_back(entry);
  }
}

// The socket inodes that the process holds open ("self" for this one).
std::set<unsigned long> socketInodes(const std::string& process) {
  std::set<unsigned long> inodes;
  const std::string folder = filefunc::devicePath("/proc/" + process + "/fd");
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return inodes;
  while (const dirent* entry = ::readdir(dir)) {
    char target[64] = {};
    const std::string link = folder + "/" + entry->d_name;
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
    if (length <= 0) continue;
    unsigned long inode = 0;
    if (std::sscanf(target, "socket:[%lu]", &inode) == 1) inodes.insert(inode);
  }
  ::closedir(dir);
  return inodes;
}

bool isLoopback(const uint8_t* address, bool v6) {
  if (!v6) return address[0] == 127;
  static const uint8_t kLoopback6[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  static const uint8_t kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
  if (std::memcmp(address, kLoopback6, 16) == 0) return true;
  return std::memcmp(address, kMapped, 12) == 0 && address[12] == 127;
}

}  // namespace

TPeerCheck checkLoopbackPeer(int port, pid_t expectedPid) {
  std::vector<TSocketEntry> entries;
  readTable("/proc/net/tcp", false, entries);
  readTable("/proc/net/tcp6", true, entries);
  const std::set<unsigned long> mine = socketInodes("self");
  std::set<unsigned long> theirs;
  if (expectedPid > 0) theirs = socketInodes(std::to_string(expectedPid));

  bool found = false;
  for (const TSocketEntry& ours : entries) {
    if (ours.inode == 0 || mine.count(ours.inode) == 0) continue;
    if (ours.state != kEstablished || ours.remote.port != static_cast<unsigned>(port)) continue;
    if (!isLoopback(ours.remote.address, ours.remote.v6)) continue;
    const TSocketEntry* peer = nullptr;
    for (const TSocketEntry& entry : entries) {
      if (entry.local == ours.remote && entry.remote == ours.local) peer = &entry;
    }
    // Not in the table yet, or still waiting in the listen backlog (no inode until accepted).
    if (peer == nullptr || peer->inode == 0) return TPeerCheck::NotFound;
    if (peer->uid != static_cast<unsigned long>(::getuid()) && peer->uid != 0) return TPeerCheck::WrongUser;
    if (expectedPid > 0 && theirs.count(peer->inode) == 0) return TPeerCheck::WrongProcess;
    found = true;
  }
  return found ? TPeerCheck::Verified : TPeerCheck::NotFound;
}

const char* peerCheckText(TPeerCheck result) {
  switch (result) {
    case TPeerCheck::Verified: return "verified";
    case TPeerCheck::NotFound: return "no connection taken by the server";
    case TPeerCheck::WrongUser: return "the server runs as another user";
    case TPeerCheck::WrongProcess: return "the server is not the process this client started";
  }
  return "unknown";
}

bool isLoopbackHost(const std::string& host) {
  const std::string name = host.empty() ? std::string("127.0.0.1") : host;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* results = nullptr;
  if (::getaddrinfo(name.c_str(), nullptr, &hints, &results) != 0 || results == nullptr) return false;
  bool loopback = true;
  for (const addrinfo* r = results; r != nullptr; r = r->ai_next) {
    if (r->ai_family == AF_INET) {
      const auto* in = reinterpret_cast<const sockaddr_in*>(r->ai_addr);
      uint8_t bytes[4];
      std::memcpy(bytes, &in->sin_addr, 4);
      loopback = loopback && isLoopback(bytes, false);
    } else if (r->ai_family == AF_INET6) {
      const auto* in6 = reinterpret_cast<const sockaddr_in6*>(r->ai_addr);
      loopback = loopback && isLoopback(in6->sin6_addr.s6_addr, true);
    } else {
      loopback = false;
    }
  }
  ::freeaddrinfo(results);
  return loopback;
}

}  // namespace CANFlasher
