// The tractor-ECU data engine driven by scripted sender timelines on a simulated clock: speed
// source choice, hold, simulation, distance, sender selection, alarms and maintain power.
#include <doctest/doctest.h>

#include <array>
#include <map>
#include <vector>

#include "protocol/ISO11783/base/src/tecu/tecuEngine.h"

using namespace tecu;

namespace {

// A sender of one speed kind: every period ms from `from` up to (not including) `to`.
struct TSender {
  uint32_t pgn;
  uint16_t source;
  int64_t from;
  int64_t to;
  uint16_t speed;
  uint32_t period = 100;
  uint32_t distanceStep = 0;  // mm added to its counter per message
  uint8_t direction = 1;
  uint8_t keySwitch = 1;
};

std::array<uint8_t, 8> speedMessage(uint32_t pgn, uint16_t speed, uint32_t distance, uint8_t direction,
                                    uint8_t keySwitch) {
  std::array<uint8_t, 8> b{};
  b.fill(0xFF);
  if (pgn == kPgnVehicleDirectionSpeed) {
    b[2] = static_cast<uint8_t>(speed);
    b[3] = static_cast<uint8_t>(speed >> 8);
  } else if (pgn == kPgnNmeaCogSogRapid) {
    b[4] = static_cast<uint8_t>(speed);
    b[5] = static_cast<uint8_t>(speed >> 8);
  } else {
    b[0] = static_cast<uint8_t>(speed);
    b[1] = static_cast<uint8_t>(speed >> 8);
    for (int k = 0; k < 4; ++k) b[2 + k] = static_cast<uint8_t>(distance >> (8 * k));
    b[6] = 30;
    b[7] = static_cast<uint8_t>(0xF0 | (keySwitch << 2) | direction);
  }
  return b;
}

// The engine on a clock of 10 ms steps: timers fire when due, the speed cycle runs every 100 ms
// and the scripted senders send on their periods.
struct TTecuRig : TTecuHooks {
  TTecuEngine engine{*this};
  int64_t now = 0;
  std::map<std::pair<uint8_t, uint8_t>, int64_t> timeouts;
  int64_t maintainDue = -1;
  std::vector<std::pair<Event, uint32_t>> events;
  std::vector<std::pair<int64_t, std::array<uint8_t, 8>>> sent;
  std::vector<TSender> senders;
  std::map<uint16_t, uint32_t> counters;

  void restartTimeout(uint8_t table, uint8_t entry, int32_t ms) override { timeouts[{table, entry}] = now + ms; }
  void startMaintainTimer(int32_t ms) override { maintainDue = now + ms; }
  void postEvent(Event event, uint32_t parameter) override { events.emplace_back(event, parameter); }
  void sendMaintainPower(uint16_t, const uint8_t (&data)[8]) override {
    std::array<uint8_t, 8> copy;
    for (int k = 0; k < 8; ++k) copy[k] = data[k];
    sent.emplace_back(now, copy);
  }

  void send(uint32_t pgn, uint16_t source, uint16_t speed, uint32_t distance = 0, uint8_t direction = 1,
            uint8_t keySwitch = 1) {
    const std::array<uint8_t, 8> b = speedMessage(pgn, speed, distance, direction, keySwitch);
    engine.onMessage(pgn, source, b.data(), 8);
  }

  void runUntil(int64_t until) {
    while (now < until) {
      now += 10;
      for (auto it = timeouts.begin(); it != timeouts.end();) {
        if (it->second <= now) {
          const auto key = it->first;
          it = timeouts.erase(it);
          engine.onTimeout(key.first, key.second);
        } else {
          ++it;
        }
      }
      if (maintainDue >= 0 && maintainDue <= now) {
        maintainDue = -1;
        engine.onMaintainTrigger();
      }
      for (const TSender& s : senders) {
        if (now < s.from || now >= s.to || (now - s.from) % s.period != 0) continue;
        uint32_t& counter = counters[s.source];
        counter += s.distanceStep;
        send(s.pgn, s.source, s.speed, counter, s.direction, s.keySwitch);
      }
      if (now % 100 == 0) engine.speedCycle(now);
    }
  }

  int countEvents(Event event, uint32_t parameter) const {
    int n = 0;
    for (const auto& e : events) n += (e.first == event && e.second == parameter) ? 1 : 0;
    return n;
  }
};

struct TCheckpoint {
  int64_t at;
  uint8_t active;
  uint16_t speed;
};

}  // namespace

TEST_SUITE("isobus") {

TEST_CASE("speed source choice follows scripted sender timelines") {
  struct TCase {
    const char* name;
    int requested;
    uint32_t exclusion;
    std::vector<TSender> senders;
    std::vector<TCheckpoint> checkpoints;
  };
  const std::vector<TCase> cases = {
      {"automatic with ground speed only: hold after its time-out then none after the loss delay",
       SrcAutomatic, 0, {{kPgnGroundBasedSpeed, 20, 0, 1000, 1000}},
       {{500, SrcGroundBased, 1000}, {1500, SrcGroundBased, 1000}, {2500, SrcHold, 1000},
        {5500, SrcHold, 1000}, {6500, SrcNone, 0}}},
      {"automatic with the hold excluded: none at the time-out", SrcAutomatic, 1u << SrcHold,
       {{kPgnGroundBasedSpeed, 20, 0, 1000, 1000}}, {{500, SrcGroundBased, 1000}, {2500, SrcNone, 0}}},
      {"automatic prefers machine selected speed over ground and wheel", SrcAutomatic, 0,
       {{kPgnGroundBasedSpeed, 20, 0, 5000, 1000}, {kPgnWheelBasedSpeed, 21, 0, 5000, 1100},
        {kPgnMachineSelectedSpeed, 22, 0, 2000, 1200}},
       {{500, SrcMachineSelected, 1200}, {3500, SrcGroundBased, 1000}}},
      {"automatic skips an excluded source and a source without a valid speed", SrcAutomatic, 1u << SrcMachineSelected,
       {{kPgnMachineSelectedSpeed, 22, 0, 5000, 1200}, {kPgnGroundBasedSpeed, 20, 0, 5000, 0xFFFF},
        {kPgnWheelBasedSpeed, 21, 0, 5000, 1100}},
       {{500, SrcWheelBased, 1100}}},
      {"automatic falls back on the NMEA 2000 speed over ground", SrcAutomatic, 0,
       {{kPgnNmeaCogSogRapid, 30, 0, 5000, 150}}, {{500, SrcNmea2000, 1500}}},
      {"requested wheel-based speed without a sender gives none at speed 0", SrcWheelBased, 0,
       {{kPgnGroundBasedSpeed, 20, 0, 5000, 1000}}, {{500, SrcWheelBased, 0}}},
      {"requested hold freezes the last speed", SrcHold, 0, {{kPgnGroundBasedSpeed, 20, 0, 5000, 1000}},
       {{500, SrcHold, 0}}},
  };
  for (const TCase& c : cases) {
    CAPTURE(c.name);
    TTecuRig rig;
    rig.senders = c.senders;
    for (uint8_t n = 0; n < 32; ++n)
      if ((c.exclusion >> n) & 1u) rig.engine.excludeSpeedSource(n);
    REQUIRE(rig.engine.setSpeedSource(c.requested));
    for (const TCheckpoint& point : c.checkpoints) {
      rig.runUntil(point.at);
      CAPTURE(point.at);
      CHECK(int(rig.engine.getActiveSpeedSource()) == int(point.active));
      CHECK(rig.engine.getSpeed(nullptr) == point.speed);
    }
  }
}

TEST_CASE("two tractors send wheel-based speed: the first stays selected until it times out") {
  TTecuRig rig;
  rig.engine.setSpeedSource(SrcWheelBased);
  rig.senders = {{kPgnWheelBasedSpeed, 40, 0, 1000, 900}, {kPgnWheelBasedSpeed, 41, 150, 5000, 1300}};
  rig.runUntil(900);
  CHECK(rig.engine.getSourceSender(SrcWheelBased) == 40);
  CHECK(rig.engine.getSpeed(nullptr) == 900);
  rig.runUntil(2000);  // 40 silent since 990: its entry timed out at about 1990
  CHECK(rig.engine.getSourceSender(SrcWheelBased) == 41);
  CHECK(rig.engine.getSpeed(nullptr) == 1300);
  CHECK(rig.engine.getSourceSenderAt(SrcWheelBased, 0) == 40);  // the entry keeps its sender
  CHECK(rig.engine.getSourceSenderAt(SrcWheelBased, 9) == kEcuNone);
}

TEST_CASE("a selected sender that turns not available is replaced and a secondary sender yields") {
  TTecuRig rig;
  rig.engine.setSpeedSource(SrcGroundBased);
  rig.send(kPgnGroundBasedSpeed, 1, 500, 10);
  rig.send(kPgnGroundBasedSpeed, 2, 700, 10);
  rig.runUntil(100);
  CHECK(rig.engine.getSpeed(nullptr) == 500);
  rig.send(kPgnGroundBasedSpeed, 1, 0xFFFF, 10);
  rig.runUntil(200);
  CHECK(rig.engine.getSourceSender(SrcGroundBased) == 2);
  CHECK(rig.engine.getSpeed(nullptr) == 700);

  CHECK(rig.engine.addSecondarySender(2));
  CHECK(rig.engine.table(0).selectedSecondary);
  rig.send(kPgnGroundBasedSpeed, 1, 600, 10);  // not secondary: takes over at once
  CHECK(rig.engine.getSourceSender(SrcGroundBased) == 1);
  CHECK(rig.engine.selectSourceSender(SrcGroundBased, 2));
  CHECK_FALSE(rig.engine.selectSourceSender(SrcGroundBased, 77));
  CHECK_FALSE(rig.engine.selectSourceSender(SrcExternal, 2));
}

TEST_CASE("a tenth sender of one kind is not recorded") {
  TTecuRig rig;
  for (uint16_t s = 0; s < 10; ++s) rig.send(kPgnGroundBasedSpeed, s, 100 + s, 0);
  for (uint16_t i = 0; i < 9; ++i) CHECK(rig.engine.getSourceSenderAt(SrcGroundBased, i) == i);
  CHECK(rig.timeouts.size() == 9);
}

TEST_CASE("navigation-based speed converts from 1/256 km/h and drives the vehicle-speed alarm") {
  TTecuRig rig;
  rig.engine.setSpeedSource(SrcNavigationBased);
  CHECK(rig.countEvents(TTecuHooks::EventVehicleSpeedAlarm, 1) == 1);  // raised at once
  rig.send(kPgnVehicleDirectionSpeed, 5, 0x1000);
  CHECK(rig.engine.getSourceSpeed(SrcNavigationBased) == 4444);
  CHECK(rig.countEvents(TTecuHooks::EventVehicleSpeedAlarm, 0) == 1);
  rig.send(kPgnVehicleDirectionSpeed, 5, 0xE752);
  CHECK(rig.engine.getSourceSpeed(SrcNavigationBased) == 0);
  CHECK(rig.engine.table(2).entries[0].speed == 0xFFFF);
  CHECK(rig.countEvents(TTecuHooks::EventVehicleSpeedAlarm, 1) == 2);
  rig.send(kPgnVehicleDirectionSpeed, 5, 0xE800);  // raised already: nothing changes
  CHECK(rig.countEvents(TTecuHooks::EventVehicleSpeedAlarm, 1) == 2);
  rig.send(kPgnVehicleDirectionSpeed, 5, 0x1000);
  CHECK(rig.countEvents(TTecuHooks::EventVehicleSpeedAlarm, 0) == 2);

  // A time-out of the navigation speed while it is the active source raises it again.
  rig.runUntil(200);
  CHECK(rig.engine.getActiveSpeedSource() == SrcNavigationBased);
  rig.runUntil(2500);
  CHECK(rig.countEvents(TTecuHooks::EventVehicleSpeedAlarm, 1) == 3);

  CHECK_FALSE(rig.engine.setSpeedSource(9));
  CHECK(rig.engine.getRequestedSpeedSource() == SrcNavigationBased);
  CHECK(rig.countEvents(TTecuHooks::EventVehicleSpeedAlarm, 0) == 3);
  CHECK_FALSE(rig.engine.isVehicleSpeedAlarm());
}

TEST_CASE("the simulated speed overlays a slow real speed and switches off for good above its limit") {
  TTecuRig rig;
  rig.engine.setSpeedSource(SrcAutomatic);
  rig.engine.setSimulation(true, 556);
  rig.engine.setSimulatedSpeed(300, false);
  rig.senders = {{kPgnGroundBasedSpeed, 20, 0, 1000, 500}, {kPgnGroundBasedSpeed, 20, 1000, 3000, 1000}};
  rig.runUntil(900);
  CHECK(rig.engine.getActiveSpeedSource() == SrcSimulated);
  CHECK(rig.engine.getSpeed(nullptr) == 300);
  CHECK(rig.engine.isSimulationActive());
  rig.runUntil(1500);
  CHECK(rig.engine.getActiveSpeedSource() == SrcGroundBased);
  CHECK(rig.engine.getSpeed(nullptr) == 1000);
  CHECK_FALSE(rig.engine.isSimulationActive());
  // 300 mm/s for 0.9 to 1 s of simulation.
  CHECK(rig.engine.getSourceDistance(SrcSimulated) >= 240);
  CHECK(rig.engine.getSourceDistance(SrcSimulated) <= 300);
}

TEST_CASE("the distance follows the source counter and does not jump when the source changes") {
  TTecuRig rig;
  rig.engine.setSpeedSource(SrcAutomatic);
  // Machine selected speed counts from 0, ground speed from 5 km: the switch must not add 5 km.
  rig.counters[22] = 0;
  rig.counters[20] = 5000000;
  rig.senders = {{kPgnMachineSelectedSpeed, 22, 0, 2000, 1000, 100, 100},
                 {kPgnGroundBasedSpeed, 20, 0, 6000, 1000, 100, 100}};
  rig.runUntil(1900);
  const uint32_t before = rig.engine.getDistance();
  CHECK(before >= 1700);
  CHECK(before <= 1900);
  rig.runUntil(4000);
  CHECK(rig.engine.getActiveSpeedSource() == SrcGroundBased);
  const uint32_t after = rig.engine.getDistance();
  // 2.1 s at 1 m/s, less the time the silent machine entry stayed selected before its time-out
  // (its counter stood still): far from the 5 km between the two counters.
  CHECK(after - before >= 1000);
  CHECK(after - before <= 2200);
}

TEST_CASE("the navigation speed is integrated into a distance and the hold extrapolates") {
  TTecuRig rig;
  rig.engine.setSpeedSource(SrcNavigationBased);
  rig.senders = {{kPgnVehicleDirectionSpeed, 5, 0, 10000, 0x1000}};  // 4444 mm/s
  rig.runUntil(1100);
  const uint32_t integrated = rig.engine.getDistance();
  CHECK(integrated >= 3900);
  CHECK(integrated <= 4500);
  rig.engine.setSpeedSource(SrcHold);
  rig.runUntil(2100);
  CHECK(rig.engine.getDistance() - integrated >= 4000);  // the held speed still travels
}

TEST_CASE("maintain power starts with the key off and a request, repeats every 1500 ms and ends with one last message") {
  TTecuRig rig;
  rig.senders = {{kPgnWheelBasedSpeed, 7, 0, 10000, 0, 100, 0, 1, 1}};
  rig.runUntil(500);
  rig.engine.maintainEcuPower(0, true);
  rig.runUntil(1000);
  CHECK(rig.sent.empty());  // the key is on
  rig.senders = {{kPgnWheelBasedSpeed, 7, 1000, 10000, 0, 100, 0, 1, 0}};
  rig.runUntil(1200);
  CHECK(rig.countEvents(TTecuHooks::EventPowerOffState, 0) == 1);
  REQUIRE(rig.sent.size() == 1);
  CHECK(rig.sent[0].second[0] == 0x4F);
  rig.engine.maintainActuatorPower(0, true);
  rig.runUntil(4200);
  REQUIRE(rig.sent.size() == 3);
  CHECK(rig.sent[1].first - rig.sent[0].first == 1500);
  CHECK(rig.sent[2].second[0] == 0x5F);
  rig.engine.maintainEcuPower(0, false);
  rig.engine.maintainActuatorPower(0, false);
  rig.runUntil(8000);
  REQUIRE(rig.sent.size() == 4);
  CHECK(rig.sent[3].first - rig.now < 0);
  CHECK(rig.sent[3].second[0] == 0x0F);
  for (int k = 1; k < 8; ++k) CHECK(rig.sent[3].second[k] == 0xFF);
  CHECK(rig.countEvents(TTecuHooks::EventPowerOffState, 0) == 1);
}

TEST_CASE("readers by source answer from tables and records and 0 for values not available") {
  TTecuRig rig;
  rig.engine.setExternalSpeed(0xFFFF, 0xFFFFFFFF, 3);
  CHECK(rig.engine.getSourceSpeed(SrcExternal) == 0);
  CHECK(rig.engine.getSourceDistance(SrcExternal) == 0);
  rig.engine.setExternalSpeed(1234, 99, 0);
  CHECK(rig.engine.getSourceSpeed(SrcExternal) == 1234);
  bool reverse = false;
  CHECK(rig.engine.isSourceDirectionValid(SrcExternal, &reverse));
  CHECK(reverse);
  CHECK(rig.engine.getSourceDirection(SrcGroundBased) == 3);
  CHECK(rig.engine.getSourceDirection(12) == 3);
  CHECK(rig.engine.getSourceSender(SrcExternal) == kEcuNone);
  CHECK(rig.engine.getAutoSpeed() == 1234);
  rig.engine.excludeSpeedSource(SrcExternal);
  CHECK(rig.engine.getAutoSpeed() == 0);
  rig.send(kPgnPrimaryPto, 3, 0x0800);
  rig.send(kPgnPrimaryPto, 4, 0x0400);  // not the tractor ECU
  CHECK(rig.engine.getPtoSpeed() == 0x0800);
  rig.engine.setSimulatedSpeed(0xFC00, true);
  CHECK(rig.engine.getSourceSpeed(SrcSimulated) == 0);
  // A short message reads its missing bytes as not available.
  const uint8_t two[2] = {0x10, 0x00};
  rig.engine.onMessage(kPgnGroundBasedSpeed, 9, two, 2);
  CHECK(rig.engine.getSourceSpeed(SrcGroundBased) == 16);
  CHECK(rig.engine.getSourceDistance(SrcGroundBased) == 0);
  CHECK(rig.engine.getSourceDirection(SrcGroundBased) == 3);
}

}  // TEST_SUITE
