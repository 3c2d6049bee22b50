// The nozzle server against a host without a bus: connection messages and schedules, client
// messages and their answers and notifications, acknowledgement retries, the pressure time-out,
// capability options and messages prepared before a client connects.
#include <doctest/doctest.h>

#include "base/src/events/eventQueue.h"
#include "implment/pulsara/tests/bytes.h"
#include "protocol/ISO11783/Proprietary/src/pulsara/IsoPropPulsaraServerObject_VLevents.h"
#include "protocol/ISO11783/Proprietary/tests/fakeHost.h"

using namespace proptest;
using namespace IsoProp::PulsaraMsg;
using IsoProp::PulsaraServer;

namespace {

constexpr uint16_t kClient = 5;
constexpr uint16_t kStranger = 8;

class TTestPulsara : public PulsaraServer {
public:
  explicit TTestPulsara(TFakeHost* host) : PulsaraServer(host) {}
  ~TTestPulsara() override { stopServer(); }
  void notify(uint8_t index, uint16_t address) override {
    std::lock_guard<std::mutex> guard(lock);
    notes.emplace_back(index, address);
  }
  int count(uint8_t index) {
    std::lock_guard<std::mutex> guard(lock);
    int n = 0;
    for (const auto& note : notes) n += note.first == index ? 1 : 0;
    return n;
  }
  std::mutex lock;
  std::vector<std::pair<uint8_t, uint16_t>> notes;
};

struct TPulsaraRig {
  TFakeHost host;
  TTestPulsara server{&host};
  TPulsaraRig() {
    host.addPeer(kClient, nameOf(kOwnManufacturer, 5));
    host.addPeer(kStranger, nameOf(kOwnManufacturer, 8));
  }
  void connect() {
    std::vector<uint8_t> data{207};
    for (const uint8_t b : host.getName(kClient).data()) data.push_back(b);
    host.receive(kClient, data);
    REQUIRE(eventually([&] { return server.count(PulsaraServer::NotifyConnected) == 1; }));
    keepAlive = std::thread([this] {
      while (!stopAlive) {
        host.receive(kClient, {208, 0});
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
      }
    });
  }
  ~TPulsaraRig() {
    stopAlive = true;
    if (keepAlive.joinable()) keepAlive.join();
  }
  // Sends a client message and waits for its general response.
  std::string ask(const char* hex) {
    const TByteBuffer message = bytesOf(hex);
    const std::size_t before = host.sentTo(kClient, 201).size();
    host.receive(kClient, message.bytes());
    if (!host.waitForCount(kClient, 201, before + 1, 2000)) return "no answer";
    const TIsoPg answer = host.sentTo(kClient, 201).back().pg;
    return hexOf(TByteBuffer(answer.data.data(), answer.data.size()));
  }
  // Sends a client message that has no answer and waits until it was handled.
  void tell(const char* hex, uint8_t note) {
    const int before = server.count(note);
    host.receive(kClient, bytesOf(hex).bytes());
    REQUIRE(eventually([&] { return server.count(note) > before; }));
  }
  std::atomic<bool> stopAlive{false};
  std::thread keepAlive;
};

std::string hexOfPg(const TIsoPg& pg) { return hexOf(TByteBuffer(pg.data.data(), pg.data.size())); }

}  // namespace

TEST_SUITE("pulsara") {

TEST_CASE("before any client the server reports its defaults") {
  TPulsaraRig rig;
  CHECK(rig.server.getActualPressure() == 0xFFFF);
  CHECK(rig.server.getOpMode() == 127);
  CHECK(rig.server.getBackgroundSprayValue() == 1000);
  CHECK(rig.server.getRateSegments() == 1);
  CHECK(rig.server.getClientAddress() == 0xFFFE);
  CHECK_FALSE(rig.server.hasCapability(0));
}

TEST_CASE("on connection the client gets status, capabilities and both target pressures, then status every 100 ms") {
  TPulsaraRig rig;
  rig.server.setServerCapabilities(4, 2, 0x80);
  rig.server.setTargetPressures(3000, 2900, 2800, 1000, 5000, 2500, 900, 4000);
  rig.connect();
  REQUIRE(rig.host.waitForCount(kClient, MsgIdServerStatus, 3));
  const auto all = rig.host.sentTo(kClient);
  std::vector<int> order;
  for (const TSent& s : all)
    if (s.pg.data[0] != 201 && std::find(order.begin(), order.end(), s.pg.data[0]) == order.end())
      order.push_back(s.pg.data[0]);
  CHECK(order == std::vector<int>{0, 6, 3, 12});
  CHECK(hexOfPg(rig.host.sentTo(kClient, 0)[0].pg) == "00 00 54 0B F0 0A 00");
  CHECK(hexOfPg(rig.host.sentTo(kClient, 6)[0].pg) == "06 04 02 80");
  CHECK(hexOfPg(rig.host.sentTo(kClient, 3)[0].pg) == "03 B8 0B E8 03 88 13");
  CHECK(hexOfPg(rig.host.sentTo(kClient, 12)[0].pg) == "0C C4 09 84 03 A0 0F");
  CHECK(rig.server.getClientAddress() == kClient);
}

TEST_CASE("client messages from a control function that is not connected are answered with code 1") {
  TPulsaraRig rig;
  rig.connect();
  rig.host.receive(kStranger, {100, 2, 0, 0, 0, 0, 0, 0}, 0xFFFF);  // global from the maker's unit
  REQUIRE(rig.host.waitForCount(kStranger, 201, 1));
  CHECK(hexOfPg(rig.host.sentTo(kStranger, 201)[0].pg) == "C9 64 01");
  CHECK(rig.server.count(PulsaraServer::NotifyCapabilities) == 0);
}

TEST_CASE("capabilities, boom configuration and section status with their answers and notifications") {
  TPulsaraRig rig;
  rig.server.setServerCapabilities(4, 1, 0);
  std::vector<BitArray> emitted;
  std::mutex emittedLock;
  libbase::Slot<BitArray> slot([&](BitArray bits) {
    std::lock_guard<std::mutex> guard(emittedLock);
    emitted.push_back(bits);
  });
  rig.server.locationSignal.connect(&slot);
  rig.connect();
  CHECK(rig.ask("66 01 05") == "C9 66 02");  // no configuration for boom 1 yet
  CHECK(rig.ask("65 01 03 04 02 03 06") == "C9 65 03");  // no section status capability
  CHECK(rig.ask("64 02 00 01 00 07 00 00") == "C9 64 00");  // capSectStat, status 7 lacking the bits
  CHECK(rig.server.getClientStatusWord() == 0);
  CHECK(rig.server.count(PulsaraServer::NotifyCapabilities) == 1);
  CHECK(rig.ask("65 01 03 04 02 03 06") == "C9 65 00");
  CHECK(rig.ask("65 01 03 04 02 03 06") == "C9 65 00");
  CHECK(rig.server.count(PulsaraServer::NotifyBoomConfig) == 1);  // unchanged the second time
  CHECK(rig.server.getMaxBoomNozzles() == 16);
  CHECK(rig.ask("65 02 05 04") == "C9 65 02");  // 5 sections, 4 allowed
  CHECK(rig.server.count(PulsaraServer::NotifyBoomConfigError) == 1);
  CHECK(rig.server.getMaxBoomSections() == 3);

  CHECK(rig.ask("66 01 05") == "C9 66 00");
  const BitArray locations = rig.server.getLocationStatus();
  CHECK(locations.size() == 16);
  for (uint32_t k = 0; k < 16; ++k) CHECK(locations.get(k) == (k < 4 || k >= 10));
  REQUIRE(eventually([&] {
    std::lock_guard<std::mutex> guard(emittedLock);
    return emitted.size() == 1;
  }));
  CHECK(emitted[0] == locations);

  // A section status without a section byte changes nothing and is not answered.
  const std::size_t answers = rig.host.sentTo(kClient, 201).size();
  rig.host.receive(kClient, {102, 1});
  CHECK(rig.ask("6B 01") == "C9 6B 00");  // the next message is answered in order
  CHECK(rig.host.sentTo(kClient, 201).size() == answers + 1);
  CHECK(rig.server.getLocationStatus() == locations);
}

TEST_CASE("rates: rate information, variable-rate profiles and the messages a client did not announce") {
  TPulsaraRig rig;
  rig.connect();
  CHECK(rig.ask("64 04 00 00 00 00 00 00") == "C9 64 00");  // capRateInfo only
  rig.tell("67 E8 03 00 00 28 23 00", PulsaraServer::NotifyTargetFlowRate);  // target 1000, factor 9000
  CHECK(rig.server.getActualFlowRate() == 900);
  CHECK(rig.server.getTargetFlowRate() == 1000);
  rig.host.receive(kClient, bytesOf("70 E8 03 00 00 F4 15").bytes());  // no variable rate: ignored
  CHECK(rig.ask("6B 01") == "C9 6B 00");
  CHECK(rig.server.count(PulsaraServer::NotifyTargetApplRate) == 0);

  CHECK(rig.ask("64 00 02 00 00 00 00 00") == "C9 64 00");  // variable rate
  rig.tell("70 E8 03 00 00 F4 09 E8 0B", PulsaraServer::NotifyTargetApplRate);
  const Pulsara::TApplicationRateProfile profile = rig.server.getTargetApplRateProfile();
  REQUIRE(profile.getSegmentCount() == 1);  // one rate segment allowed: the mean
  CHECK(profile.getRate(1) == 750);
  rig.tell("6E FF FF FF FF", PulsaraServer::NotifyActualFlowRate);
  CHECK(rig.server.getActualFlowRate() == 0);
  // A short target rate changes nothing but the (empty) profile it describes.
  rig.tell("70", PulsaraServer::NotifyTargetApplRate);
  CHECK(rig.server.getTargetApplRateProfile().getSegmentCount() == 0);
}

TEST_CASE("target pressures are resent four times without an acknowledgement and not after one") {
  TPulsaraRig rig;
  rig.connect();
  REQUIRE(rig.host.waitForCount(kClient, MsgIdServerTargetBoomPressure, 5));
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  CHECK(rig.host.sentTo(kClient, MsgIdServerTargetBoomPressure).size() == 5);
  CHECK(rig.host.sentTo(kClient, MsgIdServerTargetNozzlePressure).size() == 5);

  // Only the actual pressure changes: neither is sent; a range value changes: both are.
  rig.server.setTargetPressures(0, 100, 100, 0, 0, 0, 0, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  CHECK(rig.host.sentTo(kClient, MsgIdServerTargetBoomPressure).size() == 5);
  rig.server.setTargetPressures(0, 100, 100, 0, 0, 0, 7, 0);
  rig.host.receive(kClient, {201, 3, 0});
  rig.host.receive(kClient, {201, 12, 0});
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  CHECK(rig.host.sentTo(kClient, MsgIdServerTargetBoomPressure).size() <= 7);
  CHECK(rig.host.sentTo(kClient, MsgIdServerTargetNozzlePressure).size() <= 7);
}

TEST_CASE("the actual pressure times out 5 s after the capability and 1 s after the last value") {
  TPulsaraRig rig;
  rig.connect();
  CHECK(rig.ask("64 10 00 00 00 00 00 00") == "C9 64 00");
  rig.tell("69 B8 0B 00 00", PulsaraServer::NotifyActualPressure);
  CHECK(rig.server.getActualPressure() == 3000);
  REQUIRE(eventually([&] { return rig.server.getActualPressure() == 0xFFFF; }, 3000));
  CHECK(rig.server.count(PulsaraServer::NotifyActualPressure) == 2);
}

TEST_CASE("capability options are set bit by bit and enable the background spray message") {
  TPulsaraRig rig;
  rig.connect();
  rig.host.receive(kClient, bytesOf("73 F4 01 01").bytes());  // option bit 7 clear: ignored silently
  CHECK(rig.ask("6B 01") == "C9 6B 00");
  CHECK(rig.server.count(PulsaraServer::NotifyBackgroundSpray) == 0);
  rig.server.setServerCapabilities(1, 1, 0x81);
  rig.server.setCapOptions(0x01);  // already set: no carry into bit 1
  CHECK(rig.server.getCapOptions() == 0x81);
  rig.server.setCapOptions(0x02);
  CHECK(rig.server.getCapOptions() == 0x83);
  CHECK(rig.ask("73 F4 01 01") == "C9 73 00");
  CHECK(rig.server.getBackgroundSprayValue() == 500);
  CHECK(rig.server.isBackgroundSprayActive());
}

TEST_CASE("rate segments from a client of another maker are refused while the server allows one") {
  TPulsaraRig rig;
  rig.host.addPeer(kClient, nameOf(0x123, 5));
  rig.connect();
  CHECK(rig.ask("72 04") == "C9 72 00");
  CHECK(rig.server.getRateSegments() == 1);
  rig.server.setServerCapabilities(1, 3, 0);
  CHECK(rig.ask("72 04") == "C9 72 00");
  CHECK(rig.server.getRateSegments() == 4);
  CHECK(rig.ask("72 00") == "C9 72 00");
  CHECK(rig.server.getRateSegments() == 3);
}

TEST_CASE("location status and PWM messages prepared before the client connects reach it on connection") {
  TPulsaraRig rig;
  BitArray bits;
  bits.set(3, true);
  rig.server.setServerLocationStatus(16, bits);
  TValueProfile pwm;
  pwm.addSection(TValueProfile::TSection(1, 16, 400, 400));
  rig.server.prepareLocationMessages(pwm);
  CHECK(rig.server.periodicCount(0xFFFE) == 0);
  rig.connect();
  CHECK(rig.ask("64 01 00 64 00 00 00 00") == "C9 64 00");  // bitmap, summary and profile
  REQUIRE(rig.host.waitForCount(kClient, MsgIdServerLocationStatus, 1, 2500));
  REQUIRE(rig.host.waitForCount(kClient, MsgIdServerPwmSummary, 1, 2500));
  REQUIRE(rig.host.waitForCount(kClient, MsgIdServerPwmProfile, 1, 2500));
  CHECK(hexOfPg(rig.host.sentTo(kClient, MsgIdServerLocationStatus)[0].pg) == "07 10 08 00");
  CHECK(hexOfPg(rig.host.sentTo(kClient, MsgIdServerPwmProfile)[0].pg) == "0B 90 41");
  CHECK(rig.server.isPeriodic(kClient, MsgIdServerLocationStatus));
  // The same status again schedules nothing new.
  rig.server.setServerLocationStatus(16, bits);
  CHECK(rig.server.periodicCount(kClient) == 5);  // status, 7, 9, 10 and 11
}

TEST_CASE("disconnection keeps what the client sent and stops its schedules") {
  TPulsaraRig rig;
  rig.connect();
  CHECK(rig.ask("64 02 00 00 00 00 00 00") == "C9 64 00");
  rig.server.setServerCapabilities(4, 1, 0);
  CHECK(rig.ask("65 01 02 05") == "C9 65 00");
  rig.server.onClientDisconnected(kStranger, true);  // not the client: nothing
  CHECK(rig.server.getClientAddress() == kClient);
  rig.stopAlive = true;
  rig.keepAlive.join();
  CHECK(rig.ask("D0 FF") == "C9 D0 00");
  CHECK(rig.server.count(PulsaraServer::NotifyDisconnected) == 1);
  CHECK(rig.server.getClientAddress() == 0xFFFE);
  CHECK(rig.server.periodicCount(kClient) == 0);
  CHECK(rig.server.getMaxBoomNozzles() == 10);
}

TEST_CASE("notifications post events from the program's first nozzle-server event on") {
  TFakeHost host;
  eventClearAll();
  {
    IsoProp::PulsaraServer_VLevents server(&host, 109);
    server.notify(16, 5);
    server.notify(17, 5);
    server.notify(0, 6);
  }
  eventPost(2, 999, 0);  // the end of what this test posted
  static std::vector<std::pair<uint32_t, uint32_t>> posted;
  posted.clear();
  eventSetHandler([](uint32_t event, uint32_t parameter) { posted.emplace_back(event, parameter); });
  while (posted.empty() || posted.back().first != 999) eventDispatch();
  eventSetHandler(nullptr);
  posted.pop_back();
  CHECK(posted == std::vector<std::pair<uint32_t, uint32_t>>{{125, 5}, {109, 6}});
}

TEST_CASE("the one instance: a second init keeps the first and a free without one only logs") {
  TFakeHost host;
  pulsaraServerObjFree();
  CHECK(pulsaraServerObjIfAny() == nullptr);
  pulsaraServerObjInit(&host, 109);
  IsoProp::PulsaraServer_VLevents* first = pulsaraServerObjIfAny();
  REQUIRE(first != nullptr);
  pulsaraServerObjInit(&host, 200);
  CHECK(&pulsaraServerObj() == first);
  pulsaraServerObjFree();
  CHECK(pulsaraServerObjIfAny() == nullptr);
}

}  // TEST_SUITE
