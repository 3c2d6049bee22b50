// The OEM2 server's settings: the regulation parameters and limits with their scalings, the
// nozzle set-up, and the boom configuration in parts with its capability check, its exceptions,
// its answer 0x42 and its bound.
#include <doctest/doctest.h>

#include "protocol/ISO11783/Proprietary/tests/oem2/oem2TestSupport.h"

using namespace oem2test;
using Server = IsoFriendly::Oem2Server;

namespace {

struct TRig {
  TRig() {
    addPeers(host);
    connected = connectClient(host, server);
  }
  bool send(const Bytes& message, int kind = -1) {
    const std::size_t before = kind < 0 ? 0 : server.noticesOf(static_cast<uint8_t>(kind)).size();
    host.receive(kClient, message);
    if (kind < 0) return drain(host, server);
    return proptest::eventually([&] { return server.noticesOf(static_cast<uint8_t>(kind)).size() > before; });
  }
  // The answers 0x42 so far, their error codes.
  std::vector<int> answers() {
    std::vector<int> codes;
    for (const Bytes& m : sentData(host, kClient, 0x42)) codes.push_back(m.size() == 2 ? m[1] : -1);
    return codes;
  }
  // The answers come to be these: the server sends its answer just after the notice a send waits for.
  bool answered(const std::vector<int>& codes) {
    return proptest::eventually([&] { return answers() == codes; });
  }
  TFakeHost host;
  TRecordingServer server{host};
  bool connected = false;
};

}  // namespace

TEST_SUITE("bridge") {

TEST_CASE("Regulation settings and the nozzle set-up store their scaled values and notify their kinds") {
  struct Row {
    const char* what;
    Bytes message;
    int kind;
    std::function<bool(Server&)> stored;
  };
  const Row rows[] = {
      {"sensor maximum x 10", {0x20, 0x00, 0x00, 0x01, 0xF4}, Server::NotifyPressureSensorMax,
       [](Server& s) { return s.getMaxSensorPressure() == 5000; }},
      {"sensor maximum, two bytes", {0x20, 10}, Server::NotifyPressureSensorMax, [](Server& s) { return s.getMaxSensorPressure() == 100; }},
      {"sensor maximum held at the top", {0x20, 0xFF, 0xFF, 0xFF, 0xFF}, Server::NotifyPressureSensorMax,
       [](Server& s) { return s.getMaxSensorPressure() == 0xFFFFFFFFu; }},
      {"PWM frequency", {0x23, 15}, Server::NotifyPwmFrequency, [](Server& s) { return s.getPwmFrequency() == 15; }},
      {"fine gain", {0x28, 7}, Server::NotifyFineGain, [](Server& s) { return s.getFineGain() == 7; }},
      {"coarse gain", {0x29, 9}, Server::NotifyCoarseGain, [](Server& s) { return s.getCoarseGain() == 9; }},
      {"control hold delay x 100", {0x2C, 25}, Server::NotifyControlHoldDelay, [](Server& s) { return s.getControlHoldDelay() == 2500; }},
      {"jump point x 10", {0x2D, 0, 0, 0x01, 0x2C}, Server::NotifyJumpPointPressure, [](Server& s) { return s.getJumpPointPressure() == 3000; }},
      {"jump point held at the top", {0x2D, 0x80, 0, 0, 0}, Server::NotifyJumpPointPressure,
       [](Server& s) { return s.getJumpPointPressure() == 0xFFFFFFFFu; }},
      {"minimum PWM", {0x2E, 12}, Server::NotifyMinDutyCyclePercent, [](Server& s) { return s.getMinPwmPercent() == 12; }},
      {"nozzle spacing", {0x3A, 0x01, 0xF8}, Server::NotifyNozzleSpacing, [](Server& s) { return s.getNozzleSpacing() == 504; }},
      {"orientation", {0x3B, 6}, Server::NotifyEcuOrientation, [](Server& s) { return s.getEcuOrientation() == 6; }},
      {"compensation", {0x3C, 2}, Server::NotifyNozzleVelocityMode, [](Server& s) { return s.getNozzleCompensationMode() == 2; }},
      {"background spray", {0x3D, 0x03, 0xE8, 0x02}, Server::NotifyBackgroundSpray,
       [](Server& s) { return s.getBackgroundSprayFactor() == 1000 && s.getBackgroundSprayMode() == 1; }},
      {"background spray off", {0x3D, 0x01, 0xF4, 0x00}, Server::NotifyBackgroundSpray,
       [](Server& s) { return s.getBackgroundSprayFactor() == 500 && s.getBackgroundSprayMode() == 0; }},
      {"absolute maximum rate", {0x43, 0x27, 0x10}, Server::NotifyAbsoluteMaxRate, [](Server& s) { return s.getAbsoluteMaxRate() == 10000; }},
      {"reference pressure and flow", {0x44, 0x01, 0x2C, 0x00, 0x00, 0x27, 0x10}, Server::NotifyRefPressureAndFlow,
       [](Server& s) { return s.getRefPressure() == 300 && s.getRefFlow() == 10000; }},
  };
  for (const Row& row : rows) {
    CAPTURE(std::string(row.what));
    TRig rig;
    REQUIRE(rig.connected);
    REQUIRE(rig.send(row.message, row.kind));
    CHECK(rig.server.notices().back() == TNotice{static_cast<uint8_t>(row.kind), kClient});
    CHECK(row.stored(rig.server));
    CHECK(sentData(rig.host, kClient).empty());  // none is answered
  }
}

TEST_CASE("SetVoltsAmpsLimits stores the four limits and notifies them in order") {
  TRig rig;
  REQUIRE(rig.connected);
  REQUIRE(rig.send({0x32, 0x78, 0x64, 0x01, 0x2C, 0x00, 0x32}, Server::NotifyAmpLowLimit));
  CHECK(rig.server.getVoltageHighLimit() == 12000);
  CHECK(rig.server.getVoltageLowLimit() == 10000);
  CHECK(rig.server.getAmpHighLimit() == 3000);
  CHECK(rig.server.getAmpLowLimit() == 500);
  CHECK(rig.server.notices() == std::vector<TNotice>{{Server::NotifyVoltageHighLimit, kClient},
                                                     {Server::NotifyVoltageLowLimit, kClient},
                                                     {Server::NotifyAmpHighLimit, kClient},
                                                     {Server::NotifyAmpLowLimit, kClient}});
}

TEST_CASE("Settings from another source or before a client connects change nothing") {
  TFakeHost host;
  addPeers(host);
  TRecordingServer server(host);
  server.setClientAddress(kClient);
  host.receive(kClient, {0x23, 15});  // no client yet
  host.receive(kClient, {0x38, 0, 2, 4});
  REQUIRE(connectClient(host, server));
  for (const uint16_t other : {kSecondMaker, kForeign}) {
    host.receive(other, {0x23, 16});
    host.receive(other, {0x32, 1, 2, 3, 4, 5, 6});
    host.receive(other, {0x38, 0, 1, 9});
    host.receive(other, {0x3D, 0, 1, 1});
  }
  REQUIRE(drain(host, server));
  CHECK(server.notices().size() == 1);
  CHECK(server.getPwmFrequency() == 0);
  CHECK(server.getVoltageHighLimit() == 0);
  CHECK(server.getBackgroundSprayFactor() == 1000);
  CHECK(server.getRxMaxNumberOfLocations() == 1);
  CHECK(sentData(host, kClient, 0x42).empty());
}

TEST_CASE("A boom configuration in one message is checked against maxSections and answered either way") {
  TRig rig;
  REQUIRE(rig.connected);
  // maxSections is 1 at the start: two sections are refused, nothing else changes.
  REQUIRE(rig.send({0x38, 0x00, 2, 4}));
  CHECK(rig.answered({1}));
  CHECK(rig.server.noticesOf(Server::NotifyBoomConfig).empty());
  CHECK(rig.server.getRxMaxNumberOfLocations() == 1);

  rig.server.setCapabilities(10, 1, 0);
  REQUIRE(rig.send({0x38, 0x00, 4, 6}, Server::NotifyBoomConfig));
  CHECK(rig.answered({1, 0}));
  CHECK(rig.server.getRxMaxNumberOfLocations() == 24);
  const Pulsara::TPwmRangeProfile pwm = rig.server.getIndividualPwm();
  REQUIRE(pwm.getSegmentCount() == 1);
  CHECK(pwm.getSegment(0) == Pulsara::TPwmRangeSegment(1, 24, 0, 0));

  // With one exception in the same message (its byte 7 is not taken).
  REQUIRE(rig.send({0x38, 0x00, 4, 6, 2, 3, 8, 0x55}, Server::NotifyBoomConfig));
  CHECK(rig.server.getRxMaxNumberOfLocations() == 28);
  // Invalid exceptions are skipped: first section 0, last beyond the sections.
  REQUIRE(rig.send({0x38, 0x01, 4, 6, 0, 3, 8}));
  REQUIRE(rig.send({0x39, 0x00, 2, 5, 8, 1, 1, 2}, Server::NotifyBoomConfig));
  CHECK(rig.server.getRxMaxNumberOfLocations() == 20);  // 2, 6, 6, 6
  // No sections at all: no locations and no PWM segment.
  REQUIRE(rig.send({0x38, 0x00, 0, 6}, Server::NotifyBoomConfig));
  CHECK(rig.server.getRxMaxNumberOfLocations() == 0);
  CHECK(rig.server.getIndividualPwm().getSegmentCount() == 0);
}

TEST_CASE("A boom configuration in several parts is parsed once its last part is in") {
  TRig rig;
  REQUIRE(rig.connected);
  rig.server.setCapabilities(10, 1, 0);
  REQUIRE(rig.send({0x38, 0x01, 6, 2, 1, 1, 3}));
  REQUIRE(rig.send({0x39, 0x09, 2, 2, 4, 3, 3, 5}));
  CHECK(rig.server.noticesOf(Server::NotifyBoomConfig).empty());
  // The last part, four bytes: its one exception ends in a 0 for the byte it lacks.
  REQUIRE(rig.send({0x39, 0x10, 6, 6}, Server::NotifyBoomConfig));
  CHECK(rig.answered({0}));
  CHECK(rig.server.getRxMaxNumberOfLocations() == 3 + 4 + 5 + 2 + 2 + 0);
  // A further last part extends that configuration and parses it again.
  REQUIRE(rig.send({0x39, 0x00, 5, 5, 7}, Server::NotifyBoomConfig));
  CHECK(rig.server.getRxMaxNumberOfLocations() == 3 + 4 + 5 + 2 + 7 + 0);
  CHECK(rig.answered({0, 0}));
  // A short part of two bytes adds nothing but still completes.
  REQUIRE(rig.send({0x39, 0x00}, Server::NotifyBoomConfig));
  CHECK(rig.server.getRxMaxNumberOfLocations() == 21);
}

TEST_CASE("Boom configuration parts without end are held to what a configuration can carry") {
  TRig rig;
  REQUIRE(rig.connected);
  rig.server.setCapabilities(10, 1, 0);
  REQUIRE(rig.send({0x38, 0x01, 2, 1}));
  // 127 parts of two exceptions each: 254 exceptions fit, with one more; the rest is dropped.
  for (int part = 0; part < 127; ++part) rig.host.receive(kClient, {0x39, 0x01, 1, 1, 1, 1, 1, 1});
  REQUIRE(rig.send({0x39, 0x01, 1, 1, 1, 2, 2, 9}));  // the 255th fits, the 256th does not
  REQUIRE(rig.send({0x39, 0x00, 2, 2, 9}, Server::NotifyBoomConfig));
  CHECK(rig.server.getRxMaxNumberOfLocations() == 2);
  CHECK(rig.answered({0}));
  // A new configuration starts empty again.
  REQUIRE(rig.send({0x38, 0x00, 2, 1, 2, 2, 9}, Server::NotifyBoomConfig));
  CHECK(rig.server.getRxMaxNumberOfLocations() == 10);
}

}  // TEST_SUITE
