// Network interfaces: the name list, hardware addresses, the kind of an interface and its IP addresses.
#include "platform/linux/base/src/sockets/netHelpers.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ifaddrs.h>
#include <linux/if_arp.h>
#include <linux/if_link.h>
#include <linux/wireless.h>
#include <netdb.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
constexpr std::size_t kMacLength = 6;

void copyName(ifreq& request, const std::string& name) {
  // Interface names are at most IFNAMSIZ - 1 characters; the rest of the field stays NUL.
  std::strncpy(request.ifr_name, name.c_str(), IFNAMSIZ - 1);
}

const char* familyName(int family) {
  switch (family) {
    case AF_PACKET: return "AF_PACKET";
    case AF_INET: return "AF_INET";
    case AF_INET6: return "AF_INET6";
    default: return "???";
  }
}
}  // namespace

netInterfaceList::netInterfaceList() : m_list(if_nameindex()), m_count(0) {
  if (m_list != nullptr)
    while (m_list[m_count].if_index != 0) ++m_count;
}

netInterfaceList::~netInterfaceList() {
  if (m_list != nullptr) if_freenameindex(m_list);
}

struct if_nameindex netInterfaceList::entry(uint32_t index) const {
  static char empty[] = "";
  if (index >= m_count) return {0, empty};
  return m_list[index];
}

void netGetHwAddr(ifreq& request, const std::string& name) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  std::memset(&request, 0, sizeof request);
  copyName(request, name);
  const int result = ioctl(fd, SIOCGIFHWADDR, &request);
  const int error = result < 0 ? errno : 0;
  if (fd >= 0) close(fd);
  if (result < 0) throw FailedGetIfHwAddr(result, error);
}

std::vector<uint8_t> netGetMacAddress(const std::string& name) {
  ifreq request;
  try {
    netGetHwAddr(request, name);
  } catch (const FailedGetIfHwAddr&) {
    return {};
  }
  const auto* bytes = reinterpret_cast<const uint8_t*>(request.ifr_hwaddr.sa_data);
  return std::vector<uint8_t>(bytes, bytes + kMacLength);
}

bool netGetMacAddressBytes(const std::string& name, uint8_t (&buffer)[8]) {
  std::memset(buffer, 0, sizeof buffer);
  const std::vector<uint8_t> address = netGetMacAddress(name);
  if (address.empty()) return false;
  std::memcpy(buffer, address.data(), address.size());
  return true;
}

std::string netGetMacAddressString(const std::string& name, bool separators) {
  const std::vector<uint8_t> address = netGetMacAddress(name);
  std::string text;
  char part[4];
  for (std::size_t i = 0; i < address.size(); ++i) {
    if (separators && i != 0) text += ':';
    std::snprintf(part, sizeof part, "%02X", address[i]);
    text += part;
  }
  return text;
}

bool netIsWireless(const std::string& name) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  iwreq request;
  std::memset(&request, 0, sizeof request);
  std::strncpy(request.ifr_name, name.c_str(), IFNAMSIZ - 1);
  const bool wireless = ioctl(fd, SIOCGIWNAME, &request) == 0;
  if (fd >= 0) close(fd);
  return wireless;
}

uint32_t netGetInterfaceType(const std::string& name) {
  ifreq request;
  try {
    netGetHwAddr(request, name);
  } catch (const FailedGetIfHwAddr&) {
    return kNetTypeUnknown;
  }
  switch (request.ifr_hwaddr.sa_family) {
    case ARPHRD_CAN: return kNetTypeCan;
    case ARPHRD_LOOPBACK: return kNetTypeLoopback;
    case ARPHRD_ETHER: return netIsWireless(name) ? kNetTypeWireless : kNetTypeEthernet;
    default: return kNetTypeUnknown;
  }
}

std::vector<netInterfaceInfo> netListInterfaces() {
  std::vector<netInterfaceInfo> interfaces;
  netInterfaceList list;
  for (uint32_t i = 0; i < list.count(); ++i) {
    netInterfaceInfo info;
    info.name = list.entry(i).if_name;
    info.hardwareAddress = netGetMacAddress(info.name);
    info.type = netGetInterfaceType(info.name);
    interfaces.push_back(info);
  }
  return interfaces;
}

netAddresses netInterfaceDump(const std::string& name, bool print) {
  netAddresses addresses;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return addresses;
  for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    if (entry->ifa_addr == nullptr) continue;
    const int family = entry->ifa_addr->sa_family;
    if (print) std::printf("%-8s %s%d\n", entry->ifa_name, familyName(family), family);
    if (family == AF_INET || family == AF_INET6) {
      char host[NI_MAXHOST];
      const socklen_t length = family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
      if (getnameinfo(entry->ifa_addr, length, host, sizeof host, nullptr, 0, NI_NUMERICHOST) == 0) {
        if (print) std::printf("           address: <%s>\n", host);
        if (name == entry->ifa_name) (family == AF_INET ? addresses.ipv4 : addresses.ipv6) = host;
      }
    } else if (family == AF_PACKET && entry->ifa_data != nullptr && print) {
      const auto* stats = static_cast<const rtnl_link_stats*>(entry->ifa_data);
      std::printf("           tx_packets = %10u; rx_packets = %10u\n", stats->tx_packets, stats->rx_packets);
      std::printf("           tx_bytes   = %10u; rx_bytes   = %10u\n", stats->tx_bytes, stats->rx_bytes);
    }
  }
  freeifaddrs(list);
  return addresses;
}
