// The OEM2 server's control commands: the simple commands and their scalings, the driver-bus
// guard, section states over a configured boom, and the multi-part compact rates, individual PWM
// and individual rates with their completion rules, bounds and faults.
#include <doctest/doctest.h>

#include "protocol/ISO11783/Proprietary/src/oem2/oem2ResetGuard.h"
#include "protocol/ISO11783/Proprietary/tests/oem2/oem2TestSupport.h"

using namespace oem2test;
using Server = IsoFriendly::Oem2Server;
using IsoFriendly::Oem2::kResetDriverBusGuard;

namespace {

// A server with the client connected, sending from it.
struct TRig {
  TRig() {
    addPeers(host);
    connected = connectClient(host, server);
  }
  // Sends the message and waits for its notification (kind) or, with -1, for the queue to drain.
  bool send(const Bytes& message, int kind = -1) {
    const std::size_t before = kind < 0 ? 0 : server.noticesOf(static_cast<uint8_t>(kind)).size();
    host.receive(kClient, message);
    if (kind < 0) return drain(host, server);
    return proptest::eventually([&] { return server.noticesOf(static_cast<uint8_t>(kind)).size() > before; });
  }
  // An accepted boom of equal sections; maxRates 1 as at the start.
  void boom(uint8_t sections, uint8_t nozzles) {
    server.setCapabilities(240, 1, 0x82);
    REQUIRE(send({0x38, 0x00, sections, nozzles}, Server::NotifyBoomConfig));
  }
  TFakeHost host;
  TRecordingServer server{host};
  bool connected = false;
};

std::vector<Pulsara::TApplicationRateProfileSegment> segmentsOf(const Pulsara::TApplicationRateProfile& p) {
  return p.segments();
}

using RateSegment = Pulsara::TApplicationRateProfileSegment;

}  // namespace

TEST_SUITE("bridge") {

TEST_CASE("The simple control commands store their value and notify their kind") {
  struct Row {
    const char* what;
    Bytes message;
    int kind;
    std::function<bool(Server&)> stored;
  };
  const Row rows[] = {
      {"operating mode", {0x10, 4}, Server::NotifyOperatingMode, [](Server& s) { return s.getTargetOperatingMode() == 4; }},
      {"target pressure x 10", {0x11, 0, 0, 0, 45}, Server::NotifyTargetPressure, [](Server& s) { return s.getTargetPressure() == 450; }},
      {"target pressure, short", {0x11, 3}, Server::NotifyTargetPressure, [](Server& s) { return s.getTargetPressure() == 30; }},
      {"target pressure held at the top", {0x11, 0x1A, 0, 0, 0}, Server::NotifyTargetPressure,
       [](Server& s) { return s.getTargetPressure() == 0xFFFFFFFFu; }},
      {"target PWM", {0x13, 0x03, 0xE8}, Server::NotifyTargetDutyCycle, [](Server& s) { return s.getTargetPwm() == 1000; }},
      {"driver bus reset", {0x15, kResetDriverBusGuard[0], kResetDriverBusGuard[1]}, Server::NotifyResetDriverBus, nullptr},
      {"gyroscope reset", {0x1A}, Server::NotifyResetGyroscope, nullptr},
  };
  for (const Row& row : rows) {
    CAPTURE(std::string(row.what));
    TRig rig;
    REQUIRE(rig.connected);
    REQUIRE(rig.send(row.message, row.kind));
    CHECK(rig.server.notices().back() == TNotice{static_cast<uint8_t>(row.kind), kClient});
    if (row.stored) CHECK(row.stored(rig.server));
  }
}

TEST_CASE("SetOperatingMode registers the operating mode every second and then notifies") {
  TRig rig;
  REQUIRE(rig.connected);
  REQUIRE(rig.send({0x10, 1}, Server::NotifyOperatingMode));
  CHECK(rig.server.isPeriodic(kClient, 0x10));
  REQUIRE(rig.host.waitForCount(kClient, 0x10, 1));
  CHECK(sentData(rig.host, kClient, 0x10).front() == Bytes{0x10, 0x02});  // the mode reported, not the one asked for
  CHECK(rig.host.waitForCount(kClient, 0x10, 2, 3000));
}

TEST_CASE("ResetDriverBus without both guard bytes and commands from others change nothing") {
  TRig rig;
  REQUIRE(rig.connected);
  for (const Bytes& m : {Bytes{0x15, kResetDriverBusGuard[0], 0x00}, Bytes{0x15, 0x00, kResetDriverBusGuard[1]},
                         Bytes{0x15, kResetDriverBusGuard[0]}, Bytes{0x15}}) {
    rig.host.receive(kClient, m);
  }
  for (const uint16_t other : {kSecondMaker, kForeign}) {
    rig.host.receive(other, {0x10, 4});
    rig.host.receive(other, {0x11, 0, 0, 0, 9});
    rig.host.receive(other, {0x15, kResetDriverBusGuard[0], kResetDriverBusGuard[1]});
    rig.host.receive(other, {0x1B, 0, 0, 0, 0, 100, 0x04, 0x00});
  }
  REQUIRE(rig.send({0x0E}, Server::NotifyCapabilitiesReq));
  CHECK(rig.server.notices().size() == 1);
  CHECK(rig.server.getTargetOperatingMode() == 0);
  CHECK(rig.server.getTargetPressure() == 0);
  CHECK(rig.server.getTargetApplicationRate().getSegmentCount() == 0);
  CHECK_FALSE(rig.server.isPeriodic(kClient, 0x10));
}

TEST_CASE("SetExtendedBoomStatus copies each section's bit to its nozzles") {
  TRig rig;
  REQUIRE(rig.connected);
  rig.boom(3, 4);
  // Sections 0 and 2 on.
  REQUIRE(rig.send({0x18, 0, 0x05, 0, 0, 0, 0, 0}, Server::NotifyExtBoomStatus));
  BitArray status = rig.server.getExtBoomStatus();
  CHECK(status.size() == 12);
  CHECK(status.getBits(0, 12) == 0xF0F);
  // Part 1 names sections 48 and on, which this boom lacks: nothing changes, still announced.
  REQUIRE(rig.send({0x18, 1, 0xFF, 0xFF}, Server::NotifyExtBoomStatus));
  CHECK(rig.server.getExtBoomStatus() == status);
  // A message without its part index names no section: nothing changes, nothing is announced.
  const std::size_t before = rig.server.noticesOf(Server::NotifyExtBoomStatus).size();
  rig.host.receive(kClient, {0x18});
  REQUIRE(drain(rig.host, rig.server));
  CHECK(rig.server.noticesOf(Server::NotifyExtBoomStatus).size() == before);
  CHECK(rig.server.getExtBoomStatus() == status);
}

TEST_CASE("SetExtendedBoomStatus reaches the nozzles of a boom above 255 nozzles") {
  TRig rig;
  REQUIRE(rig.connected);
  rig.boom(60, 5);  // 300 nozzles: section 52 starts at nozzle 260
  REQUIRE(rig.send({0x18, 1, 0x10}, Server::NotifyExtBoomStatus));  // part 1, bit 4: section 52
  const BitArray status = rig.server.getExtBoomStatus();
  CHECK(status.size() == 300);
  CHECK(status.count(true) == 5);
  CHECK(status.getBits(258, 8) == 0x7C);  // nozzles 260 to 264
}

TEST_CASE("Compact target rates: parts collected and decoded and published") {
  SUBCASE("one part") {
    TRig rig;
    REQUIRE(rig.connected);
    // Reference 200000, one word of 5 nozzles at 500 thousandths.
    REQUIRE(rig.send({0x1B, 0x00, 0x00, 0x03, 0x0D, 0x40, 0x15, 0xF4}, Server::NotifyTargetApplicationRate));
    CHECK(segmentsOf(rig.server.getTargetApplicationRate()) == std::vector<RateSegment>{{1, 5, 100000, 100000}});
  }
  SUBCASE("a first part and a last one, the further words within the solenoids detected") {
    TRig rig;
    REQUIRE(rig.connected);
    rig.server.setSolenoidsDetected(24);
    rig.server.setCapabilities(1, 5, 0);
    REQUIRE(rig.send({0x1B, 0x01, 0x00, 0x00, 0x03, 0xE8, 0x0C, 0x64}));  // R 1000, 3 nozzles at 100
    CHECK(rig.server.noticesOf(Server::NotifyTargetApplicationRate).empty());
    // Part index 1, last: 2 nozzles at 200 always; 9 at 300 (9 + 1 <= 24); a count of 0 reads as
    // 255 and stops the part.
    REQUIRE(rig.send({0x1C, 0x08, 0x08, 0xC8, 0x25, 0x2C, 0x01, 0x90}, Server::NotifyTargetApplicationRate));
    CHECK(segmentsOf(rig.server.getTargetApplicationRate()) ==
          std::vector<RateSegment>{{1, 3, 100, 100}, {4, 5, 200, 200}, {6, 14, 300, 300}});
  }
  SUBCASE("more segments than maxRates become their average") {
    TRig rig;
    REQUIRE(rig.connected);
    rig.server.setSolenoidsDetected(100);
    // R 500: 10 nozzles at 250, then 20 at 500; maxRates is 1.
    REQUIRE(rig.send({0x1B, 0x01, 0x00, 0x00, 0x01, 0xF4, 0x29, 0xF4}));
    REQUIRE(rig.send({0x1C, 0x08, 0x53, 0xE8}, Server::NotifyTargetApplicationRate));
    CHECK(segmentsOf(rig.server.getTargetApplicationRate()) == std::vector<RateSegment>{{1, 30, 416, 416}});
  }
  SUBCASE("a reference rate above 4.2 million is not wrapped") {
    TRig rig;
    REQUIRE(rig.connected);
    // R 5000000 at 1000 thousandths: 5000000, not (1000 x 5000000 mod 2^32) / 1000.
    REQUIRE(rig.send({0x1B, 0x00, 0x00, 0x4C, 0x4B, 0x40, 0x0B, 0xE8}, Server::NotifyTargetApplicationRate));
    CHECK(segmentsOf(rig.server.getTargetApplicationRate()) == std::vector<RateSegment>{{1, 2, 5000000, 5000000}});
    // The top reference at the top level: held at the top of 32 bits.
    REQUIRE(rig.send({0x1B, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x07, 0xFF}, Server::NotifyTargetApplicationRate));
    CHECK(rig.server.getTargetApplicationRate().getRate(1) == 0xFFFFFFFFu);
  }
  SUBCASE("parts without end are held to what a set can carry") {
    TRig rig;
    REQUIRE(rig.connected);
    rig.server.setSolenoidsDetected(255);
    REQUIRE(rig.send({0x1B, 0x01, 0x00, 0x00, 0x03, 0xE8, 0x07, 0xE8}));  // 1 nozzle at 1000
    for (int part = 1; part <= 40; ++part) rig.host.receive(kClient, {0x1C, 0x09, 0x07, 0xE8, 0x07, 0xE8, 0x07, 0xE8});
    REQUIRE(rig.send({0x1C, 0x08, 0x07, 0xE8, 0x07, 0xE8, 0x07, 0xE8}, Server::NotifyTargetApplicationRate));
    // One word from the first part and 96 more: 97 nozzles, not 1 + 41 x 3.
    CHECK(segmentsOf(rig.server.getTargetApplicationRate()) == std::vector<RateSegment>{{1, 97, 1000, 1000}});
  }
  SUBCASE("a last part without a first one extends what the buffer holds") {
    TRig rig;
    REQUIRE(rig.connected);
    rig.server.setSolenoidsDetected(24);
    REQUIRE(rig.send({0x1B, 0x00, 0x00, 0x00, 0x03, 0xE8, 0x08, 0x64}, Server::NotifyTargetApplicationRate));
    REQUIRE(rig.send({0x1C, 0x00, 0x04, 0x64}, Server::NotifyTargetApplicationRate));  // one more nozzle
    CHECK(segmentsOf(rig.server.getTargetApplicationRate()) == std::vector<RateSegment>{{1, 3, 100, 100}});
  }
}

TEST_CASE("Individual PWM: parts assembled over the boom and published by the maxRates rule") {
  TRig rig;
  REQUIRE(rig.connected);
  rig.boom(2, 4);  // N = 8
  SUBCASE("reduced to one level when the segments are too many") {
    REQUIRE(rig.send({0x1E, 0x00, 3, 6, 0x01, 0x90, 0x02, 0xBC}, Server::NotifyIndividualPwm));
    const Pulsara::TPwmRangeProfile pwm = rig.server.getIndividualPwm();
    for (uint16_t n = 1; n <= 8; ++n) CHECK(pwm.getPwm(n) == 275);
  }
  SUBCASE("published as they are within maxRates") {
    rig.server.setCapabilities(240, 3, 0);
    REQUIRE(rig.send({0x1E, 0x00, 3, 6, 0x01, 0x90, 0x02, 0xBC}, Server::NotifyIndividualPwm));
    const Pulsara::TPwmRangeProfile pwm = rig.server.getIndividualPwm();
    CHECK(pwm.getSegmentCount() == 3);
    CHECK(pwm.getPwm(2) == 0);
    CHECK(pwm.getPwm(3) == 400);
    CHECK(pwm.getPwm(6) == 700);
    CHECK(pwm.getPwm(8) == 0);
  }
  SUBCASE("nothing before the last part, and a new first part discards an unfinished set") {
    rig.server.setCapabilities(240, 5, 0);
    REQUIRE(rig.send({0x1E, 0x01, 1, 2, 0, 100, 0, 100}));
    REQUIRE(rig.send({0x1E, 0x03, 3, 4, 0, 200, 0, 200}));
    CHECK(rig.server.noticesOf(Server::NotifyIndividualPwm).empty());
    REQUIRE(rig.send({0x1E, 0x01, 5, 6, 0, 50, 0, 50}));  // starts over
    REQUIRE(rig.send({0x1E, 0x02, 7, 8, 0, 60, 0, 60}, Server::NotifyIndividualPwm));
    const Pulsara::TPwmRangeProfile pwm = rig.server.getIndividualPwm();
    CHECK(pwm.getPwm(1) == 0);
    CHECK(pwm.getPwm(3) == 0);
    CHECK(pwm.getPwm(5) == 50);
    CHECK(pwm.getPwm(8) == 60);
  }
}

TEST_CASE("Individual PWM and rates: ranges cut to the boom and ranges off the boom ignored") {
  TRig rig;
  REQUIRE(rig.connected);
  rig.boom(2, 4);  // N = 8
  rig.server.setCapabilities(240, 5, 0);
  // Each row: the parts of one set (the last one completes it) and the nozzles' PWM 1 to 8.
  const struct {
    const char* what;
    std::vector<Bytes> parts;
    std::vector<uint16_t> pwm;
  } cases[] = {
      {"reversed, and beyond the boom", {{0x1E, 0x01, 20, 10, 0x01, 0xF4, 0x01, 0xF4}, {0x1E, 0x02, 15, 16, 0x02, 0xBC, 0x02, 0xBC}},
       {0, 0, 0, 0, 0, 0, 0, 0}},
      {"first nozzle 0", {{0x1E, 0x00, 0, 4, 0x01, 0xF4, 0x01, 0xF4}}, {0, 0, 0, 0, 0, 0, 0, 0}},
      {"over the end: the line up to the last nozzle", {{0x1E, 0x00, 6, 12, 0, 100, 0x02, 0xBC}},
       {0, 0, 0, 0, 0, 100, 200, 300}},
      {"a bad part between good ones", {{0x1E, 0x01, 1, 2, 0, 50, 0, 50}, {0x1E, 0x03, 9, 3, 0, 90, 0, 90}, {0x1E, 0x02, 8, 8, 0, 60, 0, 60}},
       {50, 50, 0, 0, 0, 0, 0, 60}},
  };
  for (const auto& c : cases) {
    CAPTURE(c.what);
    for (std::size_t i = 0; i + 1 < c.parts.size(); ++i) REQUIRE(rig.send(c.parts[i]));
    REQUIRE(rig.send(c.parts.back(), Server::NotifyIndividualPwm));
    const Pulsara::TPwmRangeProfile pwm = rig.server.getIndividualPwm();
    CHECK(pwm.getLastNozzle() == 8);
    for (const Pulsara::TPwmRangeSegment& segment : pwm.segments()) CHECK(segment.isValid());
    std::vector<uint16_t> values;
    for (uint16_t n = 1; n <= 8; ++n) values.push_back(pwm.getPwm(n));
    CHECK(values == c.pwm);
  }
  // A rate set beyond the boom keeps to its nozzles, also once reduced by the maxRates rule.
  rig.server.setCapabilities(240, 1, 0);
  REQUIRE(rig.send({0x43, 0x00, 100}, Server::NotifyAbsoluteMaxRate));
  REQUIRE(rig.send({0x1F, 0x00, 5, 20, 0x00, 10, 0x00, 10}, Server::NotifyTargetApplicationRate));
  const Pulsara::TApplicationRateProfile rate = rig.server.getTargetApplicationRate();
  CHECK(segmentsOf(rate) == std::vector<RateSegment>{{1, 8, 500, 500}});
}

TEST_CASE("Individual rates are scaled by the absolute maximum rate and published as the target rate") {
  TRig rig;
  REQUIRE(rig.connected);
  rig.boom(1, 10);
  REQUIRE(rig.send({0x43, 0x00, 100}, Server::NotifyAbsoluteMaxRate));
  REQUIRE(rig.send({0x1F, 0x00, 1, 10, 0x00, 50, 0x00, 80}, Server::NotifyTargetApplicationRate));
  const Pulsara::TApplicationRateProfile rate = rig.server.getTargetApplicationRate();
  CHECK(rate.getSegmentCount() == 1);
  CHECK(rate.getRate(1) == 5000);
  CHECK(rate.getRate(10) == 8000);
  // A first and a middle part publish nothing.
  REQUIRE(rig.send({0x1F, 0x01, 1, 5, 0, 10, 0, 10}));
  REQUIRE(rig.send({0x1F, 0x03, 6, 10, 0, 20, 0, 20}));
  CHECK(rig.server.noticesOf(Server::NotifyTargetApplicationRate).size() == 1);
  CHECK(rig.server.getTargetApplicationRate() == rate);
}

}  // TEST_SUITE
