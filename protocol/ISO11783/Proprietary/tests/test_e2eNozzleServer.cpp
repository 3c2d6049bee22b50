// End to end on the simulated bus through glenrick: a proprietary client (sim-propclient)
// against the nozzle server, and the tractor peer (sim-tractor) against the tractor data.
#include <doctest/doctest.h>

#include "protocol/ISO11783/Proprietary/src/pulsara/IsoPropPulsaraServerObject_VLevents.h"
#include "protocol/ISO11783/Proprietary/tests/terminalNode.h"
#include "protocol/ISO11783/base/src/muxnetman/netmanIsobusMux.h"
#include "protocol/ISO11783/base/src/sysdata/IsoSysData.h"
#include "protocol/ISO11783/base/src/tecu/tecudata.h"

namespace {

constexpr uint32_t kFirstEvent = 109;
// The terminal's NAME: the maker's manufacturer code, self-configurable.
const TIsoName kTerminalName(0xA00C8000u, (static_cast<uint32_t>(ISO_DEFAULT_OWN_MANUFACTURER_CODE) << 21) | 0x26u);

int lines(const std::string& text, const std::string& needle) {
  int n = 0;
  for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

}  // namespace

TEST_SUITE("e2e") {

TEST_CASE("a proprietary client connects through glenrick - is supervised and its messages become events") {
  isoSetOwnManufacturerCode(ISO_DEFAULT_OWN_MANUFACTURER_CODE);
  e2e::TTerminalNode node;
  REQUIRE(node.hub.running());
  REQUIRE(node.up(kTerminalName, 0x26));
  e2e::TEventRecorder events;
  IsoProp::PulsaraServer_VLevents server(&node.host, kFirstEvent);
  server.setServerCapabilities(8, 4, 0);

  e2e::TChild client("sim-propclient", {"--alive", "300", "can0"}, node.file("propclient.log"));
  REQUIRE(client.waitOutput("announces itself"));
  REQUIRE(events.waitCount(kFirstEvent + 0, 1));  // connected
  REQUIRE(client.waitOutput(" C9 CF 00"));
  REQUIRE(client.waitOutput(" 06 08 04 00"));  // the server's capabilities

  client.say("send 64 03 00 01 00 00 00 00");  // propTp, sectStat, nozzle info
  REQUIRE(events.waitCount(kFirstEvent + 2, 1));
  REQUIRE(client.waitOutput(" C9 64 00"));
  client.say("send 65 01 03 04 02 03 06");
  REQUIRE(events.waitCount(kFirstEvent + 3, 1));
  CHECK(server.getMaxBoomNozzles() == 16);
  client.say("send 66 01 05");
  REQUIRE(client.waitOutput(" C9 66 00"));
  CHECK(server.getLocationStatus().get(12));

  // A 95-byte payload in the protocol's own segments: a target flow-rate profile of 18 segments.
  std::string flow = "send 6F 00 5A 64 00 00";
  for (int k = 0; k < 17; ++k) {
    char segment[32];
    std::snprintf(segment, sizeof segment, " %02X %02X C8 00 00", 1 + 5 * k, 5 + 5 * k);
    flow += segment;
  }
  flow += " 56 5A C8 00";  // a trailing part of 4 bytes: ignored
  client.say("send 64 00 02 00 00 00 00 00");  // variable rate
  REQUIRE(events.waitCount(kFirstEvent + 2, 2));
  client.say(flow);
  REQUIRE(events.waitCount(kFirstEvent + 5, 1));
  // Four rate segments allowed: one range at the mean, (85 x 200 + 5 x 100) / 90, which only
  // comes out with every segment of the message.
  CHECK(server.getTargetFlowRateProfile().getSegmentCount() == 1);
  CHECK(server.getTargetFlowRateProfile().getRate(40) == 194);

  // The status goes out every 100 ms while the client is connected.
  const int before = lines(client.output(), " 00 00 00 00 00 00 00");
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  CHECK(lines(client.output(), " 00 00 00 00 00 00 00") - before >= 3);

  // Alive messages stop: the server loses the client and announces itself again.
  client.say("alive 0");
  REQUIRE(events.waitCount(kFirstEvent + 1, 1, 4000));
  const int announcements = lines(client.output(), " CA 50 75 6C 73 61 72 61");
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  CHECK(lines(client.output(), " CA 50 75 6C 73 61 72 61") - announcements >= 2);
  client.say("send D0 00");  // alive while not connected: told to connect again
  REQUIRE(client.waitOutput(" C9 D0 01"));
  client.say("connect");
  client.say("alive 300");
  REQUIRE(events.waitCount(kFirstEvent + 0, 2));
  CHECK(server.getMaxBoomNozzles() == 16);  // kept across the reconnection
}

TEST_CASE("the tractor peer through glenrick gives the tractor data its speed - distance and time") {
  isoSetOwnManufacturerCode(ISO_DEFAULT_OWN_MANUFACTURER_CODE);
  e2e::TTerminalNode node;
  REQUIRE(node.hub.running());
  REQUIRE(netmanCreate(1));
  REQUIRE(tecuInit(TTecuEventNumbers{99, 101}));
  REQUIRE(isoSysDataInit(TIsoSysDataEvents{98, 104}));
  REQUIRE(node.up(kTerminalName, 0x26));
  netmanAttachClient(0, &node.client);

  e2e::TChild tractor("sim-tractor", {"--speed", "1500", "--stop", "machine", "--offset", "30,1", "can0"},
                      node.file("tractor.log"));
  REQUIRE(tractor.waitOutput("address 0xF0"));
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (tecuGetSpeed() != 1500 && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  CHECK(tecuGetSpeed() == 1500);
  CHECK(tecuGetActiveSpeedSource() == tecu::SrcGroundBased);
  const uint32_t start = tecuGetDistance();
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  const uint32_t travelled = tecuGetDistance() - start;
  CHECK(travelled >= 900);
  CHECK(travelled <= 2500);
  TRtkTime time{};
  TRtkDate date{};
  const auto timeEnd = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (!isoSysDataGetLocalTime(&time, &date) && std::chrono::steady_clock::now() < timeEnd)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  CHECK(date.year >= 2024);

  tractor.say("stop ground");
  tractor.say("stop wheel");
  tractor.say("stop nav");
  const auto next = std::chrono::steady_clock::now() + std::chrono::seconds(4);
  while (tecuGetActiveSpeedSource() != tecu::SrcNmea2000 && std::chrono::steady_clock::now() < next)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  CHECK(tecuGetActiveSpeedSource() == tecu::SrcNmea2000);
  CHECK(tecuGetSpeed() == 1500);

  tecuShutdown();
  isoSysDataShutdown();
  netmanShutdown();
}

}  // TEST_SUITE
