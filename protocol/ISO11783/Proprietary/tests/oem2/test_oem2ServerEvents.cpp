// The OEM2 server of a program posts each notification as the event its table gives, at the
// table's priority; kinds without an event post nothing.
#include <doctest/doctest.h>

#include <vector>

#include "base/src/events/eventQueue.h"
#include "protocol/ISO11783/Proprietary/src/oem2/oem2ServerEvents.h"
#include "protocol/ISO11783/Proprietary/tests/oem2/oem2TestSupport.h"

using namespace oem2test;

namespace {
std::vector<std::pair<uint32_t, uint32_t>> g_events;
}

TEST_SUITE("bridge") {

TEST_CASE("The server's events are the program's numbers with the address as parameter") {
  g_events.clear();
  eventSetHandler([](uint32_t event, uint32_t parameter) { g_events.emplace_back(event, parameter); });
  TFakeHost host;
  addPeers(host);
  IsoFriendly::TOem2ServerEvents table;
  table.numbers[IsoFriendly::Oem2Server::NotifyConnected] = 501;
  table.numbers[IsoFriendly::Oem2Server::NotifyInterfaceVersionReq] = 503;
  table.priority = 1;
  {
    IsoFriendly::Oem2Server_VLevents server("OEM2", &host, table);
    eventPost(2, 999, 0);  // posted first, served after the server's events at priority 1
    server.notify(IsoFriendly::Oem2Server::NotifyConnected, kClient);
    server.notify(IsoFriendly::Oem2Server::NotifyDisconnected, 7);  // no number: nothing
    server.notify(200, 7);                                            // no such kind
    server.notify(IsoFriendly::Oem2Server::NotifyInterfaceVersionReq, kClient);
    for (int i = 0; i < 3; ++i) eventDispatch();
  }
  eventSetHandler(nullptr);
  CHECK(g_events == std::vector<std::pair<uint32_t, uint32_t>>{{501, kClient}, {503, kClient}, {999, 0}});
}

}
