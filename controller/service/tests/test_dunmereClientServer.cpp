// The nozzle library's Dunmere client against the controller's Dunmere server: what the server
// pushes and reports fills the client's cache as the client reads the catalogue.
#include <doctest/doctest.h>

#include <string>

#include "controller/service/src/ipc/dunmereServer.h"
#include "implment/pulsara/src/dunmere/dunmereClient.h"
#include "platform/linux/base/tests/socketTestPeers.h"
#include "sim/ctrl-harness/memoryHandler.h"

using sockettest::waitUntil;

TEST_SUITE("ctrl") {

TEST_CASE("the client's cache follows the server's push and its reports") {
  ctrlharness::MemoryHandler handler(2);
  handler.setReady(true);
  handler.setValue(Dunmere::Msg::Orientation, 3);
  Dunmere::DunmereServer server(0, 2, handler);
  handler.setServer(&server);
  REQUIRE(server.startServer(false));

  Dunmere::DunmereClient client(server.getPort());
  REQUIRE(client.connectSocket());
  REQUIRE(waitUntil([&] { return client.getPulsaraReadyStatus() == 1; }));
  CHECK(client.getServerSerialNumber() == "test serial number");
  CHECK(client.getNozzleSpacing() == 50);
  CHECK(client.getHighAmpsLimit() == 1200);
  CHECK(client.getSwitchPointToDouble() == 22);
  CHECK(client.getOrientation() == 3);
  CHECK(client.getTargetPressureRangeMin() == 2000);
  CHECK(client.getTargetPressureRangeMax() == 4000);
  for (uint8_t boom = 0; boom < 2; ++boom) {
    CAPTURE(int(boom));
    CHECK(client.getBoomSectionCount(boom) == 3);
    CHECK(client.getBoomLocationCount(boom) == 12);
    CHECK(client.getLocationsPerSection(boom) == std::vector<uint16_t>{4, 4, 4});
    CHECK(client.getBoomModuleCount(boom) == 2);
    CHECK(client.getBoomDriverCount(boom) == 6);
    CHECK(client.getBoomInterfaceVersion(boom, 0) == "BIM 2.04");
    CHECK(client.getBoomSectionStatus(boom).size() == 1);
  }
  CHECK(client.getHasAccelerometer() == 1);

  // A change by the client comes back as the report to every client, this one included.
  client.setNozzleSpacing(75);
  CHECK(waitUntil([&] { return client.getNozzleSpacing() == 75; }));
  client.setLocationsPerSection(1, 0xFFFF, 6);
  CHECK(waitUntil([&] { return client.getLocationsPerSection(1) == std::vector<uint16_t>{6, 6, 6}; }));
  CHECK(waitUntil([&] { return client.getBoomLocationCount(1) == 18; }));
  server.broadcastMessage1145(0, 11, 3, 5);
  CHECK(waitUntil([&] { return client.getAlarmStatus(11).isRaised(); }));
  client.closeSocket(false);
}

}  // TEST_SUITE
