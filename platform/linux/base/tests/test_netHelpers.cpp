// Network interface helpers on the loopback interface and on a name that does not exist.
#include "platform/linux/base/src/sockets/netHelpers.h"

#include <doctest/doctest.h>

#include <algorithm>

TEST_SUITE("base") {
TEST_CASE("the loopback interface is listed with its kind - address and IPv4 address") {
  netInterfaceList list;
  bool listed = false;
  for (uint32_t i = 0; i < list.count(); ++i) listed = listed || std::string(list.entry(i).if_name) == "lo";
  CHECK(listed);
  CHECK(list.entry(list.count()).if_index == 0);
  CHECK(netGetInterfaceType("lo") == kNetTypeLoopback);
  CHECK(netGetMacAddress("lo") == std::vector<uint8_t>(6, 0));
  CHECK(netGetMacAddressString("lo", true) == "00:00:00:00:00:00");
  CHECK(netGetMacAddressString("lo", false) == "000000000000");
  uint8_t bytes[8];
  std::fill(bytes, bytes + 8, 0xAA);
  CHECK(netGetMacAddressBytes("lo", bytes));
  CHECK(bytes[6] == 0);
  CHECK(bytes[7] == 0);
  CHECK_FALSE(netIsWireless("lo"));
  CHECK(netInterfaceDump("lo", false).ipv4 == "127.0.0.1");
  bool found = false;
  for (const netInterfaceInfo& info : netListInterfaces()) {
    if (info.name == "lo") found = info.type == kNetTypeLoopback && info.hardwareAddress.size() == 6;
  }
  CHECK(found);
}

TEST_CASE("an interface that does not exist has no address and no kind") {
  const std::string name = "nozzlenone0";
  CHECK(netGetInterfaceType(name) == kNetTypeUnknown);
  CHECK(netGetMacAddress(name).empty());
  CHECK(netGetMacAddressString(name, true).empty());
  uint8_t bytes[8];
  CHECK_FALSE(netGetMacAddressBytes(name, bytes));
  CHECK(netInterfaceDump(name, false).ipv4.empty());
  ifreq request;
  CHECK_THROWS_AS(netGetHwAddr(request, name), FailedGetIfHwAddr);
  CHECK(netGetInterfaceType("a-name-much-longer-than-any-interface") == kNetTypeUnknown);
}
}
