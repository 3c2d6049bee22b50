// Network interfaces: the name list, hardware addresses, the kind of an interface and its IP addresses.
#pragma once

#include <net/if.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// The hardware-address request for an interface failed.
class FailedGetIfHwAddr : public std::runtime_error {
public:
  FailedGetIfHwAddr(int result, int error) : std::runtime_error("FailedGetIfHwAddr"), m_result(result), m_error(error) {}
  int result() const { return m_result; }
  int error() const { return m_error; }

private:
  int m_result;
  int m_error;
};

// Every interface of the system, as if_nameindex lists them.
class netInterfaceList {
public:
  netInterfaceList();
  ~netInterfaceList();
  netInterfaceList(const netInterfaceList&) = delete;
  netInterfaceList& operator=(const netInterfaceList&) = delete;

  uint32_t count() const { return m_count; }
  // {index, name}; {0, ""} beyond the end.
  struct if_nameindex entry(uint32_t index) const;

private:
  struct if_nameindex* m_list;
  uint32_t m_count;
};

enum : uint32_t {
  kNetTypeUnknown = 0,
  kNetTypeLoopback = 1,
  kNetTypeWireless = 2,
  kNetTypeEthernet = 3,
  kNetTypeCan = 4,
};

struct netInterfaceInfo {
  std::string name;
  std::vector<uint8_t> hardwareAddress;
  uint32_t type = kNetTypeUnknown;
};

struct netAddresses {
  std::string ipv4;
  std::string ipv6;
};

// Fills the request with the SIOCGIFHWADDR answer; throws FailedGetIfHwAddr on failure.
void netGetHwAddr(ifreq& request, const std::string& name);
// The 6 hardware-address bytes; empty when they cannot be read.
std::vector<uint8_t> netGetMacAddress(const std::string& name);
// Zeros, then the hardware-address bytes from the start; true when an address was found.
bool netGetMacAddressBytes(const std::string& name, uint8_t (&buffer)[8]);
// Upper-case hex, ":" between bytes with separators; empty when it cannot be read.
std::string netGetMacAddressString(const std::string& name, bool separators);
bool netIsWireless(const std::string& name);
uint32_t netGetInterfaceType(const std::string& name);
std::vector<netInterfaceInfo> netListInterfaces();
// The numeric IPv4 and IPv6 address of the interface; with print, a summary of every interface
// on standard output.
netAddresses netInterfaceDump(const std::string& name, bool print);
