// bellhaven on the simulated ISOBUS between the test OEM controller and the scripted controller
// service: the keep-alive and what it drives, every OEM setting and command as the controller
// service records it, the error commands, and the OEM controller's faults (sets broken off, parts
// without end, out of order or without their first part, values out of range, a second
// controller's keep-alive) with the bridge serving afterwards.
#include <doctest/doctest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "apps/bellhaven/tests/bridgeProcesses.h"

using namespace bridgetest;

namespace {

// A 32-bit value as the controller service records it (little-endian hex).
std::string le32(uint32_t v) {
  char text[9];
  std::snprintf(text, sizeof text, "%02X%02X%02X%02X", v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF, v >> 24);
  return text;
}

std::size_t countOf(const std::vector<std::string>& lines, const std::string& line) {
  std::size_t n = 0;
  for (const std::string& l : lines) n += l == line ? 1 : 0;
  return n;
}

// The OEM controller's command gives each of the requests at the controller service (once more
// than before it).
bool gives(TRoad& road, TOemController& oem, const std::string& command, const std::vector<std::string>& requests) {
  const std::vector<std::string> before = road.requestLines();
  oem.command(command);
  return waitFor(
      [&] {
        const std::vector<std::string> now = road.requestLines();
        for (const std::string& r : requests) {
          if (countOf(now, r) <= countOf(before, r)) return false;
        }
        return true;
      },
      5000);
}

// The command gives no request that starts with the prefix (none at all for an empty one): a
// gyroscope reset sent after it arrives with nothing of the kind before it.
bool givesNo(TRoad& road, TOemController& oem, const std::string& command, const std::string& prefix) {
  const std::size_t before = road.requestLines().size();
  oem.command(command);
  if (!gives(road, oem, "send ResetGyroscope", {"1148"})) return false;
  const std::vector<std::string> now = road.requestLines();
  for (std::size_t i = before; i < now.size(); ++i) {
    if (now[i] != "1148" && now[i].compare(0, prefix.size(), prefix) == 0) return false;
  }
  return true;
}

// The nozzle ranges of a recorded profile request ("1164 HEX" or "1162 HEX"): after two bytes and
// the 16-bit count, entries of entrySize bytes that start with first and last (16-bit LE).
std::vector<std::pair<unsigned, unsigned>> rangesOf(const std::string& line, std::size_t entrySize) {
  std::vector<uint8_t> bytes;
  for (std::size_t at = line.find(' ') + 1; at + 1 < line.size(); at += 2)
    bytes.push_back(static_cast<uint8_t>(std::stoul(line.substr(at, 2), nullptr, 16)));
  std::vector<std::pair<unsigned, unsigned>> ranges;
  for (std::size_t at = 4; at + entrySize <= bytes.size(); at += entrySize)
    ranges.emplace_back(bytes[at] | bytes[at + 1] << 8, bytes[at + 2] | bytes[at + 3] << 8);
  return ranges;
}

// The ranges follow each other from nozzle 1 to the last one of the boom.
bool coversBoom(const std::vector<std::pair<unsigned, unsigned>>& ranges, unsigned nozzles) {
  unsigned next = 1;
  for (const auto& range : ranges) {
    if (range.first != next || range.second < range.first) return false;
    next = range.second + 1;
  }
  return next == nozzles + 1;
}

// The four periodic status messages, as the OEM controller's record names them.
const std::vector<std::string> kStatus = {"| OperatingMode ", "| ActualPressure ", "| SystemStatus ", "| ActualPWM "};

// The bridge started, the OEM controller connected by its keep-alive every second.
void keepAlive(TOemController& oem) {
  oem.command("keepalive 1000");
  REQUIRE(oem.waitLines("| SystemStatus ", 1, 10000));
}

}  // namespace

TEST_SUITE("e2e") {

TEST_CASE("A keep-alive connects the OEM controller and drives the status until silence ends it") {
  TRoad road;
  REQUIRE(road.hub.running());
  REQUIRE(road.startAll());
  TOemController oem(road.home);
  INFO(road.out());
  keepAlive(oem);
  REQUIRE(waitFor([&] { return oem.lines("| OperatingMode ").size() >= 4; }, 6000));
  // The four go out at once after the keep-alive that connected, then every 1000 ms.
  const double connectedAt = oem.times("| SystemStatus ").front();
  double keptAt = 0;
  for (const double t : oem.times("C0->F8 80 ")) {
    if (t <= connectedAt) keptAt = t;
  }
  CHECK(connectedAt - keptAt < 0.5);
  for (const std::string& status : kStatus) {
    CAPTURE(status);
    const std::vector<double> t = oem.times(status);
    REQUIRE(t.size() >= 3);
    CHECK(t.front() - connectedAt < 0.3);
    // About a second apart (the machine may be loaded: no tight bounds).
    for (std::size_t i = 1; i < t.size(); ++i) {
      CHECK(t[i] - t[i - 1] > 0.6);
      CHECK(t[i] - t[i - 1] < 1.6);
    }
  }
  CHECK(count(road.out(), "\nEV_isoFriendlyOem2ClientConnected\n") == 1);  // the keep-alives that follow only refresh

  // A second controller of the maker: its keep-alives change nothing, connected or not.
  oem.command("claim 0x81 maker");
  oem.command("sleep 300");
  oem.command("from 0x81 send KeepAlive");
  oem.command("keepalive 0");
  REQUIRE(road.bridge->waitForOutput("EV_isoFriendlyOem2ClientDisconnected\n", 6000));
  const double lastKept = oem.times("C0->F8 80 ").back();
  // The departure is decided a little after the time-out.
  CHECK(waitFor([&] { return road.requests().find("1188 00\n") != std::string::npos; }, 8000));
  oem.command("from 0x81 send KeepAlive");
  oem.command("sleep 1500");
  oem.mark("silent");
  for (const std::string& status : kStatus) {
    CAPTURE(status);
    CHECK(oem.times(status).back() - lastKept < 3.1 + 0.5);  // stopped 3.1 s after the last keep-alive
  }
  CHECK(count(road.out(), "\nEV_isoFriendlyOem2ClientConnected\n") == 1);
  CHECK(oem.lines("->81 ").empty());

  // The next keep-alive starts everything again.
  const std::size_t before = oem.lines("| SystemStatus ").size();
  oem.command("keepalive 1000");
  for (const std::string& status : kStatus) {
    CAPTURE(status);
    CHECK(waitFor([&] { return oem.since("silent").find(status) != std::string::npos; }, 3000));
  }
  CHECK(waitFor([&] { return count(road.out(), "\nEV_isoFriendlyOem2ClientConnected\n") == 2; }, 3000));
  CHECK(oem.waitLines("| SystemStatus ", before + 2, 3000));
  CHECK(oem.lines(" BAD ").empty());
}

TEST_CASE("Every OEM setting and command and live value reaches the controller service with its scaling") {
  TRoad road;
  REQUIRE(road.hub.running());
  REQUIRE(road.startAll());
  TOemController oem(road.home);
  INFO(road.out());
  keepAlive(oem);
  // Pressure step one: no pressure within 5000 ms of the connection; the controller judges its
  // own sensor.
  CHECK(waitFor([&] { return road.requests().find("1188 01\n") != std::string::npos; }, 8000));

  struct Row {
    const char* command;
    std::vector<std::string> requests;
  };
  const std::vector<Row> rows = {
      // the operating modes: OEM 2 is the controller's 1, 1 its 3, 99 its 8, any other its 0
      {"send SetOperatingMode 2", {"1104 01"}},
      {"send SetOperatingMode 1", {"1104 03"}},
      {"send SetOperatingMode 99", {"1104 08"}},
      {"send SetOperatingMode 6", {"1104 00"}},
      // pressures in tenths, as a range of one value; a huge one saturates
      {"send SetTargetPressure u32:300", {"1114 " + le32(3000) + le32(3000)}},
      {"send SetTargetPressure u32:0x20000000", {"1114 FFFFFFFFFFFFFFFF"}},
      {"send SetMaxSensorPressure u32:500", {"1026 " + le32(5000)}},
      {"send SetMaxSensorPressure u32:0xFFFFFFFF", {"1026 FFFFFFFF"}},
      {"send SetJumpPointPressure u32:300", {"1065 " + le32(3000)}},
      {"send SetJumpPointPressure u32:429496730", {"1065 FFFFFFFF"}},
      {"send SetTargetPWM_HiRes u16:1000", {"1119 " + le32(1000)}},
      {"send ResetDriverBus", {"1144 00"}},
      {"send ResetGyroscope", {"1148"}},
      // frequency in Hz, hold delay in 1/100 s... as the controller takes them
      {"send SetPWMFrequency 15", {"1050 " + le32(15000)}},
      {"send SetPressureModeFineGain 7", {"1038 " + le32(7)}},
      {"send SetPressureModeCoarseGain 9", {"1035 " + le32(9)}},
      {"send SetControlHoldDelay 25", {"1032 " + le32(2500)}},
      {"send SetMinimumPWMpercent 12", {"1029 " + le32(120)}},
      {"send SetVoltsAmpsLimits 120 100 u16:300 u16:50",
       {"1077 " + le32(12000), "1074 " + le32(10000), "1083 " + le32(3000), "1080 " + le32(500)}},
      // spacing in millimetres to centimetres, rounded half up
      {"send SetNozzleSpacing u16:504", {"1023 " + le32(50)}},
      {"send SetNozzleSpacing u16:505", {"1023 " + le32(51)}},
      // orientations 0 to 6 as they are, any other as 0
      {"send SetEcuOrientation 6", {"1101 " + le32(6)}},
      {"send SetEcuOrientation 7", {"1101 " + le32(0)}},
      {"send SetNozzleCompensationMode 2", {"1108 01"}},
      {"send SetNozzleCompensationMode 0", {"1108 00"}},
      {"send SetBackgroundSpray u16:1000 2", {"1142 E80301"}},
      {"send SetRefPressureAndFlow u16:35 u32:1200", {"1127 " + le32(1200) + le32(350)}},
      // direction 0 is the controller's reverse flag
      {"send ActualVehicleSpeed u16:100 0", {"1140 640001"}},
      {"send ActualVehicleSpeed u16:100 1", {"1140 640000"}},
      {"send ActualVehicleSpeed u16:256 2", {"1140 000100"}},
      {"send ActualFlowRate u32:100000", {"1125 " + le32(100000)}},
      // pressure steps two and three: the first valid pressure switches the controller over,
      // with the capabilities, then every pressure goes on as it comes
      {"send ActualPressure u16:500", {"1165 17000000", "1159 " + le32(500)}},
      {"send ActualPressure u16:600", {"1159 " + le32(600)}},
      // a boom of three sections of four nozzles, every nozzle a section of its own
      {"parts boom 3 4", {"1017 000C00", "1020 00FFFF01"}},
      {"send SetExtendedBoomStatus 0 0x05", {"1106 000C000F0F0000"}},
  };
  for (const Row& row : rows) {
    CAPTURE(std::string(row.command));
    CHECK(gives(road, oem, row.command, row.requests));
  }
  CHECK(oem.waitLines("| BoomConfigurationResponse error=0", 1, 3000));
  // Commands that must give nothing: a reset without its guard, a section status without its bits.
  CHECK(givesNo(road, oem, "raw 0x15 0xA5 0x00", "1144"));
  CHECK(givesNo(road, oem, "raw 0x15", "1144"));
  CHECK(givesNo(road, oem, "raw 0x18", "1106"));
  CHECK(givesNo(road, oem, "send SetAbsoluteMaxRate u16:100", ""));  // only noted
  CHECK(oem.lines(" BAD ").empty());
}

TEST_CASE("Errors of the controller service: ignore one by its module and then reset them all") {
  // A high voltage of module 1 and a start-terminator alarm, once the bridge handles events.
  TRoad road(
      "push\n"
      "wait 1165\n"
      "sleep 2500\n"
      "send 1145 00 04 00 03 01 00\n"
      "sleep 200\n"
      "send 1145 00 01 00 03 02 00\n");
  REQUIRE(road.hub.running());
  REQUIRE(road.startAll());
  TOemController oem(road.home);
  INFO(road.out());
  keepAlive(oem);
  REQUIRE(oem.waitLines("| SystemStatus drivers=", 1));
  REQUIRE(road.bridge->waitForOutput("activeAlarm = StartTerminatorError\n", 15000));
  REQUIRE(oem.waitLines("active=2 ignored=0", 1, 3000));

  // Ignoring the high voltage of another module matches nothing; of module 1, it matches.
  oem.command("send RequestIgnorError 4 2 0 0 0");
  oem.command("sleep 1500");
  oem.mark("other module");
  CHECK(oem.lines("ignored=1").empty());
  oem.command("send RequestIgnorError 4 1 0 0 0");
  CHECK(oem.waitLines("active=1 ignored=1", 1, 3000));

  // The reset clears both and, for the terminator, resets the driver bus.
  CHECK(gives(road, oem, "send RequestResetErrors", {"1147 00", "1144 00"}));
  CHECK(oem.waitLines("active=0 ignored=0", 1, 3000));
  CHECK(oem.lines(" BAD ").empty());
}

TEST_CASE("The OEM controller's faults leave the bridge serving") {
  TRoad road;
  REQUIRE(road.hub.running());
  REQUIRE(road.startAll());
  TOemController oem(road.home);
  INFO(road.out());
  keepAlive(oem);
  REQUIRE(gives(road, oem, "parts boom 2 4", {"1017 000800"}));

  // A set that never ends publishes nothing; the next complete one is published once.
  struct Unended {
    const char* set;
    const char* request;
  };
  for (const Unended& u : std::vector<Unended>{{"parts pwm 1-4:100-100 5-8:200-200 nolast", "1164"},
                                               {"parts irate 1-4:50-80 nolast", "1162"},
                                               {"parts rates 1000 4:500 4:250 nolast", "1162"},
                                               {"parts boom 2 4 1-1:2 nolast", "1017"}}) {
    CAPTURE(std::string(u.set));
    CHECK(givesNo(road, oem, u.set, u.request));
  }
  // The published profiles, whatever their payload: one request each.
  const auto published = [&](const std::string& prefix) {
    std::size_t n = 0;
    for (const std::string& line : road.requestLines()) n += line.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
    return n;
  };
  const std::size_t pwm = published("1164 "), rates = published("1162 ");
  oem.command("parts pwm 1-4:100-100 5-8:200-200");
  CHECK(waitFor([&] { return published("1164 ") == pwm + 1; }, 3000));
  oem.command("parts rates 1000 4:500 4:250");
  CHECK(waitFor([&] { return published("1162 ") == rates + 1; }, 3000));
  // Out of order: the completing part publishes what came before it; the late part waits for the
  // next set. Without the first part, the last one completes the set left from before.
  oem.command("parts irate 1-2:1-1 3-4:2-2 5-8:3-3 order");
  CHECK(waitFor([&] { return published("1162 ") == rates + 2; }, 3000));
  oem.command("parts pwm 1-4:100-100 5-8:200-200 nofirst");
  CHECK(waitFor([&] { return published("1164 ") == pwm + 2; }, 3000));
  // A boom configuration without its first part completes what the unended one left: sections of
  // 2 and 3 nozzles.
  CHECK(gives(road, oem, "parts boom 2 4 1-1:2 2-2:3 nofirst", {"1017 000500"}));

  // Silence in the middle of a set: the client is dropped; after it comes back, a whole set is
  // taken as usual.
  oem.command("parts boom 3 4 1-1:2 2-2:2 nolast");
  oem.command("keepalive 0");
  REQUIRE(road.bridge->waitForOutput("EV_isoFriendlyOem2ClientDisconnected\n", 6000));
  oem.command("keepalive 1000");
  REQUIRE(waitFor([&] { return count(road.out(), "\nEV_isoFriendlyOem2ClientConnected\n") == 2; }, 5000));
  CHECK(gives(road, oem, "parts boom 3 4 1-1:2", {"1017 000A00"}));

  // Values out of range: section bits past the boom, a part index past the sections, nozzle
  // ranges past the boom, upside down or from 0, an unknown mode, more sections than the bridge
  // takes (refused), a last compact-rate part of index 31. A PWM or rate set is still published,
  // over the boom's ten nozzles and nothing else.
  const auto lastOf = [&](const std::string& prefix) {
    std::string last;
    for (const std::string& line : road.requestLines())
      if (line.compare(0, prefix.size(), prefix) == 0) last = line;
    return last;
  };
  for (const char* command :
       {"send SetExtendedBoomStatus 0 0xFF 0xFF 0xFF 0xFF 0xFF 0xFF", "send SetExtendedBoomStatus 5 1",
        "parts pwm 200-255:1-1", "parts pwm 8-3:1-1", "parts pwm 20-10:500-500 15-16:700-700", "parts pwm 6-40:100-800",
        "parts irate 0-0:1-1", "parts irate 5-20:10-10", "send SetOperatingMode 200", "raw 0x38 0 0xFF 0xFF",
        "raw 0x1C 0xF8 0xFF 0xFF"}) {
    const std::string text = command;
    const bool pwmSet = text.compare(0, 9, "parts pwm") == 0, rateSet = text.compare(0, 11, "parts irate") == 0;
    const std::size_t pwmBefore = published("1164 "), ratesBefore = published("1162 ");
    oem.command(command);
    stillAnswers(oem, command);
    if (pwmSet) {
      CHECK(waitFor([&] { return published("1164 ") == pwmBefore + 1; }, 3000));
      CHECK_MESSAGE(coversBoom(rangesOf(lastOf("1164 "), 8), 10), lastOf("1164 "));
    }
    if (rateSet) {
      CHECK(waitFor([&] { return published("1162 ") == ratesBefore + 1; }, 3000));
      CHECK_MESSAGE(coversBoom(rangesOf(lastOf("1162 "), 12), 10), lastOf("1162 "));
    }
  }
  CHECK(oem.waitLines("| BoomConfigurationResponse error=1", 1, 3000));
  // The refused configuration left the boom of ten nozzles: section 0 is its first two.
  CHECK(gives(road, oem, "send SetExtendedBoomStatus 0 0x01", {"1106 000A0003000000"}));
  CHECK(oem.lines(" BAD ").empty());
}

}  // TEST_SUITE
