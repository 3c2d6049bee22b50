// The Dunmere client against the scripted server process: the start-up push, broken reports, requests.
#include <doctest/doctest.h>

#include <fstream>
#include <string>

#include "base/tests/eventRecorder.h"
#include "implment/pulsara/tests/dunmereTestSupport.h"
#include "implment/pulsara/tests/simProcess.h"
#include "tests/support/testFolder.h"

using namespace Dunmere;

namespace {

// The events in the order they were posted, taken up to a given one.
class EventStream {
public:
  // Every event up to and including the next one of that number (all there are after a time-out).
  std::vector<EventRecorder::Event> until(uint32_t event, int timeoutMs = 10000) {
    std::vector<EventRecorder::Event> taken;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      while (!m_pending.empty()) {
        taken.push_back(m_pending.front());
        m_pending.erase(m_pending.begin());
        if (taken.back().first == event) return taken;
      }
      if (std::chrono::steady_clock::now() > end) return taken;
      m_pending = m_recorder.drain();
      if (m_pending.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

private:
  EventRecorder m_recorder;
  std::vector<EventRecorder::Event> m_pending;
};

std::vector<std::string> linesOf(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace

TEST_SUITE("e2e") {

TEST_CASE("the client against the scripted server: push order then broken reports then requests") {
  TestFolder folder;
  writeText(folder / "script",
            "push\n"
            "wait 1178\n"
            "# a module record whose length byte wrapped, a cut triple, then a marker\n"
            "send 1014 00 01 00 00 00 0B 05 00 01 01 20 00 01 03 41 42 43 00 00\n"
            "send 1022 F4 01\n"
            "send 1000 02\n"
            "wait 1199\n"
            "quit\n");
  SimProcess sim("sim-dunmere", {"--port", "0", "--booms", "2", "--record", folder / "requests", "--script",
                                 folder / "script", "--exit-after", "20000"});
  const int port = std::atoi(sim.waitForLine("sim-dunmere: port ").c_str());
  REQUIRE(port > 0);

  EventStream events;
  DunmereClient_VLevents client(port, "127.0.0.1", dunmeretest::terminalEvents());
  REQUIRE(dunmeretest::waitUntil([&] { return client.connectSocket(); }));

  // The push fills the cache in its order, one event per report, closed by 188.
  std::vector<EventRecorder::Event> expected;
  for (const TPushItem& item : startupPushSequence(2)) {
    const bool boomParameter = item.id == 1012 || item.id == 1014 || item.id == 1015 || item.id == 1016 ||
                               item.id == 1019;
    expected.emplace_back(dunmeretest::terminalEventOf(item.id), boomParameter ? item.boom : 0);
  }
  expected.emplace_back(188, 0);
  CHECK(events.until(188) == expected);
  CHECK(client.getPulsaraReadyStatus() == 1);
  CHECK(client.getServerSerialNumber() == "sim serial 0001");
  CHECK(client.getBoomLocationCount(1) == 24);
  CHECK(client.getLocationsPerSection(0) == std::vector<uint16_t>{8, 8, 8});
  CHECK(client.getBoomModuleCount(0) == 2);
  CHECK(client.getBoomDriverCount(1) == 24);
  CHECK(client.getModuleData(0, 1).getSourceAddress() == 0x90);
  CHECK(client.getDriverData(0, 13).getModuleId() == 2);
  CHECK(client.getNozzleSpacing() == 500);
  CHECK(client.getOrientation() == 1);
  CHECK(client.getBoomAngularRate(1, 0) == -150);
  CHECK(client.getBoomSectionStatus(0) == std::vector<uint32_t>{0xFFFFFFEAu});

  // The broken reports between the push and the marker post nothing and change nothing.
  client.requestHasAccelerometer();
  CHECK(events.until(188) == std::vector<EventRecorder::Event>{{188, 0}});
  CHECK(client.getPulsaraReadyStatus() == 2);
  CHECK(client.getNozzleSpacing() == 500);
  CHECK(client.getBoomModuleCount(0) == 2);

  // A set request comes back as its report to every client.
  client.setNozzleSpacing(600);
  CHECK(events.until(200) == std::vector<EventRecorder::Event>{{200, 0}});
  CHECK(client.getNozzleSpacing() == 600);
  client.setRegulationLogDevice("/dev/ttyS1");
  client.requestSpotSprayLogStatus();
  REQUIRE(sim.waitForExit(10000));
  CHECK(linesOf(folder / "requests") ==
        std::vector<std::string>{"1178", "1023 58020000", "1151 0A2F6465762F7474795331", "1199"});
  client.closeSocket(false);
}
}
